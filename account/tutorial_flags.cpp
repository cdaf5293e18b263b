// The tutorial flags of AccountGameUtils.

#include <stdexcept>
#include <string>

#include "account/account_data.h"
#include "account/account_game_utils.h"

namespace BrasskeepServer {

namespace {

// Integer division: leftover bytes at the end of the prefs that can't hold a whole tutorial belong
// to no index.
constexpr std::int32_t TUTORIALS_COUNT = AccountData::PREFS_SIZE / AccountGameUtils::BYTES_PER_TUTORIAL;
constexpr std::int32_t PHASES_COUNT = AccountGameUtils::BYTES_PER_TUTORIAL * 8;

struct FlagBit {
    std::int32_t byte;
    std::uint8_t mask;
};

// Maps a phase to its byte in the prefs and the bit in it, lowest bit first. Phase 5 of tutorial 0
// gives byte 0 and mask 0x20; phase 0 of tutorial 1 gives byte BYTES_PER_TUTORIAL and mask 0x01.
FlagBit Locate(std::int32_t tutorialIndex, std::int32_t phaseIndex) {
    // Both ranges are checked before any pref is touched, because a phase that is too large would
    // otherwise land in the next tutorial's bytes.
    if (tutorialIndex < 0 || tutorialIndex >= TUTORIALS_COUNT || phaseIndex < 0 ||
        phaseIndex >= PHASES_COUNT) {
        throw std::invalid_argument("Wrong parameters: tutorialIndex=" + std::to_string(tutorialIndex) +
                                    ", phaseIndex=" + std::to_string(phaseIndex));
    }
    return {tutorialIndex * AccountGameUtils::BYTES_PER_TUTORIAL + phaseIndex / 8,
            static_cast<std::uint8_t>(1u << (phaseIndex % 8))};
}

}  // namespace

void AccountGameUtils::SetTutorialPhaseCompleted(AccountData& account, std::int32_t tutorialIndex,
                                                 std::int32_t phaseIndex, bool complete) {
    const FlagBit bit = Locate(tutorialIndex, phaseIndex);
    // Read, change one bit, write back: the byte's other seven flags keep their values.
    const std::uint8_t value = account.GetPref(bit.byte);
    account.SetPref(bit.byte, complete ? static_cast<std::uint8_t>(value | bit.mask)
                                       : static_cast<std::uint8_t>(value & ~bit.mask));
}

void AccountGameUtils::SetTutorialCompleted(AccountData& account, std::int32_t tutorialIndex) {
    // Phase 0 doubles as the flag of the whole tutorial, so completing other phases does not
    // complete the tutorial.
    SetTutorialPhaseCompleted(account, tutorialIndex, 0, true);
}

bool AccountGameUtils::IsTutorialPhaseCompleted(const AccountData& account, std::int32_t tutorialIndex,
                                                std::int32_t phaseIndex) {
    const FlagBit bit = Locate(tutorialIndex, phaseIndex);
    return (account.GetPref(bit.byte) & bit.mask) != 0;
}

bool AccountGameUtils::IsTutorialCompleted(const AccountData& account, std::int32_t tutorialIndex) {
    return IsTutorialPhaseCompleted(account, tutorialIndex, 0);
}

}  // namespace BrasskeepServer
