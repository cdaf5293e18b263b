/*
 * Checks how a scheme index becomes a controls object and how the turn controller reports a scheme
 * change. The first test builds controls from a settings list written in place. The second goes
 * through the engine's settings store, and a recording listener shows what was announced.
 */
#include "battle/input/unit_input_controls.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/input/unit_turn_controller.h"
#include "foundation/client/settings_keys.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepClient {
namespace {

TEST(ControlSchemes, AStoredIndexOutsideTheListIsClampedToTheNearestScheme) {
    Platform::Engine engine;  // 1280 x 720
    UnitControlsSchemeSettings settings;
    settings.schemes = {{"tap", EUnitInputType::Click, {0.5f, 0.5f}},
                        {"drag", EUnitInputType::Drag, {0.1f, 0.25f}}};
    struct Case {
        int index;
        EUnitInputType type;
    };
    // With two schemes the valid indices are 0 and 1, so -4 lands on 0 and 7 on 1.
    for (const Case c : {Case{-4, EUnitInputType::Click}, Case{0, EUnitInputType::Click},
                         Case{1, EUnitInputType::Drag}, Case{7, EUnitInputType::Drag}}) {
        SCOPED_TRACE(c.index);
        const std::unique_ptr<IUnitInputControls> controls =
            settings.CreateUnitControlsSchemeByIndex(c.index);
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(controls->GetUnitInputType(), c.type);
    }
    // The drag scheme aims its offset in pixels of the screen it was made on; taps aim at the finger.
    const std::unique_ptr<IUnitInputControls> drag = settings.CreateUnitControlsSchemeByIndex(1);
    // The offset was fixed when the controls were built: 0.1 of 1280 is 128 and 0.25 of 720 is
    // 180. Worked out on reading, x would now be 10.
    engine.screen().width = 100;
    EXPECT_EQ(drag->GetCursorOffset(), Platform::Vector2(128, 180));
    EXPECT_EQ(settings.CreateUnitControlsSchemeByIndex(0)->GetCursorOffset(), Platform::Vector2());
    EXPECT_EQ(UnitInputControlsFactory::CreateUnitInputControls(static_cast<EUnitInputType>(2)), nullptr);
    // An empty list has no nearest scheme to clamp to, so the expected result is null.
    settings.schemes.clear();
    EXPECT_EQ(settings.CreateUnitControlsSchemeByIndex(0), nullptr);
}

struct SchemeListener : UnitTurnController::IUnitTurnListener {
    std::vector<EUnitInputType> updates;
    void OnUnitChangeWeapon(IUnit*) override {}
    void OnUnitStartMoveSelection(IUnit*) override {}
    void OnUnitStartAction() override {}
    void OnControlSchemeUpdate(EUnitInputType type) override { updates.push_back(type); }
};

TEST(ControlSchemes, SwitchingTheStoredSchemeTellsTheListenersAndWithoutADriverNothingIsCommanded) {
    // Declared before the engine, so it is destroyed after it.
    BrasskeepTest::ScopedDataDir data;
    Platform::Engine engine;
    UnitTurnController& controller = engine.CreateObject("GameLogic").AddComponent<UnitTurnController>();
    SchemeListener listener;
    controller.Subscribe(&listener);
    controller.Subscribe(&listener);  // once only
    controller.UpdateControlsScheme();
    SettingsKeys::Write(engine.settings(), SettingsKeys::ControlsScheme, 1);
    controller.UpdateControlsScheme();
    // One entry per update; a doubled subscription would have left four.
    EXPECT_EQ(listener.updates, (std::vector<EUnitInputType>{EUnitInputType::Click, EUnitInputType::Drag}));
    EXPECT_EQ(controller.GetCurrentInputType(), EUnitInputType::Drag);

    EXPECT_FALSE(controller.AllowInput());
    EXPECT_FALSE(controller.SelectCell());
    controller.TryToStartAction();  // nothing to act on: harmless
    EXPECT_EQ(controller.GetActiveUnit(), nullptr);
    EXPECT_EQ(controller.GetActiveWeaponSlot(), 0);
    // The listener is destroyed before the engine that holds the controller, so it must not stay
    // subscribed.
    controller.Unsubscribe(&listener);
    controller.UpdateControlsScheme();
    EXPECT_EQ(listener.updates.size(), 2u);
}

}  // namespace
}  // namespace BrasskeepClient
