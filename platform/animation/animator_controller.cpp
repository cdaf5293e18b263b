/*
 * Turns the JSON text of an animator controller into an AnimatorController and keeps one shared
 * copy per path. A load goes from the store through the packaged file's text to the format's Read,
 * which fills parameters, then clips, then layers. That order matters, because states look up
 * clips and conditions look up parameters while they are read. Names are resolved to indices into
 * the controller's own vectors, so those vectors must keep their order afterwards. What the
 * reading classes reject throws std::invalid_argument naming the source and the place, and the
 * store then caches nothing.
 */
#include "platform/animation/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/resources/packaged_files.h"
#include "platform/scene/scene_format.h"

namespace Platform {

// Names and paths are matched by this hash alone, so it must give the same value wherever it is
// computed. For example "a" gives 0xE40C292C, which as an int is -468965076.
int AnimatorStringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a: cheap, and the same on every compiler
    for (const char c : name) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the hash of non-ASCII names. The unsigned product wraps modulo 2^32, as the
        // algorithm needs.
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    // Hashes may be negative, so a negative value can't be used to mean "no hash".
    return static_cast<int>(h);
}

// Gives the position in the parameters vector, which conditions store instead of the hash, or -1
// for an unknown one.
int AnimatorController::FindParameter(int nameHash) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].nameHash == nameHash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A layer out of range and an unknown state both give -1, so a caller that must tell them apart
// has to check the layer itself.
int AnimatorController::FindState(int layer, int hash) const {
    // Must come before the indexing: a layer of -1 cast to size_t would become a huge index.
    if (layer < 0 || layer >= static_cast<int>(layers.size())) {
        return -1;
    }
    const auto& states = layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Either hash is accepted, so "Run" and "Base.Run" both find state Run of layer Base. The
        // first match in authored order wins.
        if (states[i].nameHash == hash || states[i].fullPathHash == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

using AnimatorControllerFormat::MAX_PASSES;
using AnimatorControllerFormat::MAX_SECONDS;
using AnimatorControllerFormat::MAX_SPEED;
using AnimatorControllerFormat::MIN_CLIP_LENGTH;
using nlohmann::json;

// Typed access to the members of a JSON object. An absent key gives the fallback or an empty
// value, while a present one of the wrong type fails. An explicit null counts as present, so it
// fails too.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Being noreturn lets functions that return a value end in a call to it. A message reads like:
    // file.json: clip "Run": named twice.
    [[noreturn]] void Fail(const std::string& where, const std::string& why) const {
        throw std::invalid_argument(source_ + ": " + where + ": " + why);
    }

    // The pointer leads into the parsed document and lasts only as long as that does. Array
    // entries that aren't objects, such as a number among the clips, are caught here on their
    // first member access.
    const json* Member(const json& o, const char* key, const std::string& where) const {
        if (!o.is_object()) {
            Fail(where, "expected an object");
        }
        auto it = o.find(key);
        return it != o.end() ? &*it : nullptr;
    }
    const json& Array(const json& o, const char* key, const std::string& where) const {
        // Static because the function returns a reference; a local array would be gone by the time
        // the caller loops over it.
        static const json empty = json::array();
        const json* a = Member(o, key, where);
        if (a == nullptr) {
            return empty;
        }
        if (!a->is_array()) {
            Fail(where, std::string("\"") + key + "\" must be an array");
        }
        // The limit holds for each array separately, not for the document as a whole.
        if (a->size() > AnimatorControllerFormat::MAX_ENTRIES) {
            Fail(where, std::string("\"") + key + "\" has too many entries");
        }
        return *a;
    }
    std::string Text(const json& o, const char* key, const std::string& where, bool required) const {
        const json* v = Member(o, key, where);
        if (v == nullptr) {
            if (required) {
                Fail(where, std::string("\"") + key + "\" is missing");
            }
            return {};
        }
        if (!v->is_string()) {
            Fail(where, std::string("\"") + key + "\" must be a string");
        }
        return v->get<std::string>();
    }
    // Both bounds are inclusive and the fallback isn't checked against them. The test runs on the
    // double before narrowing, and the default bounds of 1e30 lie within float's range of about
    // 3.4e38, so the conversion can't overflow.
    float Number(const json& o, const char* key, const std::string& where, float fallback, double min = -1e30,
                 double max = 1e30) const {
        const json* v = Member(o, key, where);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < min ||
            v->get<double>() > max) {
            Fail(where,
                 std::string("\"") + key + "\" must be a number from " + Text(min) + " to " + Text(max));
        }
        return v->get<float>();
    }
    // Formats the bounds for error messages with the stream's default six significant digits, so
    // 1e30 shows as 1e+30.
    static std::string Text(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }
    bool Flag(const json& o, const char* key, const std::string& where, bool fallback) const {
        const json* v = Member(o, key, where);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_boolean()) {
            Fail(where, std::string("\"") + key + "\" must be true or false");
        }
        return v->get<bool>();
    }

  private:
    std::string source_;
};

// The match is exact and case-sensitive. No return follows the last line because Fail doesn't
// return.
AnimatorParameterType ParameterType(const Reader& r, const std::string& text, const std::string& where) {
    if (text == "float") {
        return AnimatorParameterType::Float;
    }
    if (text == "int") {
        return AnimatorParameterType::Int;
    }
    if (text == "bool") {
        return AnimatorParameterType::Bool;
    }
    if (text == "trigger") {
        return AnimatorParameterType::Trigger;
    }
    r.Fail(where, "unknown parameter type \"" + text + "\"");
}

AnimatorConditionMode ConditionMode(const Reader& r, const std::string& text, const std::string& where) {
    static const std::pair<const char*, AnimatorConditionMode> kModes[] = {
        {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
        {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
        {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual}};
    for (const auto& [name, mode] : kModes) {
        if (text == name) {
            return mode;
        }
    }
    r.Fail(where, "unknown condition mode \"" + text + "\"");
}

// Triggers are tested like bools. Equality is left to ints: a float parameter takes only "greater"
// and "less", so no condition hinges on an exact float match.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
    switch (mode) {
        case AnimatorConditionMode::If:
        case AnimatorConditionMode::IfNot:
            return type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less:
            return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        case AnimatorConditionMode::Equals:
        case AnimatorConditionMode::NotEqual:
            return type == AnimatorParameterType::Int;
    }
    // Reached only for a value outside the enumerators, since each case above returns.
    return false;
}

// Fills one controller section by section. The public methods must run as parameters, clips,
// layers, since the later ones search what the earlier ones appended. It holds references, so the
// controller and the reader must outlive it.
class ControllerReader {
  public:
    ControllerReader(AnimatorController& c, Reader& r) : c_(c), r_(r) {}

    void ReadParameters(const json& doc) {
        for (const json& p : r_.Array(doc, "parameters", "parameters")) {
            AnimatorParameter param;
            param.name = r_.Text(p, "name", "parameter", true);
            const std::string where = "parameter \"" + param.name + "\"";
            param.nameHash = AnimatorStringToHash(param.name);
            // Compares hashes, not text: two different names with the same hash are refused as
            // well, because later look-ups couldn't tell them apart.
            if (c_.FindParameter(param.nameHash) >= 0) {
                r_.Fail(where, "named twice");
            }
            param.type = ParameterType(r_, r_.Text(p, "type", where, true), where);
            // Values of each type share one float field, with true stored as 1 and false as 0.
            // Without the key the parameter keeps the default its struct gives.
            if (const json* d = r_.Member(p, "default", where)) {
                if (param.type == AnimatorParameterType::Bool ||
                    param.type == AnimatorParameterType::Trigger) {
                    param.defaultValue = r_.Flag(p, "default", where, false) ? 1.0f : 0.0f;
                } else if (param.type == AnimatorParameterType::Int) {
                    // The test is on the JSON type, so 3 is accepted while 3.0 is refused.
                    if (!d->is_number_integer() || d->get<std::int64_t>() < INT32_MIN ||
                        d->get<std::int64_t>() > INT32_MAX) {
                        r_.Fail(where, "\"default\" must be an integer");
                    }
                    param.defaultValue = static_cast<float>(d->get<std::int64_t>());
                } else {
                    param.defaultValue = r_.Number(p, "default", where, 0.0f);
                }
            }
            c_.parameters.push_back(std::move(param));
        }
    }

    void ReadClips(const json& doc) {
        for (const json& j : r_.Array(doc, "clips", "clips")) {
            AnimationClip clip;
            clip.name = r_.Text(j, "name", "clip", true);
            const std::string where = "clip \"" + clip.name + "\"";
            // Clips are compared by text, unlike parameters and states, because states refer to
            // them by index once loaded and no hash is kept for them here.
            if (FindClip(clip.name) >= 0) {
                r_.Fail(where, "named twice");
            }
            // Read before the events, because their times are bounded by it.
            clip.length = r_.Number(j, "length", where, 1.0f, MIN_CLIP_LENGTH, MAX_SECONDS);
            clip.loop = r_.Flag(j, "loop", where, false);
            for (const json& e : r_.Array(j, "events", where)) {
                clip.events.push_back(ReadEvent(e, where, clip.length));
            }
            // The sort is stable so that events at the same time keep their authored order: times
            // 0.5, 0.2, 0.5 become 0.2, then the first 0.5, then the second.
            std::stable_sort(
                clip.events.begin(), clip.events.end(),
                [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
            c_.clips.push_back(std::move(clip));
        }
    }

    void ReadLayers(const json& doc) {
        const json& layers = r_.Array(doc, "layers", "layers");
        // A missing "layers" key arrives here as an empty array, so it fails in the same way.
        if (layers.empty()) {
            r_.Fail("layers", "a controller needs a layer");
        }
        for (const json& j : layers) {
            AnimatorLayer layer;
            layer.name = r_.Text(j, "name", "layer", true);
            const std::string where = "layer \"" + layer.name + "\"";
            // A weight outside the range is clamped rather than refused, unlike the other bounded
            // numbers: 1.5 becomes 1.
            layer.defaultWeight = std::clamp(r_.Number(j, "weight", where, 1.0f), 0.0f, 1.0f);
            layer.ikPass = r_.Flag(j, "ikPass", where, false);
            // The whole list of states is read before the default state and the transitions, so a
            // transition may name a state written further down.
            for (const json& s : r_.Array(j, "states", where)) {
                layer.states.push_back(ReadState(s, layer.name));
                const AnimatorState& added = layer.states.back();
                // Checks the new state against those before it; the bound i + 1 leaves out the new
                // state itself, which would match. Only the short name is compared, so two layers
                // may each have a state of the same name.
                for (std::size_t i = 0; i + 1 < layer.states.size(); ++i) {
                    if (layer.states[i].nameHash == added.nameHash) {
                        r_.Fail(where, "state \"" + added.name + "\" named twice");
                    }
                }
            }
            if (layer.states.empty()) {
                r_.Fail(where, "a layer needs a state");
            }
            const std::string defaultState = r_.Text(j, "defaultState", where, false);
            // Without a name the first state is the default. Index 0 is valid because an empty
            // layer has already failed.
            layer.defaultState = defaultState.empty() ? 0 : StateIndex(layer, defaultState, where);
            for (const json& t : r_.Array(j, "transitions", where)) {
                const std::string from = r_.Text(t, "from", where + " transition", true);
                const int source = StateIndex(layer, from, where);
                // Each transition is stored with its source state, in authored order. That order
                // decides which one is tried first.
                layer.states[static_cast<std::size_t>(source)].transitions.push_back(
                    ReadTransition(t, layer, where + " transition from \"" + from + "\"", false));
            }
            // These belong to the layer and have no source state, so a "from" member isn't read.
            for (const json& t : r_.Array(j, "anyStateTransitions", where)) {
                layer.anyStateTransitions.push_back(
                    ReadTransition(t, layer, where + " any-state transition", true));
            }
            c_.layers.push_back(std::move(layer));
        }
    }

  private:
    int FindClip(const std::string& name) const {
        for (std::size_t i = 0; i < c_.clips.size(); ++i) {
            if (c_.clips[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Searches by short name only, so a transition says "Run" and not "Base.Run". It either
    // returns a valid index or throws, which lets callers index with the result unchecked.
    int StateIndex(const AnimatorLayer& layer, const std::string& name, const std::string& where) const {
        const int hash = AnimatorStringToHash(name);
        for (std::size_t i = 0; i < layer.states.size(); ++i) {
            if (layer.states[i].nameHash == hash) {
                return static_cast<int>(i);
            }
        }
        r_.Fail(where, "no state \"" + name + "\"");
    }

    AnimationEvent ReadEvent(const json& e, const std::string& clipWhere, float length) const {
        AnimationEvent event;
        event.functionName = r_.Text(e, "function", clipWhere + " event", true);
        const std::string where = clipWhere + " event \"" + event.functionName + "\"";
        event.time = r_.Number(e, "time", where, 0.0f, 0.0, length);
        // Counts the argument members that are present, so an event with both "int" and "string"
        // reaches 2 and fails below. With none, the argument keeps its initial value.
        int kinds = 0;
        if (const json* v = r_.Member(e, "int", where)) {
            if (!v->is_number_integer() || v->get<std::int64_t>() < INT32_MIN ||
                v->get<std::int64_t>() > INT32_MAX) {
                r_.Fail(where, "\"int\" must be an integer");
            }
            event.argument = static_cast<int>(v->get<std::int64_t>());
            ++kinds;
        }
        // Presence is tested separately because Number would return its fallback for a missing
        // key, and the event would seem to carry a float 0.
        if (r_.Member(e, "float", where) != nullptr) {
            event.argument = r_.Number(e, "float", where, 0.0f);
            ++kinds;
        }
        if (r_.Member(e, "string", where) != nullptr) {
            event.argument = r_.Text(e, "string", where, true);
            ++kinds;
        }
        if (kinds > 1) {
            r_.Fail(where, "an event carries one argument at most");
        }
        return event;
    }

    // Needs the clips already read. A state without "clip" is allowed and keeps the clip index its
    // struct starts with.
    AnimatorState ReadState(const json& s, const std::string& layerName) const {
        AnimatorState state;
        state.name = r_.Text(s, "name", "layer \"" + layerName + "\" state", true);
        const std::string where = "state \"" + layerName + "." + state.name + "\"";
        state.tag = r_.Text(s, "tag", where, false);
        state.nameHash = AnimatorStringToHash(state.name);
        // The layer name and a dot come first, so Run in layer Base is hashed as "Base.Run". Code
        // that builds such a path must use the same form.
        state.fullPathHash = AnimatorStringToHash(layerName + "." + state.name);
        state.tagHash = AnimatorStringToHash(state.tag);
        const std::string clip = r_.Text(s, "clip", where, false);
        if (!clip.empty()) {
            state.clip = FindClip(clip);
            if (state.clip < 0) {
                r_.Fail(where, "no clip \"" + clip + "\"");
            }
        }
        // Zero is allowed but a negative speed fails, so states can't be authored to play
        // backwards.
        state.speed = r_.Number(s, "speed", where, 1.0f, 0.0, MAX_SPEED);
        return state;
    }

    // The layer must already hold its full list of states, since the destination is resolved to an
    // index at once and is therefore within the same layer.
    AnimatorTransition ReadTransition(const json& t, const AnimatorLayer& layer, const std::string& where,
                                      bool anyState) const {
        AnimatorTransition transition;
        transition.destination = StateIndex(layer, r_.Text(t, "to", where, true), where);
        transition.duration = r_.Number(t, "duration", where, 0.0f, 0.0, MAX_SECONDS);
        transition.offset = r_.Number(t, "offset", where, 0.0f, 0.0, MAX_PASSES);
        // The key's presence turns the exit time on, so an authored 0 counts as one. It is limited
        // in passes of the clip, not seconds: 2.5 means halfway through the third pass.
        if (r_.Member(t, "exitTime", where) != nullptr) {
            transition.hasExitTime = true;
            transition.exitTime = r_.Number(t, "exitTime", where, 1.0f, 0.0, MAX_PASSES);
        }
        // Read for any-state transitions only; on others the member is ignored and the field keeps
        // its initial value.
        if (anyState) {
            transition.canTransitionToSelf = r_.Flag(t, "canTransitionToSelf", where, false);
        }
        for (const json& c : r_.Array(t, "conditions", where)) {
            AnimatorCondition condition;
            const std::string parameter = r_.Text(c, "parameter", where + " condition", true);
            condition.parameter = c_.FindParameter(AnimatorStringToHash(parameter));
            if (condition.parameter < 0) {
                r_.Fail(where, "no parameter \"" + parameter + "\"");
            }
            condition.mode = ConditionMode(r_, r_.Text(c, "mode", where + " condition", true), where);
            // The parameter's type is looked up by the index just checked, so this has to follow
            // the test for -1.
            if (!ModeFits(condition.mode,
                          c_.parameters[static_cast<std::size_t>(condition.parameter)].type)) {
                r_.Fail(where, "the condition's mode does not fit parameter \"" + parameter + "\"");
            }
            // Read whatever the mode, so a threshold that isn't a number fails even beside "if".
            // When absent it is 0, which makes "greater" mean above zero.
            condition.threshold = r_.Number(c, "threshold", where, 0.0f);
            transition.conditions.push_back(condition);
        }
        // An empty list of conditions holds trivially, so without an exit time nothing would hold
        // the transition back.
        if (transition.conditions.empty() && !transition.hasExitTime) {
            r_.Fail(where, "a transition without conditions needs an exit time");
        }
        return transition;
    }

    AnimatorController& c_;
    Reader& r_;
};

}  // namespace

namespace AnimatorControllerFormat {

// The source is used both as the prefix of error messages and as the controller's name. The
// controller is returned only when the whole document has been read; a failure leaves no partial
// result.
AnimatorController Read(const std::string& text, const std::string& source) {
    const json doc = SceneFormat::Parse(text, source);
    Reader reader(source);
    if (!doc.is_object()) {
        reader.Fail("controller", "expected an object");
    }
    AnimatorController controller;
    controller.name = source;
    ControllerReader read(controller, reader);
    read.ReadParameters(doc);
    read.ReadClips(doc);
    read.ReadLayers(doc);
    return controller;
}

}  // namespace AnimatorControllerFormat

AnimatorControllerStore::AnimatorControllerStore(std::filesystem::path packagedDir)
    : packagedDir_(std::move(packagedDir)) {}

// Later loads of a path share the same const object, so animators playing it must keep their
// changing values elsewhere. Paths are compared as text, and two spellings of one file would be
// loaded twice.
std::shared_ptr<const AnimatorController> AnimatorControllerStore::Load(const std::string& path) {
    if (auto it = byPath_.find(path); it != byPath_.end()) {
        return it->second;
    }
    const std::string file = path + ".json";
    const std::optional<std::string> text = PackagedFiles::Read(packagedDir_, file);
    if (!text) {
        throw std::invalid_argument("Animator controller not found: " + path);
    }
    // The entry is made only after reading has succeeded. If Read throws, the map is unchanged and
    // the next Load tries the file again.
    auto controller = std::make_shared<const AnimatorController>(AnimatorControllerFormat::Read(*text, file));
    byPath_[path] = controller;
    return controller;
}

// Puts a controller built in code under a path, and Load then returns it without looking for a
// file. An earlier entry is replaced, but those who already hold it keep the old one through their
// shared pointer. The reader's checks don't run here, so the indices must already be valid.
void AnimatorControllerStore::Add(const std::string& path, AnimatorController controller) {
    controller.name = path;
    byPath_[path] = std::make_shared<const AnimatorController>(std::move(controller));
}

}  // namespace Platform
