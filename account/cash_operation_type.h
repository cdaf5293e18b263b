#pragma once
// The reason given with every change of the account's currency; AccountUtils::CashOperationType.
// Its own header because the account record takes it and AccountUtils takes the record.

#include <cstdint>
#include <string_view>

namespace BrasskeepServer {

enum class CashOperationType : std::int32_t {
    UpgradeCards = 0,
    DisassembleCard = 1,
    UnlockUpgradeSlot = 2,
    CraftCard = 3,
    Booster = 4,
    CompleteMission = 5,
    ReviveHero = 6,
    UnlockAddon = 7,
    UnlockArmor = 8,
    ConvertCash = 10,
    MateLevelUp = 11,
    FinishMateRest = 12,
    DailyReward = 13,
    PromoCode = 14,
    FinishCoolDown = 15,
    RewardedVideo = 16,
    SaveCard = 17,
    IncrementRating = 18,
};

std::string_view EnumName(CashOperationType value);

}  // namespace BrasskeepServer
