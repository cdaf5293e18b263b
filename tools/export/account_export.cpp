#include "tools/export/account_export.h"

#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "foundation/io/binary_writer.h"
#include "tools/export/json_export.h"

namespace BrasskeepTools {

using BrasskeepServer::AccountData;
using nlohmann::json;

namespace {

[[noreturn]] void Bad(const std::string& key, const std::string& why) {
    throw ExportError("\"" + key + "\" " + why);
}

std::int64_t Integer(const json& value, const std::string& key, std::int64_t min, std::int64_t max) {
    if (!value.is_number_integer()) {
        Bad(key, "must be an integer, found " + value.dump());
    }
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        Bad(key, "value " + value.dump() + " is out of range");
    }
    const std::int64_t v = value.get<std::int64_t>();
    if (v < min || v > max) {
        Bad(key, "value " + value.dump() + " is out of range");
    }
    return v;
}

std::int32_t Int32(const json& value, const std::string& key) {
    return static_cast<std::int32_t>(Integer(value, key, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
}

const json& Array(const json& value, const std::string& key, std::size_t maxSize) {
    if (!value.is_array()) {
        Bad(key, "must be an array, found " + value.dump());
    }
    if (value.size() > maxSize) {
        Bad(key, "holds " + std::to_string(value.size()) + " entries, at most " + std::to_string(maxSize));
    }
    return value;
}

std::vector<std::int32_t> Ints(const json& value, const std::string& key) {
    std::vector<std::int32_t> out;
    for (const json& item : Array(value, key, std::numeric_limits<std::int32_t>::max())) {
        out.push_back(Int32(item, key));
    }
    return out;
}

// An object with exactly the given integer members, all required.
std::map<std::string, std::int64_t> Members(
    const json& value, const std::string& key,
    const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& ranges) {
    if (!value.is_object()) {
        Bad(key, "entries must be objects, found " + value.dump());
    }
    std::map<std::string, std::int64_t> out;
    for (const auto& [member, item] : value.items()) {
        const auto range = ranges.find(member);
        if (range == ranges.end()) {
            Bad(key, "entry has an unknown member \"" + member + "\"");
        }
        out[member] = Integer(item, key + "." + member, range->second.first, range->second.second);
    }
    for (const auto& [member, range] : ranges) {
        if (!out.contains(member)) {
            Bad(key, "entry lacks \"" + member + "\"");
        }
    }
    return out;
}

constexpr std::int64_t I32MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t I32MAX = std::numeric_limits<std::int32_t>::max();

std::vector<AccountData::DeckCard> DeckCards(const json& value, const std::string& key) {
    std::vector<AccountData::DeckCard> cards;
    for (const json& entry : Array(value, key, I32MAX)) {
        const auto m = Members(entry, key, {{"cardId", {I32MIN, I32MAX}}, {"count", {I32MIN, I32MAX}}});
        cards.emplace_back(static_cast<std::int32_t>(m.at("cardId")),
                           static_cast<std::int32_t>(m.at("count")));
    }
    return cards;
}

using Setter = std::function<void(AccountData&, const json&, const std::string&)>;

const std::map<std::string, Setter>& Setters() {
    static const std::map<std::string, Setter> setters = {
        {"id", [](AccountData& a, const json& v, const std::string& k) { a.id = Int32(v, k); }},
        {"name",
         [](AccountData& a, const json& v, const std::string& k) {
             if (!v.is_string()) {
                 Bad(k, "must be a string");
             }
             a.name = v.get<std::string>();
         }},
        {"level", [](AccountData& a, const json& v, const std::string& k) { a.level = Int32(v, k); }},
        {"heroExperience",
         [](AccountData& a, const json& v, const std::string& k) { a.heroExperience = Int32(v, k); }},
        {"selectedArmor",
         [](AccountData& a, const json& v, const std::string& k) {
             a.selectedArmor =
                 static_cast<AccountData::ArmorType>(Integer(v, k, 0, AccountData::ARMORS_COUNT - 1));
         }},
        {"isOssyanAddonPurchased",
         [](AccountData& a, const json& v, const std::string& k) {
             if (!v.is_boolean()) {
                 Bad(k, "must be true or false");
             }
             a.isOssyanAddonPurchased = v.get<bool>();
         }},
        {"cash",
         [](AccountData& a, const json& v, const std::string& k) {
             std::vector<std::int32_t> cash = Ints(v, k);
             if (cash.size() != 5) {
                 Bad(k, "must hold the five amounts");
             }
             a.cash = std::move(cash);
         }},
        {"matesData",
         [](AccountData& a, const json& v, const std::string& k) {
             std::vector<AccountData::MateConfig> mates;
             for (const json& entry : Array(v, k, AccountData::MATES_COUNT)) {
                 const auto m = Members(entry, k,
                                        {{"level", {I32MIN, I32MAX}},
                                         {"timeWhenRested",
                                          {std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max()}}});
                 AccountData::MateConfig mate;
                 mate.level = static_cast<std::int32_t>(m.at("level"));
                 mate.timeWhenRested = m.at("timeWhenRested");
                 mates.push_back(mate);
             }
             a.matesData = std::move(mates);
         }},
        {"completedChallenges",
         [](AccountData& a, const json& v, const std::string& k) { a.completedChallenges = Ints(v, k); }},
        {"upgrades", [](AccountData& a, const json& v, const std::string& k) { a.upgrades = Ints(v, k); }},
        {"cardsOwned",
         [](AccountData& a, const json& v, const std::string& k) {
             a.cardsOwned.clear();
             for (const AccountData::DeckCard& card : DeckCards(v, k)) {
                 if (a.cardsOwned.contains(card.cardId)) {
                     Bad(k, "lists card " + std::to_string(card.cardId) + " twice");
                 }
                 a.cardsOwned.Add(card.cardId, AccountData::AccountCard(card.cardId, card.count));
             }
         }},
        {"decks",
         [](AccountData& a, const json& v, const std::string& k) {
             const json& decks = Array(v, k, AccountData::ARMORS_COUNT);
             for (std::size_t i = 0; i < decks.size(); ++i) {
                 if (decks[i].is_null()) {
                     a.decks[i].reset();
                     continue;
                 }
                 a.decks[i].emplace();
                 a.decks[i]->cards = DeckCards(decks[i], k + "[" + std::to_string(i) + "]");
             }
         }},
        {"selectedMates",
         [](AccountData& a, const json& v, const std::string& k) {
             a.selectedMates.clear();
             for (const json& mate : Array(v, k, 255)) {
                 a.selectedMates.push_back(static_cast<AccountData::PlayerUnits>(Integer(mate, k, 0, 255)));
             }
         }},
        {"randomMissions",
         [](AccountData& a, const json& v, const std::string& k) { a.randomMissions = Ints(v, k); }},
        {"prefs",
         [](AccountData& a, const json& v, const std::string& k) {
             const json& bytes = Array(v, k, AccountData::PREFS_SIZE);
             for (std::size_t i = 0; i < bytes.size(); ++i) {
                 a.prefs[i] = static_cast<std::uint8_t>(Integer(bytes[i], k, 0, 255));
             }
         }},
        {"craftGroups",
         [](AccountData& a, const json& v, const std::string& k) { a.craftGroups = Ints(v, k); }},
        {"legendaryLadderPlace",
         [](AccountData& a, const json& v, const std::string& k) { a.legendaryLadderPlace = Int32(v, k); }},
        {"pvpRating", [](AccountData& a, const json& v, const std::string& k) { a.pvpRating = Int32(v, k); }},
    };
    return setters;
}

}  // namespace

AccountData AccountFromJson(const std::string& jsonText, const std::string& source) {
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw ExportError(source + ": invalid JSON: " + e.what());
    }
    if (!root.is_object()) {
        throw ExportError(source + ": the account must be one object");
    }
    AccountData account;
    for (const auto& [key, value] : root.items()) {
        const auto setter = Setters().find(key);
        if (setter == Setters().end()) {
            throw ExportError(source + ": unknown account member \"" + key + "\"");
        }
        try {
            setter->second(account, value, key);
        } catch (const ExportError& e) {
            throw ExportError(source + ": " + e.what());
        }
    }
    return account;
}

std::vector<std::uint8_t> ExportAccount(const std::string& jsonText, const std::string& source) {
    const AccountData account = AccountFromJson(jsonText, source);
    BrasskeepServer::BinaryWriter writer;
    try {
        account.Write(writer);
    } catch (const std::logic_error& e) {
        throw ExportError(source + ": " + e.what());
    }
    return writer.Take();
}

}  // namespace BrasskeepTools
