/*
 * Tests the shared interface utilities: time and cash labels, showing and hiding, widget depths,
 * tweens and screen size. The time text is checked as a plain function of its input, while the
 * rest works on objects under a common root in a simulated engine. Several tests call a utility
 * repeatedly on one object, because its effect depends on what the previous call left there; the
 * order of those calls matters.
 */
#include "ui/widgets/ui_utils.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "ui/widgets/ui_animation_helpers.h"

namespace BrasskeepClient {
namespace {

TEST(UIUtilsTimeLabel, MinutesAndSecondsWithHoursOnlyFromTheFirstHour) {
    struct Case {
        std::int64_t ms;
        bool withHours;
        const char* text;
    };
    // 3,725,000 ms is 3725 seconds, or 1 hour, 2 minutes and 5 seconds; without hours the minutes
    // run on to 62. Milliseconds are cut off, not rounded, so 59,999 stays at 59 seconds. The last
    // value exceeds 32 bits and gives 100000 minutes, which are neither wrapped nor shortened.
    const Case cases[] = {
        {0, true, "00:00"},       {3'725'000, true, "01:02:05"},   {3'725'000, false, "62:05"},
        {65'000, true, "01:05"},  {65'000, false, "01:05"},        {36'000'000, true, "10:00:00"},
        {59'999, false, "00:59"}, {359'999'000, true, "99:59:59"}, {6'000'000'000, false, "100000:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIUtils::CreateTimeLabel(c.ms, c.withHours), c.text) << c.ms << " " << c.withHours;
    }
}

class UIUtilsScene : public ::testing::Test {
  protected:
    UIUtilsScene() {
        // The engine creates the object and the fixture keeps only a pointer to it. The screen
        // size test never touches root but still needs its UiRoot.
        root = &engine.CreateObject("Root");
        root->AddComponent<Platform::Ui::UiRoot>();
    }
    Platform::Engine engine;
    Platform::GameObject* root = nullptr;
};

TEST_F(UIUtilsScene, TheTimeLabelIsCentredWithItsIcon) {
    auto& label = root->AddChild("Time").AddComponent<Platform::Ui::Label>();
    // The label's width follows its text, and both offsets derive from that width, so the text has
    // to be in place before the two are positioned.
    label.SetOverflow(Platform::Ui::Label::Overflow::ResizeFreely);
    auto& icon = root->AddChild("Icon").AddComponent<Platform::Ui::Widget>();
    icon.SetDimensions(25, 25);
    UIUtils::UpdateTimeLabel(label, icon, 65'000, false);
    EXPECT_EQ(label.text(), "01:05");
    EXPECT_EQ(label.width(), 60);
    EXPECT_EQ(icon.transform().localPosition().x, -42.0f);  // (-25 - 60) / 2, toward zero
    EXPECT_EQ(label.transform().localPosition().x, 42.0f);
}

// Hears the show/hide messages.
class ActivateProbe : public Platform::Component {
  public:
    ActivateProbe() { AnswerMessage("OnActivate", &ActivateProbe::OnActivate); }
    void OnActivate(bool shown) { heard.push_back(shown); }
    // Keeps repeats and order, so a test can tell a message sent twice from one sent once.
    std::vector<bool> heard;
};

TEST_F(UIUtilsScene, SetActiveShowsAndHidesThroughTheShowHideComponent) {
    Platform::GameObject& panel = root->AddChild("Panel");
    auto& showHide = panel.AddComponent<UIShowHide>();
    auto& probe = panel.AddComponent<ActivateProbe>();
    panel.SetActive(false);
    UIUtils::SetActive(&panel, true, false);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(probe.heard, (std::vector<bool>{true}));
    UIUtils::SetActive(&panel, true, false);  // already shown
    UIUtils::SetActive(&panel, false, false);
    EXPECT_TRUE(panel.activeSelf());  // hiding is left to whatever answers
    UIUtils::SetActive(&panel, false, false);
    // The panel already counts as hidden, so the call before this one sends nothing. Passing true
    // as the last argument sends the message regardless, which gives the second false.
    UIUtils::SetActive(&panel, false, true);
    EXPECT_EQ(probe.heard, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(showHide.isActivated);

    Platform::GameObject& plain = root->AddChild("Plain");
    UIUtils::SetActive(&plain, false);
    EXPECT_FALSE(plain.activeSelf());
    // A null object is accepted and ignored; the test only has to get past this call.
    UIUtils::SetActive(nullptr, true);
}

TEST_F(UIUtilsScene, CashLabelsCountFromWhatTheyShowAndFlashUpOrDown) {
    Platform::GameObject& o = root->AddChild("Cash");
    auto& label = o.AddComponent<Platform::Ui::Label>();
    auto& flash = o.AddComponent<Platform::Ui::TweenColor>();
    flash.SetEnabled(false);
    UIUtils::UpdateCashLabel(label, 100, true, -1);  // empty: no effect
    EXPECT_EQ(label.text(), "100");
    EXPECT_FALSE(flash.enabled());
    UIUtils::UpdateCashLabel(label, 150, true, -1);
    // The old amount is read back from the label: 150 against the shown 100 is a rise, and 120
    // against 150 is a fall with the other colour.
    EXPECT_TRUE(flash.enabled());
    EXPECT_EQ(flash.to, (Platform::Color{1, 235.0f / 255.0f, 4.0f / 255.0f, 1}));
    UIUtils::UpdateCashLabel(label, 120, true, -1);
    EXPECT_EQ(flash.to, (Platform::Color{1, 0, 0, 1}));
    // The flash is still enabled from the earlier changes, so it is switched off to reveal whether
    // the next call starts it again.
    flash.SetEnabled(false);
    UIUtils::UpdateCashLabel(label, 120, true, -1);  // unchanged: the tweens stay
    EXPECT_FALSE(flash.enabled());

    label.SetText("lots");  // not a number: counts as 0, so 5 is more
    UIUtils::UpdateCashLabel(label, 5, true, -1);
    EXPECT_EQ(label.text(), "5");
    EXPECT_EQ(flash.to, (Platform::Color{1, 235.0f / 255.0f, 4.0f / 255.0f, 1}));

    o.SetActive(false);
    flash.SetEnabled(false);
    UIUtils::UpdateCashLabel(label, 9, true, -1);  // inactive: written without effect
    EXPECT_EQ(label.text(), "9");
    EXPECT_FALSE(flash.enabled());
}

TEST_F(UIUtilsScene, WidgetDepthsOfTheDescendantsMoveAndTheObjectsOwnStays) {
    Platform::GameObject& o = root->AddChild("Card");
    auto& own = o.AddComponent<Platform::Ui::Widget>();
    Platform::GameObject& hidden = o.AddChild("Hidden");
    // The widget sits two levels down under an inactive object, so the depth change must reach
    // past direct children and include hidden ones.
    hidden.SetActive(false);
    auto& below = hidden.AddChild("Deep").AddComponent<Platform::Ui::Widget>();
    UIUtils::IncreaseWidgetDepth(o, 0);
    EXPECT_EQ(below.depth, 0);
    UIUtils::IncreaseWidgetDepth(o, 5);
    EXPECT_EQ(own.depth, 0);
    EXPECT_EQ(below.depth, 5);
    EXPECT_EQ(UIUtils::GetDepthSize(o), 5);
}

TEST_F(UIUtilsScene, TweensPlayFromTheirBeginningAndResetToIt) {
    Platform::GameObject& o = root->AddChild("Moving");
    auto& tween = o.AddComponent<Platform::Ui::TweenPosition>();
    tween.to = {100, 0, 0};
    // Switched off first, so that only PlayTweener can have started it.
    tween.SetEnabled(false);
    // The root has no tween of its own, and PlayTweener does not look at its children. PlayTweens
    // at the end does, and so returns true for the same root.
    EXPECT_FALSE(UIUtils::PlayTweener(root, true, true));
    EXPECT_TRUE(UIUtils::PlayTweener(&o, true, true));
    EXPECT_TRUE(UIUtils::IsTweensPlay(&o));
    engine.StepFrames(3, 0.25f);
    EXPECT_GT(o.transform().localPosition().x, 0.0f);
    UIUtils::ResetTween(&o, true);
    EXPECT_EQ(o.transform().localPosition().x, 0.0f);
    EXPECT_FALSE(tween.enabled());
    EXPECT_TRUE(UIUtils::PlayTweens(root, true, true, true));
}

TEST_F(UIUtilsScene, TheScreenMeasuresInTheRootsVirtualPixels) {
    engine.screen() = {2400, 1080, 160.0f};
    // The root is 720 units high: 1080 pixels scale by 2/3, and the same factor turns 2400 into
    // 1600.
    EXPECT_EQ(UIUtils::GetScreenSize(engine), Platform::Vector2(1600, 720));
}

}  // namespace
}  // namespace BrasskeepClient
