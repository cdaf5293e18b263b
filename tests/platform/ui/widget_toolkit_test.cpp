/*
 * Runs the widgets on a real engine and checks sizes, positions, colours and received events as
 * plain numbers. The Toolkit tests hang their objects under one root with a camera, on a 1280 by
 * 720 screen whose centre is the world origin and where one unit is one pixel. The canvas tests
 * build their own engine and lay out from anchors in reference units. Input is queued first and
 * takes effect only when the engine steps, so each test must step through enough frames for the
 * press, the moves and the release.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"
#include "platform/physics/collider.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/tweens.h"
#include "platform/ui/ui_camera.h"

namespace Platform::Ui {
namespace {

class Toolkit : public ::testing::Test {
  protected:
    Toolkit() {
        engine.screen() = {1280, 720, 160.0f};
        root = &engine.CreateObject("Root").AddComponent<UiRoot>();
        root->gameObject().AddComponent<UiCamera>();
    }
    // Without a parent the object goes directly under the root; parents above it matter, because
    // labels take up their scale.
    GameObject& Child(const std::string& name, GameObject* parent = nullptr) {
        return (parent != nullptr ? *parent : root->gameObject()).AddChild(name);
    }
    Engine engine;
    UiRoot* root = nullptr;
};

TEST(ColourTags, TagsColourTheCharactersBetweenThemAndAnUnmatchedBracketStays) {
    // Seven characters remain: a, b, c and the four of [zz], which is no colour and so stays as
    // text. The tag [-] returns to the base colour, so c is white again.
    const auto chars = ParseColourTags("a[ff0000]b[-]c[zz]", Color::white());
    ASSERT_EQ(chars.size(), 7u);
    EXPECT_EQ(chars[0].color, Color::white());
    EXPECT_EQ(chars[1].c, 'b');
    EXPECT_EQ(chars[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(chars[2].color, Color::white());
    EXPECT_EQ(StripColourTags("a[ff0000]b[-]c[zz]"), "abc[zz]");
    EXPECT_EQ(StripColourTags("[-][-]x"), "x");  // an end tag with nothing open closes nothing
}

struct BakeCase {
    const char* what;
    Label::Overflow overflow;
    Vector3 parentScale;
    int fontSize;
    // A value of -1 means that the box must keep the size it had just before the bake.
    int width, height;  // after the bake
    int bakedFontSize;
    Vector3 labelScale;
};

// The scale moves from the transforms into the font: under a parent at 1.5, size 20 becomes 30, a
// 200 by 50 box becomes 300 by 75, and the label's own scale becomes 2/3, so it looks the same
// size. Font sizes are whole numbers, so 15 * 1.1 = 16.5 ends as 16.
TEST_F(Toolkit, ALabelBakesTheScaleAboveItUpToTheRootIntoItsFontSize) {
    using O = Label::Overflow;
    const float third = 2.0f / 3.0f;
    // clang-format off
    const BakeCase cases[] = {
        {"shrink content",              O::ShrinkContent, {1.5f, 1.5f, 1}, 20, 300, 75, 30, {third, third, 1}},
        {"resize freely keeps its box", O::ResizeFreely,  {1.5f, 1.5f, 1}, 20,  -1, -1, 30, {third, third, 1}},
        {"16.5 truncates",              O::ShrinkContent, {1.1f, 1.1f, 1}, 15, 220, 55, 16, {1 / 1.1f, 1 / 1.1f, 1}},
        {"unit scales change nothing",  O::ShrinkContent, {1, 1, 1},       20, 200, 50, 20, {1, 1, 1}},
    };
    // clang-format on
    for (const BakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& parent = Child(c.what);
        parent.transform().SetLocalScale(c.parentScale);
        // The parent is inactive while the label is set up, so that the bake runs on activation
        // and sees the final font size and box.
        parent.SetActive(false);
        GameObject& o = Child("Label", &parent);
        Label& label = o.AddComponent<Label>();
        label.SetOverflow(c.overflow);
        label.SetDimensions(200, 50);
        label.SetFontSize(c.fontSize);
        label.SetText("hi");
        // A freely resizing label derives its box from the text, so its size must be read after
        // SetText and cannot be written in the table.
        const int widthBefore = label.width();
        const int heightBefore = label.height();
        parent.SetActive(true);
        EXPECT_FALSE(label.mDoScaleFontSize);
        EXPECT_EQ(label.fontSize(), c.bakedFontSize);
        EXPECT_EQ(label.width(), c.width < 0 ? widthBefore : c.width);
        EXPECT_EQ(label.height(), c.height < 0 ? heightBefore : c.height);
        EXPECT_NEAR(o.transform().localScale().x, c.labelScale.x, 1e-5f);
        EXPECT_NEAR(o.transform().localScale().y, c.labelScale.y, 1e-5f);
        EXPECT_NEAR(o.transform().localScale().z, c.labelScale.z, 1e-5f);
        // Once only: enabling again bakes nothing more.
        parent.SetActive(false);
        parent.SetActive(true);
        EXPECT_EQ(label.fontSize(), c.bakedFontSize);
    }
}

TEST_F(Toolkit, AFixedFontScaleAfterTheBakeScalesOnceMoreAndALabelOutsideARootBakesNothing) {
    GameObject& parent = Child("Parent");
    parent.transform().SetLocalScale({2, 2, 1});
    // The parent is active here, so adding the component bakes at once: the default size 16
    // becomes 32 and the label's scale 0.5. The fixed scale of 2 then doubles the font to 64 and
    // halves the scale to 0.25.
    Label& label = Child("Label", &parent).AddComponent<Label>();
    EXPECT_EQ(label.fontSize(), 32);
    Label::SetFixedFontScale(label, 2.0f);
    EXPECT_EQ(label.fontSize(), 64);
    EXPECT_NEAR(label.transform().localScale().x, 0.25f, 1e-6f);

    // There is no UiRoot above this label, so the scale of 3 is left alone and the flag stays set,
    // as no bake has happened.
    GameObject& loose = engine.CreateObject("Loose");
    loose.transform().SetLocalScale({3, 3, 1});
    Label& outside = loose.AddChild("Label").AddComponent<Label>();
    EXPECT_EQ(outside.fontSize(), 16);
    EXPECT_EQ(outside.transform().localScale(), Vector3::one());
    EXPECT_TRUE(outside.mDoScaleFontSize);
}

TEST_F(Toolkit, AResizingLabelTakesTheSizeOfItsTextAndAShrinkingOneItsFontFits) {
    Label& label = Child("Label").AddComponent<Label>();
    label.SetOverflow(Label::Overflow::ResizeFreely);
    label.SetFontSize(16);
    // The tags take no width: only 12:34 is measured.
    label.SetText("[ff0000]12[-]:34");
    EXPECT_EQ(label.width(), 60);  // five characters of 12 units
    EXPECT_EQ(label.height(), 16);

    Label& box = Child("Box").AddComponent<Label>();
    box.SetDimensions(60, 16);
    box.SetFontSize(32);
    box.SetText("12345");
    // At size 32 the five characters would need 5 * 24 = 120 units. Half the size fits both the
    // width of 60 and the height of 16, and only the drawn size shrinks; the requested one stays
    // 32.
    EXPECT_FLOAT_EQ(box.drawnFontSize(), 16.0f);
    EXPECT_EQ(box.fontSize(), 32);
}

// On 2400 by 1080, a ratio of 2.22, the side anchors move 100 units towards the centre; on 2160 by
// 1000, a ratio of 2.16, they sit on the edge. Bottom has no side to move from, and
// ignoreiPhoneXOffset switches the shift off.
TEST_F(Toolkit, WideScreensMoveLeftAndRightAnchorsInward) {
    struct Case {
        Anchor::Side side;
        bool ignore;
        float x2400, x2160;  // world x on 2400 x 1080 and 2160 x 1000
    };
    const Case cases[] = {
        {Anchor::Side::Left, false, -1200 + 100, -1080},
        {Anchor::Side::TopRight, false, 1200 - 100, 1080},
        {Anchor::Side::Bottom, false, 0, 0},
        {Anchor::Side::Left, true, -1200, -1080},
        {Anchor::Side::TopRight, true, 1200, 1080},
    };
    for (const Case& c : cases) {
        GameObject& o = Child("Anchored");
        Anchor& anchor = o.AddComponent<Anchor>();
        anchor.side = c.side;
        anchor.ignoreiPhoneXOffset = c.ignore;
        engine.screen() = {2400, 1080, 160.0f};
        anchor.Place();
        EXPECT_FLOAT_EQ(o.transform().position().x, c.x2400) << static_cast<int>(c.side);
        engine.screen() = {2160, 1000, 160.0f};
        anchor.Place();
        EXPECT_FLOAT_EQ(o.transform().position().x, c.x2160) << static_cast<int>(c.side);
    }
}

TEST_F(Toolkit, AnAnchorPlacedOnceFollowsAScreenResize) {
    GameObject& o = Child("Anchored");
    Anchor& anchor = o.AddComponent<Anchor>();
    anchor.side = Anchor::Side::TopLeft;
    // Placing only once does not pin the anchor to the old screen: a new size places it again.
    // First x is -640 + 10 = -630, then -1200 + 10 + 100 = -1090 with the wide-screen shift.
    anchor.runOnlyOnce = true;
    anchor.pixelOffset = {10, -10};
    engine.Step(0.02f);
    EXPECT_EQ(o.transform().position(), Vector3(-630, 350, 0));
    engine.screen() = {2400, 1080, 160.0f};
    engine.Step(0.02f);
    EXPECT_EQ(o.transform().position(), Vector3(-1200 + 10 + 100, 530, 0));
}

// Records what a touch does to one object.
class Recorder : public Component, public TouchHandler {
  public:
    // Events are appended in order of arrival, so one string checks both which came and in what
    // order.
    std::string seen;
    void OnPress(bool pressed) override { seen += pressed ? "P" : "R"; }
    void OnClick() override { seen += "C"; }
    // Only the horizontal part is kept, cut to a whole number.
    void OnDrag(Vector2 delta) override { seen += "D" + std::to_string(static_cast<int>(delta.x)); }
    void OnDragOver(GameObject* dragged) override { seen += "O(" + dragged->name() + ")"; }
    void OnHover(bool over) override { seen += over ? "H" : "h"; }
};

TEST_F(Toolkit, TouchesPressClickDragAndDragOverTheObjectsUnderThem) {
    GameObject& a = Child("A");
    a.transform().SetLocalPosition({-200, 0, 0});
    // The box covers the pixels from 390 to 490 across, since x = -200 lies at pixel 640 - 200 =
    // 440, where the touches below start.
    a.AddComponent<BoxCollider>().size = {100, 100, 1};
    Recorder& ra = a.AddComponent<Recorder>();
    GameObject& b = Child("B");
    b.transform().SetLocalPosition({200, 0, 0});
    b.AddComponent<BoxCollider>().size = {100, 100, 1};
    Recorder& rb = b.AddComponent<Recorder>();

    TouchFrames::Queue(engine.input(), TouchFrames::Tap({440, 360}));
    engine.StepFrames(2, 0.02f);
    EXPECT_EQ(ra.seen, "PRC");

    ra.seen.clear();
    // The 400 pixels are split into four moves of 100, and six steps cover the press, the moves
    // and the release. A keeps receiving the drag and the release even over B, while B learns only
    // that A was dragged over it.
    TouchFrames::Queue(engine.input(), TouchFrames::Drag({{0, {440, 360}, {840, 360}}}, 4));
    engine.StepFrames(6, 0.02f);
    EXPECT_EQ(ra.seen, "PD100D100D100D100R");  // no click after a drag
    EXPECT_EQ(rb.seen, "O(A)");
}

TEST_F(Toolkit, TheMouseHoversWhenNoFingerIsDown) {
    GameObject& a = Child("A");
    a.AddComponent<BoxCollider>().size = {100, 100, 1};
    Recorder& ra = a.AddComponent<Recorder>();
    InputFrame over;
    over.mousePosition = {640, 360, 0};
    InputFrame away;
    away.mousePosition = {10, 10, 0};
    engine.input().Queue(over);
    engine.input().Queue(away);
    engine.StepFrames(2, 0.02f);
    EXPECT_EQ(ra.seen, "Hh");
}

TEST_F(Toolkit, TweensRunOnUnscaledTimeAndPlayBackwardFromWhereTheyAre) {
    GameObject& o = Child("Moving");
    TweenPosition& t = o.AddComponent<TweenPosition>();
    t.from = {0, 0, 0};
    t.to = {100, 0, 0};
    t.duration = 1.0f;
    bool finished = false;
    t.onFinished = [&] { finished = true; };
    // With the time scale at zero, scaled time stands still, so all movement below must come from
    // unscaled time.
    engine.time().SetTimeScale(0.0f);
    engine.Step(0.1f);  // the first frame starts it
    engine.StepFrames(5, 0.1f);
    EXPECT_NEAR(o.transform().localPosition().x, 50.0f, 1e-3f);
    t.PlayReverse();  // steps once at once, with the last frame's time
    EXPECT_NEAR(o.transform().localPosition().x, 40.0f, 1e-3f);
    engine.StepFrames(2, 0.1f);
    EXPECT_NEAR(o.transform().localPosition().x, 20.0f, 1e-3f);
    // Two of these four steps reach the start; the rest show that the tween stops exactly at 0,
    // reports its end and disables itself.
    engine.StepFrames(4, 0.1f);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(t.enabled());
    EXPECT_EQ(o.transform().localPosition().x, 0.0f);

    Widget& w = o.AddComponent<Widget>();
    // With a duration of zero the tween comes back disabled, so its ends can be set afterwards and
    // the last value applied by hand with Sample.
    TweenAlpha& fade = Tweener::Begin<TweenAlpha>(o, 0.0f);
    EXPECT_FALSE(fade.enabled());
    fade.from = 1.0f;
    fade.to = 0.25f;
    fade.Sample(1.0f, true);
    EXPECT_FLOAT_EQ(w.alpha(), 0.25f);
}

TEST_F(Toolkit, APanelPullsContentIntoItsClipRegion) {
    GameObject& view = Child("View");
    Panel& panel = view.AddComponent<Panel>();
    panel.clipping = Panel::Clipping::SoftClip;
    panel.baseClipRegion = {0, 0, 200, 100};
    GameObject& content = Child("Content", &view);
    // The item spans 125 to 175 while the clip region ends at 100, so the content moves left by
    // 75. The second call finds it inside and returns false because nothing moved.
    content.transform().SetLocalPosition({150, 0, 0});
    Widget& w = Child("Item", &content).AddComponent<Widget>();
    w.SetDimensions(50, 50);
    EXPECT_TRUE(panel.ConstrainTargetToBounds(content.transform()));
    EXPECT_FLOAT_EQ(content.transform().localPosition().x, 75.0f);
    EXPECT_FALSE(panel.ConstrainTargetToBounds(content.transform()));
}

TEST(CanvasUi, ElementsLayOutFromAnchorsAndTheEventSystemClicksTheTopOne) {
    Engine engine;
    engine.screen() = {2560, 1440, 160.0f};
    GameObject& canvasObject = engine.CreateObject("Canvas");
    canvasObject.AddComponent<CanvasUi::Canvas>();  // reference 1280 x 720: scale 2
    GameObject& bar = canvasObject.AddChild("Bar");
    auto& barImage = bar.AddComponent<CanvasUi::Image>();
    // The anchors stretch the bar along the whole top edge, so a width delta of 0 means full
    // width. The pivot at the top makes its 80 units, 160 pixels, hang down from 1440 to 1280.
    barImage.anchorMin = {0, 1};
    barImage.anchorMax = {1, 1};
    barImage.pivot = {0.5f, 1};
    barImage.sizeDelta = {0, 80};
    const ScreenRect r = barImage.screenRect();
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 1440.0f - 160.0f);
    EXPECT_EQ(r.width, 2560.0f);
    EXPECT_EQ(r.height, 160.0f);

    // The button sits at the centre of the bar, at pixel (1280, 1360), on top of the bar's own
    // image, and must still get the click.
    auto& button = bar.AddChild("Button").AddComponent<CanvasUi::Button>();
    button.sizeDelta = {100, 40};
    int clicks = 0;
    button.onClickListener = [&] { ++clicks; };
    auto& slider = canvasObject.AddChild("Slider").AddComponent<CanvasUi::Slider>();
    slider.sizeDelta = {200, 20};  // 400 pixels wide at the centre
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    canvasObject.AddComponent<CanvasUi::EventSystem>();

    TouchFrames::Queue(engine.input(), TouchFrames::Tap({1280, 1360}));
    engine.StepFrames(2, 0.02f);
    EXPECT_EQ(clicks, 1);
    // The slider spans the pixels 1080 to 1480, so the drag runs from its left end to 320 / 400 of
    // its range: 0.8 * 10 = 8.
    TouchFrames::Queue(engine.input(), TouchFrames::Drag({{0, {1080, 720}, {1400, 720}}}, 2));
    engine.StepFrames(4, 0.02f);
    EXPECT_EQ(slider.value(), 8.0f);  // 320 of 400 pixels
    EXPECT_TRUE(engine.input().IsOverUiElement({1280, 720}));
    EXPECT_FALSE(engine.input().IsOverUiElement({100, 100}));
}

TEST(CanvasUi, AnInputFieldKeepsWhatItsContentTypeAllowsAndTellsItsTextWhenLeft) {
    Engine engine;
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<CanvasUi::Canvas>();
    auto& field = canvas.AddComponent<CanvasUi::InputField>();
    field.contentType = CanvasUi::InputField::ContentType::IntegerNumber;
    field.characterLimit = 4;
    // Refused characters do not use up the limit, but the minus sign does: without the a the text
    // is -12345, and its first four characters are -123.
    field.SetText("-1a2345");
    EXPECT_EQ(field.text(), "-123");
    field.OnSelect(true);
    field.SetText("");
    field.Append("7x7");
    EXPECT_EQ(field.text(), "77");
}

}  // namespace
}  // namespace Platform::Ui
