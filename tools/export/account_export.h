#pragma once
// The packaged fake account (Export/fake_account_data): our readable JSON account
// (data/fake_account_data.json) becomes an AccountData and is written in the account file format,
// so the game reads it exactly as it reads a saved account. The JSON is read through the account
// file's own layout (account/account_data_file.h) by JsonRecordReader: one object keyed
// by the account's member names (id, name, level, heroExperience, selectedArmor,
// isOssyanAddonPurchased, cash, matesData [{level, timeWhenRested}], completedChallenges,
// upgrades, cardsOwned [{cardId, count}], decks [[{cardId, count}] or null per armour],
// selectedMates, randomMissions, prefs, craftGroups, legendaryLadderPlace, pvpRating). A key it
// lacks keeps the new account's value, as do the cash amounts and preference bytes it does not
// list; an unknown key or a value out of range is an ExportError naming it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_data.h"

namespace BrasskeepTools {

inline constexpr std::string_view FAKE_ACCOUNT_FILE_NAME = "fake_account_data";

BrasskeepServer::AccountData AccountFromJson(const std::string& jsonText, const std::string& source);
// The account file bytes of the JSON account.
std::vector<std::uint8_t> ExportAccount(const std::string& jsonText, const std::string& source);

}  // namespace BrasskeepTools
