/*
 * Checks the user who plays on this device: events sent to it go straight to the battle driver of
 * the current scene, and its account is the one of the session. Driver and session are global
 * state, so the tests put them in place through scoped helpers or restore them by hand.
 */
#include "protocol/users/local_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "protocol/events/battle_events.h"
#include "tests/protocol/protocol_fixtures.h"
#include "tests/support/test_account.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::ErrorOf;
TEST(LocalUser, HandsTheVeryEventToTheScenesBattleDriverAtOnce) {
    BrasskeepTest::RecordingEventReceiver driver;
    const BrasskeepTest::ScopedBattleDriver scene(&driver);
    LocalUser user;
    const auto turn = std::make_shared<UnitTurnEvent>();
    user.SendServerEvent(turn);
    ASSERT_EQ(driver.events.size(), 1u);
    // Compares the pointers and not the contents, so a copy of the event would fail here.
    EXPECT_EQ(driver.events[0], turn);
    // The receiver's change is the sender's: both hold one object.
    static_cast<UnitTurnEvent&>(*driver.events[0]).unitId = 12;
    EXPECT_EQ(turn->unitId, 12);
}

TEST(LocalUser, WithoutABattleDriverTheEventFailsClearly) {
    LocalUser user;
    const auto e = std::make_shared<GameEndedEvent>(0);
    {
        const BrasskeepTest::ScopedBattleDriver scene(nullptr);
        EXPECT_EQ(ErrorOf([&] { user.SendServerEvent(e); }),
                  "LocalUser: no battle driver in the current scene");
    }
    // The second way to have no driver: the lookup itself is missing, where above it was there and
    // found nothing. Both must end in the same error.
    const LocalUser::DriverLookup previous = LocalUser::SetBattleDriverLookup(nullptr);
    EXPECT_EQ(ErrorOf([&] { user.SendServerEvent(e); }), "LocalUser: no battle driver in the current scene");
    // The lookup is static and shared by every LocalUser, so later tests need it back.
    LocalUser::SetBattleDriverLookup(previous);
}

TEST(LocalUser, PlaysWithTheSessionsAccountAndIsNoComputer) {
    AccountData account = BrasskeepTest::MakeTestAccount();
    LocalUser user;
    EXPECT_FALSE(user.IsAi());
    {
        const BrasskeepTest::ScopedSession session(&account);
        EXPECT_EQ(user.GetAccountData(), &account);
    }
    const BrasskeepTest::ScopedSession none(nullptr);
    EXPECT_EQ(user.GetAccountData(), nullptr);
}

}  // namespace
}  // namespace BrasskeepServer
