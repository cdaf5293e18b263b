/*
 * Turns JSON text into trees of game objects and hands them to a scene or to the caller. LoadScene
 * reads the file, reuses or makes its parsed document and passes it to BuildScene, which runs one
 * Builder over all roots. The Builder walks the document to create objects, components and fields,
 * and queues references to other objects, since their targets may not exist yet; Finish then
 * resolves the queue. The Builder keeps views into the document, so the document must outlive it.
 */
#include "platform/scene/scene_format.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/resources/packaged_files.h"
#include "platform/scene/component_types.h"

namespace Platform::SceneFormat {

namespace {

// Where in the file an object is: its path of names, made into text only for a failure.
struct Where {
    // Points at the caller's Where on the stack, so a Where is good only during the Fill call it
    // was made for. For a child Handle of the root Door, Text() gives "Door/Handle".
    const Where* parent;
    std::string_view name;

    std::string Text() const {
        return parent != nullptr ? parent->Text() + "/" + std::string(name) : std::string(name);
    }
};

// A reference waiting for Finish. The path starts below root, and an empty path means root itself.
struct Deferred {
    GameObject* root;
    std::string_view path;  // in the document
    std::function<void(GameObject*)> resolve;
};

class Builder final : public FieldContext {
  public:
    Builder(Engine& engine, std::string source) : engine_(engine), source_(std::move(source)) {}

    void Defer(std::string_view path, std::function<void(GameObject*)> resolve) override {
        deferred_.push_back({currentRoot_, path, std::move(resolve)});
    }

    std::unique_ptr<GameObject> BuildRoot(const nlohmann::json& j) {
        auto object = std::make_unique<GameObject>(engine_, std::string(NameOf(j, Where{nullptr, "(root)"})));
        // Set before Fill, because Defer ties each reference met there to this root.
        currentRoot_ = object.get();
        Fill(*object, j, Where{nullptr, object->name()});
        return object;
    }

    // Resolves the references of every root built so far.
    void Finish() {
        for (Deferred& d : deferred_) {
            GameObject* target = d.root;
            if (!d.path.empty()) {
                Transform* t = Find(d.root->transform(), d.path);
                target = t != nullptr ? &t->gameObject() : nullptr;
            }
            if (target == nullptr) {
                throw Fail(d.root->name(), "reference to a missing object \"" + std::string(d.path) + "\"");
            }
            try {
                d.resolve(target);
            } catch (const std::invalid_argument& e) {
                // A reference to an object of the wrong kind names its object and field itself.
                throw std::invalid_argument(source_ + ": " + e.what());
            }
        }
        // An emptied queue keeps a later Finish from resolving the same references twice.
        // lastIndex_ points into children_, so it must be reset along with the map.
        deferred_.clear();
        children_.clear();
        lastParent_ = nullptr;
        lastIndex_ = nullptr;
    }

  private:
    // Transform::Find's answer (the first child of each name along the path), from an index of
    // each parent's children made on its first lookup: a grid's cells refer to one another by
    // path, and a scan of every child per reference would cost the square of the grid.
    Transform* Find(Transform& from, std::string_view path) {
        Transform* current = &from;
        while (current != nullptr && !path.empty()) {
            // For "Grid/Cell" the first pass looks up "Grid" and leaves "Cell"; the second finds
            // no slash, takes the whole rest and empties the path, which ends the loop. A name
            // that is not found makes current null, and Finish reports the full path.
            const std::size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            const ChildIndex& index = ChildrenOf(*current);
            const auto found = index.find(part);
            current = found != index.end() ? found->second : nullptr;
        }
        return current;
    }

    using ChildIndex = std::unordered_map<std::string_view, Transform*>;
    // A grid's references nearly all look under one parent: the last index asked is kept at hand.
    const ChildIndex& ChildrenOf(Transform& parent) {
        if (&parent == lastParent_) {
            return *lastIndex_;
        }
        auto [index, fresh] = children_.try_emplace(&parent);
        if (fresh) {
            index->second.reserve(static_cast<std::size_t>(parent.childCount()));
            for (int i = 0; i < parent.childCount(); ++i) {
                Transform& child = parent.GetChild(i);
                // try_emplace keeps the entry already there, so of children sharing a name the
                // first one wins.
                index->second.try_emplace(child.name(), &child);
            }
        }
        lastParent_ = &parent;
        // Elements of an unordered_map stay in place when it grows, so this pointer survives the
        // indexing of other parents.
        lastIndex_ = &index->second;
        return index->second;
    }

    // Returns the exception for the caller to throw. A message reads like: door.json: Door/Handle:
    // unknown key "x".
    std::invalid_argument Fail(const std::string& where, const std::string& what) const {
        return std::invalid_argument(source_ + ": " + where + ": " + what);
    }
    std::invalid_argument Fail(const Where& where, const std::string& what) const {
        return Fail(where.Text(), what);
    }

    // The name, which stays in the document while the file is built.
    std::string_view NameOf(const nlohmann::json& j, const Where& where) const {
        if (!j.is_object()) {
            throw Fail(where, "an object must be a JSON object");
        }
        auto it = j.find("name");
        if (it == j.end() || !it->is_string()) {
            throw Fail(where, "an object needs a \"name\" string");
        }
        return it->get_ref<const std::string&>();
    }

    template <class V>
    void Read(const nlohmann::json& j, V& out, const Where& where, std::string_view key) const {
        try {
            ReadJsonValue(j, out);
        } catch (const std::invalid_argument& e) {
            throw Fail(where, std::string(key) + ": " + e.what());
        }
    }

    // A scene names a handful of component types thousands of times: each is looked up once.
    const ComponentTypes::Entry* FindType(std::string_view type) {
        // A plain scan is enough for a handful of types. An unknown type is not stored, since
        // AddComponent fails on it and the build ends.
        for (const auto& [name, entry] : types_) {
            if (name == type) {
                return entry;
            }
        }
        const ComponentTypes::Entry* entry = engine_.componentTypes().Find(type);
        if (entry != nullptr) {
            types_.emplace_back(type, entry);
        }
        return entry;
    }

    void Fill(GameObject& o, const nlohmann::json& j, const Where& where) {
        // nlohmann::json keeps object keys sorted, so their order in the file has no effect:
        // active comes first, then children, components, layer, name, tag and transform. An
        // object's children therefore have their components before its own are added.
        for (const auto& [key, value] : j.items()) {
            const std::string_view k = key;  // compared by length first
            if (k == "name") {
                continue;
            }
            if (k == "tag") {
                std::string tag;
                Read(value, tag, where, key);
                o.SetTag(tag);
            } else if (k == "layer") {
                // -1 stands for no layer: NameToLayer returns it for an unknown name, and the
                // range check below rejects it along with numbers such as 32.
                int layer = -1;
                if (value.is_string()) {
                    layer = engine_.layers().NameToLayer(value.get<std::string>());
                } else {
                    Read(value, layer, where, key);
                }
                if (layer < 0 || layer > 31) {
                    throw Fail(where, "unknown layer " + value.dump());
                }
                o.SetLayer(layer);
            } else if (k == "active") {
                bool active = true;
                Read(value, active, where, key);
                o.SetActive(active);  // not live yet: only the flag changes
            } else if (k == "transform") {
                FillTransform(o.transform(), value, where);
            } else if (k == "components") {
                if (!value.is_array()) {
                    throw Fail(where, "\"components\" must be an array");
                }
                for (const auto& c : value) {
                    AddComponent(o, c, where);
                }
            } else if (k == "children") {
                if (!value.is_array()) {
                    throw Fail(where, "\"children\" must be an array");
                }
                for (const auto& c : value) {
                    // A child without a valid name is reported under its parent's path, as it has
                    // none of its own.
                    const std::string_view name = NameOf(c, where);
                    // Each level of children takes two levels of nesting, an array and an object,
                    // so a document from Parse, with its limit of 100, drives this recursion at
                    // most 50 objects deep.
                    Fill(o.AddChild(std::string(name)), c, Where{&where, name});
                }
            } else {
                throw Fail(where, "unknown key \"" + key + "\"");
            }
        }
    }

    void FillTransform(Transform& t, const nlohmann::json& j, const Where& where) const {
        if (!j.is_object()) {
            throw Fail(where, "\"transform\" must be an object");
        }
        for (const auto& [key, value] : j.items()) {
            const std::string_view k = key;  // compared by length first
            if (k == "position") {
                Vector3 v;
                Read(value, v, where, key);
                t.SetLocalPosition(v);
            } else if (k == "rotation") {
                Quaternion q;
                Read(value, q, where, key);
                t.SetLocalRotation(q);
            } else if (k == "scale") {
                Vector3 v;
                Read(value, v, where, key);
                t.SetLocalScale(v);
            } else {
                throw Fail(where, "unknown transform key \"" + key + "\"");
            }
        }
    }

    void AddComponent(GameObject& o, const nlohmann::json& j, const Where& where) {
        // The type is found ahead of the loop, whatever its place among the keys, because the
        // component must exist before fields can be set on it.
        const auto typeField = j.is_object() ? j.find("type") : j.end();
        if (!j.is_object() || typeField == j.end() || !typeField->is_string()) {
            throw Fail(where, "a component needs a \"type\" string");
        }
        const std::string& type = typeField->get_ref<const std::string&>();
        const ComponentTypes::Entry* entry = FindType(type);
        if (entry == nullptr) {
            throw Fail(where, "unknown component type \"" + type + "\"");
        }
        Component& c = entry->add(o);
        for (const auto& [key, value] : j.items()) {
            const std::string_view k = key;  // compared by length first
            if (k == "type") {
                continue;
            }
            // Handled here for every component type, so a registered field called "enabled" or
            // "type" would not be reached.
            if (k == "enabled") {
                bool enabled = true;
                Read(value, enabled, where, type + ".enabled");
                c.SetEnabled(enabled);
                continue;
            }
            auto field = entry->fields.find(key);
            if (field == entry->fields.end()) {
                throw Fail(where, "unknown field " + type + "." + key);
            }
            try {
                // The builder passes itself as the FieldContext, so a field that names another
                // object can call Defer instead of needing its target now.
                field->second(c, value, *this);
            } catch (const std::invalid_argument& e) {
                throw Fail(where, type + "." + key + ": " + e.what());
            }
        }
    }

    Engine& engine_;
    std::string source_;
    GameObject* currentRoot_ = nullptr;
    std::vector<Deferred> deferred_;
    // Names view the document's, which outlives the builder.
    std::vector<std::pair<std::string_view, const ComponentTypes::Entry*>> types_;
    // Names view the objects' own, which stay put while the references are resolved.
    std::unordered_map<const Transform*, ChildIndex> children_;
    const Transform* lastParent_ = nullptr;
    const ChildIndex* lastIndex_ = nullptr;
};

}  // namespace

nlohmann::json Parse(const std::string& text, const std::string& source) {
    // The depth is that of the enclosing containers when one starts.
    const auto limitNesting = [&source](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // Depth 0 is the outermost container, so 100 nested levels pass and the start of the 101st
        // throws. std::invalid_argument is not one of the library's exceptions, so the catch below
        // does not reword it.
        if (depth >= MAX_NESTING && (event == nlohmann::json::parse_event_t::object_start ||
                                     event == nlohmann::json::parse_event_t::array_start)) {
            throw std::invalid_argument(source + ": nested deeper than " + std::to_string(MAX_NESTING) +
                                        " levels");
        }
        return true;
    };
    try {
        return nlohmann::json::parse(text, limitNesting);
    } catch (const nlohmann::json::exception& e) {
        // Besides its parse errors, the library refuses a number beyond the double range.
        throw std::invalid_argument(source + ": not valid JSON: " + e.what());
    }
}

void BuildScene(Engine& engine, Scene& scene, const nlohmann::json& document, const std::string& source) {
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
        throw std::invalid_argument(source + ": a scene file needs an \"objects\" array");
    }
    Builder builder(engine, source);
    // Roots are held here until all are built, so a bad object anywhere in the file throws before
    // the scene receives any.
    std::vector<std::unique_ptr<GameObject>> roots;
    for (const auto& j : document["objects"]) {
        roots.push_back(builder.BuildRoot(j));
        // Paths are followed downward from the root they were met in, so a reference cannot reach
        // into another root.
        builder.Finish();
    }
    for (auto& r : roots) {
        scene.AddRoot(std::move(r));
    }
}

// The caller owns the tree, which belongs to no scene until it is handed to one, for example
// through Scene::AddRoot.
std::unique_ptr<GameObject> BuildObject(Engine& engine, const nlohmann::json& document,
                                        const std::string& source) {
    Builder builder(engine, source);
    std::unique_ptr<GameObject> root = builder.BuildRoot(document);
    builder.Finish();
    return root;
}

void LoadScene(Engine& engine, Scene& scene, const std::string& packagedPath) {
    std::optional<std::string> text = PackagedFiles::Read(engine.packagedDir(), packagedPath);
    if (!text) {
        throw std::invalid_argument("Scene file not found: " + packagedPath);
    }
    // Parsed once per process while the file reads the same: a run of battles loads one scene
    // again and again, and parsing it is most of a load.
    struct Parsed {
        std::string text;
        std::shared_ptr<const nlohmann::json> document;
    };
    static std::mutex lock;
    static std::map<std::string, Parsed> parsed;
    // The directory is part of the key, so engines with different packaged directories do not
    // share entries.
    const std::string key = (engine.packagedDir() / packagedPath).string();
    std::shared_ptr<const nlohmann::json> document;
    {
        const std::lock_guard guard(lock);
        // The file is read on each load and its text compared in full, so changed text is parsed
        // afresh.
        if (const auto found = parsed.find(key); found != parsed.end() && found->second.text == *text) {
            document = found->second.document;
        }
    }
    // Parsing happens outside the lock, so a long parse does not hold up other loads; two threads
    // may then parse the same file, and the later result replaces the earlier. If Parse throws,
    // nothing is stored.
    if (document == nullptr) {
        document = std::make_shared<const nlohmann::json>(Parse(*text, packagedPath));
        const std::lock_guard guard(lock);
        parsed[key] = Parsed{std::move(*text), document};
    }
    // The local shared_ptr keeps the document alive during the build even if another thread
    // replaces the map entry.
    BuildScene(engine, scene, *document, packagedPath);
}

}  // namespace Platform::SceneFormat
