/*
 * Builds quest events from a readable script and saves them as the binary quest file. A Reader
 * first walks the script and numbers its events and parameters by their place in the lists; a
 * second walk then makes each event with its conditions and effects, using the Reader to check
 * values and to turn names into those numbers. Because the numbering is finished first, an effect
 * may name an event further down, and both walks must count in the same way. Failed checks throw a
 * QuestJsonError with the path of the entry, such as events[2].effects[0].type.
 */
#include "tools/quests/quest_json.h"

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "foundation/io/binary_writer.h"
#include "tools/common/json_file.h"

namespace BrasskeepTools {

using BrasskeepServer::QuestEvents::QuestCondition;
using BrasskeepServer::QuestEvents::QuestEffect;
using BrasskeepServer::QuestEvents::QuestEvent;
using BrasskeepServer::QuestEvents::QuestEventManager;
using nlohmann::json;

namespace {

// Member names a condition may use besides those Parameters handles itself; a new key must be
// added here, or Parameters refuses it as unknown. Built on the first call and kept, so the
// reference stays valid.
const std::map<std::string, std::int32_t>& ConditionKeys() {
    static const std::map<std::string, std::int32_t> keys = {
        {"unit", QuestCondition::KEY_UNIT},
        {"count", QuestCondition::KEY_COUNT},
        {"current_count", QuestCondition::KEY_CURRENT_COUNT},
        {"quest_object_id", QuestCondition::KEY_QUEST_OBJECT_ID},
        {"turn_delay", QuestCondition::KEY_TURN_DELAY},
        {"check_type", QuestCondition::KEY_CHECK_TYPE},
        {"global_parameter_index", QuestCondition::KEY_GLOBAL_PARAMETER_INDEX},
        {"value", QuestCondition::KEY_VALUE},
        {"team", QuestCondition::KEY_TEAM},
    };
    return keys;
}

// The same for effects. Whether a value must be a text or a number is not told here:
// QuestsFromJson asks IsStringKey for the key.
const std::map<std::string, std::int32_t>& EffectKeys() {
    static const std::map<std::string, std::int32_t> keys = {
        {"event_id", QuestEffect::KEY_EVENT_ID},
        {"character_id", QuestEffect::KEY_CHARACTER_ID},
        {"quest_object_id", QuestEffect::KEY_QUEST_OBJECT_ID},
        {"text", QuestEffect::KEY_STR_TEXT},
        {"reward_id", QuestEffect::KEY_STR_REWARD_ID},
        {"creep_group", QuestEffect::KEY_CREEP_GROUP},
        {"global_parameter_index", QuestEffect::KEY_GLOBAL_PARAMETER_INDEX},
        {"value", QuestEffect::KEY_VALUE},
        {"hp", QuestEffect::KEY_HP},
        {"effort", QuestEffect::KEY_EFFORT},
        {"defence", QuestEffect::KEY_DEFENCE},
        {"rage", QuestEffect::KEY_RAGE},
        {"visibility_range", QuestEffect::KEY_VISIBILITY_RANGE},
        {"death_card_id", QuestEffect::KEY_DEATH_CARD_ID},
        {"equipment_slot_id", QuestEffect::KEY_EQUIPMENT_SLOT_ID},
        {"player_rating_id", QuestEffect::KEY_PLAYER_RATING_ID},
    };
    return keys;
}

// Holds the name tables of one script and the checked ways to read its values. It keeps no
// reference to the script, so callers pass the object to read and its path for errors.
class Reader {
  public:
    Reader(std::string source, const json& script) : source_(std::move(source)) {
        if (!script.is_object()) {
            Fail("script", "not an object");
        }
        if (script.contains("events")) {
            for (std::size_t n = 0; n < script.at("events").size(); ++n) {
                const std::string name =
                    Text(script.at("events")[n], "name", "events[" + std::to_string(n) + "]", "");
                // emplace refuses a name already present. A missing name counts as an empty one,
                // so a second unnamed event is refused as well.
                if (!events_.emplace(name, static_cast<std::int32_t>(n)).second) {
                    Fail("events[" + std::to_string(n) + "]", "a second event named \"" + name + "\"");
                }
            }
        }
        if (script.contains("parameters")) {
            for (std::size_t n = 0; n < script.at("parameters").size(); ++n) {
                parameters_.emplace(
                    Text(script.at("parameters")[n], "name", "parameters[" + std::to_string(n) + "]", ""),
                    static_cast<std::int32_t>(n));
            }
        }
    }

    // [[noreturn]] lets TypeOf end in this call without a return value.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw QuestJsonError(source_ + ": " + where + ": " + what);
    }

    std::int32_t ToInt(const json& value, const std::string& where) const {
        // The type test must precede get, which would cut 2.5 to 2. The range is compared in 64
        // bits, so 3000000000 is refused and not wrapped to a negative number.
        if (!value.is_number_integer() ||
            value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
            value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
            Fail(where, "not a 32-bit integer");
        }
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    }
    // The fallback stands for a missing key; a key present with null goes to ToInt and fails. Bool
    // and Text refuse null likewise.
    std::int32_t Int(const json& object, const char* key, const std::string& where,
                     std::int32_t fallback) const {
        return object.contains(key) ? ToInt(object.at(key), where + "." + key) : fallback;
    }
    bool Bool(const json& object, const char* key, const std::string& where, bool fallback) const {
        if (!object.contains(key)) {
            return fallback;
        }
        if (!object.at(key).is_boolean()) {
            Fail(where + "." + key, "not true or false");
        }
        return object.at(key).get<bool>();
    }
    std::string Text(const json& object, const char* key, const std::string& where,
                     const std::string& fallback) const {
        if (!object.contains(key)) {
            return fallback;
        }
        if (!object.at(key).is_string()) {
            Fail(where + "." + key, "not a text");
        }
        return object.at(key).get<std::string>();
    }

    // T must offer Type and TYPE_LAST, and EnumName must take its Type. Numbers are tried from 0
    // up to and including TYPE_LAST, so the enum itself is the list of allowed types; the match is
    // case-sensitive.
    template <class T>
    typename T::Type TypeOf(const json& object, const std::string& where) const {
        const std::string name = Text(object, "type", where, "");
        for (int n = 0; n <= T::TYPE_LAST; ++n) {
            if (EnumName(static_cast<typename T::Type>(n)) == name) {
                return static_cast<typename T::Type>(n);
            }
        }
        Fail(where + ".type", "unknown type \"" + name + "\"");
    }

    // "event" and "parameter" name an event or a parameter; other members go by their key.
    template <class Store>
    void Parameters(const json& object, const std::string& where,
                    const std::map<std::string, std::int32_t>& keys, Store&& store) const {
        // Hands the members to store with their numeric key, value and path. json keeps members
        // sorted by name, so they come in alphabetical order and not as written in the file.
        for (const auto& [member, value] : object.items()) {
            // Read outside this method, so they must be passed over here or they would be refused
            // as unknown.
            if (member == "type" || member == "text_id" || member == "delay") {
                continue;
            }
            const std::string at = where + "." + member;
            if (member == "event") {
                store(QuestEffect::KEY_EVENT_ID, Lookup(events_, value, at, "event"), at);
            } else if (member == "parameter") {
                store(QuestCondition::KEY_GLOBAL_PARAMETER_INDEX, Lookup(parameters_, value, at, "parameter"),
                      at);
            } else if (member == "second_parameter") {
                // The index of the second parameter goes under the value key, the one a
                // condition's plain "value" also fills: naming parameters[3] stores 3.
                store(QuestCondition::KEY_VALUE, Lookup(parameters_, value, at, "parameter"), at);
            } else if (const auto key = keys.find(member); key != keys.end()) {
                store(key->second, value, at);
            } else {
                Fail(at, "unknown parameter");
            }
        }
    }

  private:
    // Returns the index as json so that it fits the same store call as a plain value. With events
    // "intro" and "outro", "outro" gives 1.
    json Lookup(const std::map<std::string, std::int32_t>& names, const json& value, const std::string& where,
                const char* what) const {
        if (!value.is_string()) {
            Fail(where, std::string("not the name of a ") + what);
        }
        const auto found = names.find(value.get<std::string>());
        if (found == names.end()) {
            Fail(where, std::string("no ") + what + " named \"" + value.get<std::string>() + "\"");
        }
        return found->second;
    }

    std::string source_;
    // Name to place in the script's events list; QuestsFromJson gives the same number to the event
    // it makes.
    std::map<std::string, std::int32_t> events_;
    std::map<std::string, std::int32_t> parameters_;
};

}  // namespace

std::unique_ptr<QuestEventManager> QuestsFromJson(const json& script, const std::string& source) {
    const Reader r(source, script);
    auto manager = std::make_unique<QuestEventManager>(nullptr, nullptr);
    if (script.contains("parameters")) {
        for (std::size_t n = 0; n < script.at("parameters").size(); ++n) {
            const json& p = script.at("parameters")[n];
            const std::string where = "parameters[" + std::to_string(n) + "]";
            // Added in list order, as parameters_ counts them; skipping an entry here would shift
            // the later indices.
            manager->AddGlobalParameter(r.Text(p, "name", where, ""), r.Int(p, "value", where, 0));
        }
    }
    const json events = script.value("events", json::array());
    for (std::size_t n = 0; n < events.size(); ++n) {
        const json& e = events[n];
        const std::string where = "events[" + std::to_string(n) + "]";
        auto event =
            std::make_unique<QuestEvent>(r.Text(e, "name", where, ""), static_cast<std::int32_t>(n), nullptr);
        // An event is active unless the script says otherwise, while the flags below default to
        // false.
        event->SetActive(r.Bool(e, "active", where, true));
        event->isInfinite = r.Bool(e, "infinite", where, false);
        event->isShowAsObjective = r.Bool(e, "objective", where, false);
        event->isReusable = r.Bool(e, "reusable", where, false);
        event->challengeId = r.Int(e, "challenge", where, 0);
        event->SetTextId(r.Text(e, "text_id", where, ""));
        const json conditions = e.value("conditions", json::array());
        for (std::size_t c = 0; c < conditions.size(); ++c) {
            const std::string at = where + ".conditions[" + std::to_string(c) + "]";
            auto condition = std::make_unique<QuestCondition>(r.TypeOf<QuestCondition>(conditions[c], at));
            condition->SetTextId(r.Text(conditions[c], "text_id", at, ""));
            // A condition's parameters are stored as 32-bit integers, so a text fails in ToInt
            // with the member's path.
            r.Parameters(conditions[c], at, ConditionKeys(),
                         [&](std::int32_t key, const json& value, const std::string& w) {
                             condition->Set(key, r.ToInt(value, w));
                         });
            event->AddCondition(std::move(condition));
        }
        const json effects = e.value("effects", json::array());
        for (std::size_t f = 0; f < effects.size(); ++f) {
            const std::string at = where + ".effects[" + std::to_string(f) + "]";
            auto effect = std::make_unique<QuestEffect>(r.TypeOf<QuestEffect>(effects[f], at));
            r.Parameters(effects[f], at, EffectKeys(),
                         [&](std::int32_t key, const json& value, const std::string& w) {
                             // The key and not the JSON value decides the kind, so "text": 5 is
                             // refused instead of being stored as a number.
                             if (QuestEffect::IsStringKey(key)) {
                                 if (!value.is_string()) {
                                     r.Fail(w, "not a text");
                                 }
                                 effect->Set(key, value.get<std::string>());
                             } else {
                                 effect->Set(key, r.ToInt(value, w));
                             }
                         });
            // The delay is a float with its own setter, so it is handled apart from Parameters.
            // Presence is what counts: even a delay of 0 is refused on a type without delays.
            if (effects[f].contains("delay")) {
                if (!effects[f].at("delay").is_number() || !effect->IsSupportDelay()) {
                    r.Fail(at + ".delay", "a number on a type that takes a delay");
                }
                effect->SetDelay(effects[f].at("delay").get<float>());
            }
            event->AddEffect(std::move(effect));
        }
        manager->AddEvent(std::move(event));
    }
    return manager;
}

void ExportQuests(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir) {
    const auto manager = QuestsFromJson(ReadJsonFile<QuestJsonError>(jsonFile), jsonFile.string());
    // Saving goes to memory first, so the output is written once the whole script has passed.
    BrasskeepServer::BinaryWriter writer;
    manager->Save(writer);
    WriteExportFile(jsonFile, outDir, writer.Bytes());
}

}  // namespace BrasskeepTools
