/*
 * Runs the battle overlay views in a small real scene: markers and cover icons on a target cell,
 * the move path line, the attack line and the damage preview. Settings and inactive templates are
 * put on objects first, and one engine step then runs Start, where the views make their hidden
 * copies. After that the tests call the show and hide methods and read the result back from the
 * scene, through the settings container, the icon pool, the line renderers or a recording unit
 * view. Settings have to be complete before that step, because the copies are made from them
 * there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/overlays/cell_covers_ui.h"
#include "battle/overlays/unit_action_view_settings.h"
#include "battle/overlays/unit_actions_view.h"
#include "battle/overlays/unit_path_views.h"
#include "battle/overlays/unit_target_cell_view.h"
#include "platform/core/engine.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "tests/battle/support/recording_unit_view.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::CoverType;
using Platform::GameObject;
using Platform::Vector3;
using ActionType = UnitActionViewSettings::ActionType;

// Templates are inactive objects of the scene, as a scene's template objects are.
class Overlays : public ::testing::Test {
  protected:
    // Being inactive keeps the template itself out of the display, so an active object found later
    // is one that a view has shown.
    GameObject& Template(const std::string& name) {
        GameObject& o = engine.CreateObject(name);
        o.SetActive(false);
        return o;
    }
    // The type set here is what the icon pool matches a requested cover against.
    CellCoverUI& IconTemplate(CoverType type) {
        CellCoverUI& icon = Template("icon").AddComponent<CellCoverUI>();
        icon.coverType = type;
        return icon;
    }
    // Both cut radii keep their defaults; tests that trim a line set them on the returned value.
    UnitActionViewSettings Settings(ActionType type, GameObject* viewTemplate, Vector3 offset = {}) {
        UnitActionViewSettings s;
        s.actionType = type;
        s.viewTemplate = viewTemplate;
        s.drawOffset = offset;
        return s;
    }
    // A target cell view whose cover marker holds icon templates of the given types.
    UnitTargetCellView& TargetView(const std::vector<CoverType>& iconTypes) {
        GameObject& coverMarker = Template("coverMarker");
        CellCoversUI& covers = coverMarker.AddComponent<CellCoversUI>();
        for (const CoverType type : iconTypes) {
            covers.coverTemplates.emplace_back(&IconTemplate(type));
        }
        // The container and the view share one object, and the tests reach the container through
        // the view's GetComponent.
        GameObject& o = engine.CreateObject("TargetView");
        auto& container = o.AddComponent<UnitActionsViewSettingsContainer>();
        // Just the near move marker has an offset, which lets a test tell it is added to the
        // target's position. Both cover kinds name the same template, so one set of icon templates
        // serves moves and attacks.
        container.settings = {Settings(ActionType::NearMove, &Template("near"), {0, 0.1f, 0}),
                              Settings(ActionType::FarMove, &Template("far")),
                              Settings(ActionType::Attack, &Template("attack")),
                              Settings(ActionType::CoverMove, &coverMarker),
                              Settings(ActionType::CoverAttack, &coverMarker)};
        UnitTargetCellView& view = o.AddComponent<UnitTargetCellView>();
        engine.Step(0.016f);  // Start: the markers are made and hidden
        return view;
    }
    // Gives null when the container has no entry for the type. The tests dereference the result
    // directly, so they ask for types that were configured.
    static GameObject* Marker(const UnitActionsViewSettingsContainer& container, ActionType type) {
        const auto* view = container.Find(type);
        return view != nullptr ? view->gameObject.Get() : nullptr;
    }
    // Lists the shown icons in pool order, not in the order the neighbours were passed, so
    // expected lists have to follow the pool. Hidden icons stay in the pool and are skipped here.
    // The marker must carry a CellCoversUI.
    static std::vector<std::string> ActiveIcons(const GameObject& marker) {
        std::vector<std::string> icons;
        for (const auto& icon : marker.GetComponent<CellCoversUI>()->Pool()) {
            if (icon->gameObject().activeSelf()) {
                icons.push_back(std::string(CoverTypeName(icon->coverType)) + "@" +
                                Platform::ToString(icon->transform().position()));
            }
        }
        return icons;
    }
    // The views take a Transform as their target, so a bare position needs a scene object of its
    // own.
    Platform::Transform& At(Vector3 p) {
        GameObject& o = engine.CreateObject("point");
        o.transform().SetPosition(p);
        return o.transform();
    }

    // The test framework builds a new fixture for each test, so no object or marker carries over
    // from one test to the next.
    Platform::Engine engine;
};

// The pool starts with one icon per template: None, Low, High. The first Low request takes the
// pooled one and the second finds it in use, so a new Low is added at the end. This explains why
// None comes first below although it was asked for second.
TEST_F(Overlays, AMoveTargetShowsItsMarkerAndOneIconPerNeighbourFromAPoolThatGrowsByType) {
    UnitTargetCellView& view = TargetView({CoverType::None, CoverType::Low, CoverType::High});
    const auto& container = *view.GetComponent<UnitActionsViewSettingsContainer>();
    for (const auto& entry : container.GetActionObjects()) {
        EXPECT_FALSE(entry.second.gameObject->activeSelf());
    }
    // Cover types and positions are parallel lists, paired by index: the first Low belongs at (2,
    // 0, 3), None at (2, 0, 1).
    view.ShowMoveInterface(At({2, 0, 2}), ActionType::NearMove,
                           {CoverType::Low, CoverType::None, CoverType::High, CoverType::Low},
                           {{2, 0, 3}, {2, 0, 1}, {3, 0, 2}, {1, 0, 2}});
    GameObject* near = Marker(container, ActionType::NearMove);
    EXPECT_TRUE(near->activeSelf());
    EXPECT_EQ(near->transform().position(), Vector3(2, 0.1f, 2));  // the target plus its offset
    GameObject* coverMarker = Marker(container, ActionType::CoverMove);
    EXPECT_EQ(ActiveIcons(*coverMarker),
              (std::vector<std::string>{"None@(2.00, 0.00, 1.00)", "Low@(2.00, 0.00, 3.00)",
                                        "High@(3.00, 0.00, 2.00)", "Low@(1.00, 0.00, 2.00)"}));
    EXPECT_EQ(coverMarker->GetComponent<CellCoversUI>()->Pool().size(), 4u);  // a second Low was made

    // The next target hides the last one's icons first; the attack markers stay as they are.
    view.ShowAttackInterface(At({5, 0, 5}), CoverType::High, {5, 0, 4});
    // Changing from a near to a far move has to hide the near marker too, as the two kinds have
    // separate markers.
    view.ShowMoveInterface(At({4, 0, 4}), ActionType::FarMove, {CoverType::High}, {{4, 0, 5}});
    EXPECT_FALSE(near->activeSelf());
    EXPECT_TRUE(Marker(container, ActionType::FarMove)->activeSelf());
    EXPECT_EQ(ActiveIcons(*coverMarker), (std::vector<std::string>{"High@(4.00, 0.00, 5.00)"}));
    EXPECT_TRUE(Marker(container, ActionType::Attack)->activeSelf());
    // Move and attack overlays are hidden independently: the attack marker outlasts this call and
    // goes with the next one.
    view.HideMoveInterface();
    EXPECT_TRUE(Marker(container, ActionType::Attack)->activeSelf());
    view.HideAttackInterface();
    EXPECT_FALSE(Marker(container, ActionType::Attack)->activeSelf());
}

TEST_F(Overlays, ACoverTypeWithoutATemplateIsLoggedAndTheOtherIconsStillShow) {
    UnitTargetCellView& view = TargetView({CoverType::Low});
    // Capturing starts after the setup step, so the list holds just what showing the icons
    // reports.
    BrasskeepTest::CaptureLog log;
    // Full has no template, which gives two errors: one from the lookup and one from trying to
    // make an icon out of nothing. The Low behind it must keep its own position, so a failed icon
    // may not shift the pairing.
    view.ShowMoveInterface(At({0, 0, 0}), ActionType::NearMove, {CoverType::Full, CoverType::Low},
                           {{0, 0, 1}, {1, 0, 0}});
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"CellCoversUI: prefab Full not found!",
                                                      "CellCoversUI: prefab is null!"}));
    const auto& container = *view.GetComponent<UnitActionsViewSettingsContainer>();
    EXPECT_EQ(ActiveIcons(*Marker(container, ActionType::CoverMove)),
              (std::vector<std::string>{"Low@(1.00, 0.00, 0.00)"}));
}

TEST_F(Overlays, AKindListedTwiceKeepsItsFirstSettingsAndAPathLineIsCutAtBothEnds) {
    GameObject& lines = engine.CreateObject("Path");
    auto& container = lines.AddComponent<UnitActionsViewSettingsContainer>();
    GameObject& lineTemplate = Template("line");
    lineTemplate.AddComponent<Platform::LineRenderer>();
    UnitActionViewSettings nearLine = Settings(ActionType::NearMove, &lineTemplate, {0, 0.5f, 0});
    nearLine.startCutRadius = 0.5f;
    nearLine.tailCutRadius = 1.0f;
    // The second entry has no offset and default cuts. If it replaced the first, the line checked
    // below would lie at another height and have other ends.
    container.settings = {nearLine, Settings(ActionType::NearMove, &lineTemplate)};
    UnitMovePathView& view = lines.AddComponent<UnitMovePathView>();
    // The duplicate is reported while Start runs, so the capture has to exist before the step.
    BrasskeepTest::CaptureLog log;
    engine.Step(0.016f);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Path settings dublicate: NearMove"}));
    ASSERT_EQ(container.GetActionObjects().size(), 1u);

    std::vector<Cell*> cells;
    for (const float x : {0.0f, 4.0f}) {
        GameObject& o = engine.CreateObject("cell");
        o.transform().SetPosition({x, 0, 0});
        cells.push_back(&o.AddComponent<Cell>());
    }
    // The cells lie at x = 0 and x = 4. The offset lifts the line to y = 0.5, the start cut moves
    // the first point to 0.5, and the tail cut moves the last to 4 - 1 = 3.
    view.ShowPath(cells, ActionType::NearMove);
    const Platform::LineRenderer* line =
        container.Find(ActionType::NearMove)->gameObject->GetComponent<Platform::LineRenderer>();
    EXPECT_TRUE(line->gameObject().activeSelf());
    EXPECT_EQ(line->positions(),
              (std::vector<Vector3>{{0.5f, 0.5f, 0}, {3, 0.5f, 0}}));  // two points: not smoothed

    // Drops the duplicate message so that the next check sees the missing line's message alone.
    log.Clear();
    view.ShowPath(cells, ActionType::FarMove);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"UnitMovePathView: can't find line for FarMove"}));
    view.HidePath();
    EXPECT_FALSE(line->gameObject().activeSelf());
}

TEST_F(Overlays, TheDamagePreviewIsTruncatedAndTheLastTargetsPreviewGoesFirst) {
    GameObject& o = engine.CreateObject("Actions");
    // The view is used here without a settings container and without an engine step; the damage
    // preview depends on neither.
    UnitActionsView& actions = o.AddComponent<UnitActionsView>();
    auto& first = engine.CreateObject("first").AddComponent<BrasskeepTest::RecordingUnitView>();
    auto& second = engine.CreateObject("second").AddComponent<BrasskeepTest::RecordingUnitView>();
    // Both ends of the damage range are scaled by the modifier and then cut to whole numbers: 7 *
    // 0.5 = 3.5 gives 3, and 10 * 0.5 gives 5.
    actions.ShowAttackInterface(At({1, 0, 1}), CoverType::Low, {1, 0, 0}, &first, 7, 10, 0.5f);
    EXPECT_EQ(first.shown, (std::vector<std::string>{"damage 3..5"}));
    // Aiming at another unit must switch off the first one's preview, or two units would show
    // damage at once.
    actions.ShowAttackInterface(At({2, 0, 2}), CoverType::None, {}, &second, 7, 10, 1.0f);
    EXPECT_EQ(first.shown.back(), "damage off");
    EXPECT_EQ(second.shown, (std::vector<std::string>{"damage 7..10"}));
    actions.HideAttackInterface();
    EXPECT_EQ(second.shown.back(), "damage off");
    EXPECT_EQ(actions.CurrentTargetUnit(), &second);  // hidden, not forgotten
    actions.OnUnitStartAction();                      // nothing else to hide: harmless
}

TEST_F(Overlays, TheAttackLineStopsShortOfBothEndsOnTheTemplatesTwoPoints) {
    GameObject& lineTemplate = Template("attackLine");
    // The template's line already has two points, one for each end of the attack line.
    lineTemplate.AddComponent<Platform::LineRenderer>().SetPositionCount(2);
    GameObject& o = engine.CreateObject("AttackLine");
    UnitAttackLineView& view = o.AddComponent<UnitAttackLineView>();
    view.settings = Settings(ActionType::Attack, &lineTemplate, {0, 1, 0});
    view.settings.startCutRadius = 1.0f;
    view.settings.tailCutRadius = 2.0f;
    engine.Step(0.016f);
    ASSERT_NE(view.Line(), nullptr);
    EXPECT_FALSE(view.Line()->gameObject().activeSelf());
    // Along z the line runs from 0 to 10. The start cut of 1 and the tail cut of 2 leave 1 to 8,
    // and the offset puts both points at y = 1.
    view.ShowAttackLine(At({0, 0, 0}), At({0, 0, 10}));
    EXPECT_EQ(view.Line()->positions(), (std::vector<Vector3>{{0, 1, 1}, {0, 1, 8}}));
    EXPECT_TRUE(view.Line()->gameObject().activeSelf());
}

}  // namespace
}  // namespace BrasskeepClient
