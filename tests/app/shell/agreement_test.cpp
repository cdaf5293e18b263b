// The agreement dialog's buttons: accept only once the box is ticked, stored once; the inert hooks.

#include "app/shell/agreement.h"

#include <gtest/gtest.h>

#include "foundation/client/settings_keys.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using namespace BrasskeepApp;

// Presses the agreement dialog's buttons by calling the manager's handlers, with bare engine
// objects as dialog and accept button, and checks what reaches the settings store. Each click on
// the box flips whether accept counts; accepting then stores 1 and hides the dialog. Stored()
// reads with -7 as the default, so -7 means that nothing was written. The fixture's members build
// on one another, so their order matters: folder, engine, objects.
Platform::EngineConfig WithData(const std::filesystem::path& dir) {
    Platform::EngineConfig config;
    config.dataDir = dir;
    return config;
}

class Agreement : public ::testing::Test {
  protected:
    Agreement() {
        dialog_.SetActive(true);
        eula_.eulaDialog = &dialog_;
        eula_.acceptButton = &accept_;
    }
    int Stored() { return engine_.settings().GetInt(std::string(EULAManager::PLAYER_PREF_STRING), -7); }

    BrasskeepTest::TempDir data_;
    Platform::Engine engine_{WithData(data_.Path())};
    Platform::GameObject& dialog_ = engine_.CreateObject("Eula");
    Platform::GameObject& accept_ = engine_.CreateObject("Accept");
    EULAManager& eula_ = engine_.CreateObject("Manager").AddComponent<EULAManager>();
};

TEST_F(Agreement, AcceptBeforeTickingTheBoxDoesNothingAndStoresNothing) {
    eula_.OnAcceptButtonPressed();
    EXPECT_TRUE(dialog_.activeSelf());
    EXPECT_EQ(Stored(), -7);
}

TEST_F(Agreement, TickingTwiceDisablesAcceptAgainAndAcceptingStoresOnceAndCloses) {
    std::vector<bool> enabled;
    // The hook refers to the local vector, so the previous hooks are put back before the test
    // ends.
    const auto previous = EULAManager::SetButtonHooks(
        {.setEnabled = [&](Platform::GameObject&, bool on) { enabled.push_back(on); }, .setHighlight = {}});
    eula_.OnAgreeClick("box");
    eula_.OnAgreeClick("box");
    EXPECT_FALSE(eula_.acceptEnabled());
    EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
    // The third click turns accept on again, since two had cancelled out.
    eula_.OnAgreeClick("box");
    eula_.OnAcceptButtonPressed();
    EXPECT_FALSE(dialog_.activeSelf());
    EXPECT_EQ(Stored(), 1);
    EXPECT_TRUE(SettingsKeys::IsOn(engine_.settings(), SettingsKeys::UserAcceptedEula));
    EULAManager::SetButtonHooks(previous);
}

TEST_F(Agreement, ShowEulaAcceptsAtOnceAndTheRateHookIsNeverDue) {
    int accepted = 0;
    // The callback runs inside the call, with no button pressed and nothing stored.
    eula_.ShowEULA([&] { ++accepted; });
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Stored(), -7);
    EXPECT_FALSE(RateUs::IsTimeToRate());
}

}  // namespace
