/*
 * Pins how tutorial progress is packed into an account's preference bytes through
 * AccountGameUtils. Setting a phase goes through to a byte of the account, and the tests read it
 * back both as a raw byte and through the query methods. They also watch the account's changed
 * mark, which should rise when a bit really flips, and the refusal of indices out of range.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "account/account_data.h"
#include "account/account_game_utils.h"

namespace BrasskeepServer {
namespace {

TEST(TutorialFlags, EachPhaseIsOneBitOfTheTutorialsThreeBytes) {
    struct Case {
        int tutorial, phase, byte;
        std::uint8_t mask;
    };
    // The byte is tutorial * 3 + phase / 8 and the bit is phase % 8. Tutorial 2, phase 9 gives 6 +
    // 1 = 7 and mask 1 << 1 = 0x02; tutorial 15, phase 23 gives 45 + 2 = 47, the last byte, and
    // 0x80.
    const Case cases[] = {
        {0, 0, 0, 0x01}, {2, 9, 7, 0x02}, {2, 10, 7, 0x04}, {3, 0, 9, 0x01}, {15, 23, 47, 0x80}};
    for (const Case& c : cases) {
        AccountData account;
        AccountGameUtils::SetTutorialPhaseCompleted(account, c.tutorial, c.phase, true);
        // Looks at the whole array, so a bit that strays into a neighbour's byte fails too.
        for (int k = 0; k < AccountData::PREFS_SIZE; ++k) {
            EXPECT_EQ(account.GetPref(k), k == c.byte ? c.mask : 0)
                << c.tutorial << "/" << c.phase << " byte " << k;
        }
        EXPECT_TRUE(AccountGameUtils::IsTutorialPhaseCompleted(account, c.tutorial, c.phase));
        EXPECT_TRUE(account.IsPrefsChanged());
    }
}

TEST(TutorialFlags, CompletingATutorialSetsPhaseZeroAndKeepsTheOtherBits) {
    AccountData account;
    // Byte 9 is the first of tutorial 3; its high bits stand for phases 4 to 7 and must survive
    // both the set and the clear.
    account.SetPref(9, 0xF0);
    AccountGameUtils::SetTutorialCompleted(account, 3);
    EXPECT_EQ(account.GetPref(9), 0xF1);
    EXPECT_TRUE(AccountGameUtils::IsTutorialCompleted(account, 3));
    EXPECT_FALSE(AccountGameUtils::IsTutorialCompleted(account, 2));

    AccountGameUtils::SetTutorialPhaseCompleted(account, 3, 0, false);
    EXPECT_EQ(account.GetPref(9), 0xF0);
}

TEST(TutorialFlags, ClearingAnUnsetPhaseOrSettingASetOneMarksNoChange) {
    AccountData account;
    AccountGameUtils::SetTutorialPhaseCompleted(account, 4, 5, false);
    EXPECT_FALSE(account.IsPrefsChanged());

    AccountGameUtils::SetTutorialPhaseCompleted(account, 4, 5, true);
    // Taking the changed bytes also clears the mark; without this call the last check would still
    // see the first set.
    ASSERT_NE(account.GetPrefsIfChanged(), nullptr);
    AccountGameUtils::SetTutorialPhaseCompleted(account, 4, 5, true);
    EXPECT_FALSE(account.IsPrefsChanged());
}

TEST(TutorialFlags, IndicesOutsideTheSixteenTutorialsOrTwentyFourPhasesThrow) {
    struct Case {
        int tutorial, phase;
        const char* message;
    };
    const Case cases[] = {
        {16, 0, "Wrong parameters: tutorialIndex=16, phaseIndex=0"},
        {-1, 0, "Wrong parameters: tutorialIndex=-1, phaseIndex=0"},
        {0, 24, "Wrong parameters: tutorialIndex=0, phaseIndex=24"},
        {0, -1, "Wrong parameters: tutorialIndex=0, phaseIndex=-1"},
    };
    for (const Case& c : cases) {
        AccountData account;
        try {
            AccountGameUtils::SetTutorialPhaseCompleted(account, c.tutorial, c.phase, true);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        try {
            AccountGameUtils::IsTutorialPhaseCompleted(account, c.tutorial, c.phase);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // 16 tutorials of 3 bytes make 48; a refused index must leave them all at zero.
        EXPECT_EQ(account.prefs, std::vector<std::uint8_t>(48));
        EXPECT_FALSE(account.IsPrefsChanged());
    }
}

}  // namespace
}  // namespace BrasskeepServer
