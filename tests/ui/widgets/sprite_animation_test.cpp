/*
 * Tests the sprite animation and the typing text on a simulated engine whose clock moves only when
 * a test steps it. Each fixture builds its scene in the constructor; a test then sets the
 * component's fields, steps frames of a chosen length and reads what the sprite or label shows.
 * Fields such as the prefix or the text key have to be set before the first step or the activation
 * that puts them to use.
 */
#include "ui/widgets/sprite_animation.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/localization_table.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

class SpriteAnimation : public ::testing::Test {
  protected:
    SpriteAnimation() {
        Platform::GameObject& atlasObject = engine.CreateObject("Atlas");
        atlas = &atlasObject.AddComponent<Platform::Ui::Atlas>();
        // The frames go in backwards, gear_12 first, so showing gear_01 to gear_12 in order proves
        // that the animation sorts them. The zero padding makes alphabetical order match numeric
        // order; unpadded, gear_2 would come after gear_12.
        for (int i = 12; i >= 1; --i) {
            Platform::Ui::SpriteData frame;
            frame.name = "gear_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            atlas->spriteList.push_back(frame);
        }
        // A sprite outside the gear_ prefix: the count of 12 frames fails if the prefix filter
        // lets it in, and it serves as the one-frame case.
        Platform::Ui::SpriteData other;
        other.name = "coin";
        atlas->spriteList.push_back(other);
    }
    UISpriteAnimationExtended& Make(const std::string& prefix, bool loop) {
        Platform::GameObject& o = engine.CreateObject("Icon");
        sprite = &o.AddComponent<Platform::Ui::Sprite>();
        sprite->atlas = atlas;
        auto& anim = o.AddComponent<UISpriteAnimationExtended>();
        anim.mPrefix = prefix;
        anim.mFPS = 12;
        anim.mLoop = loop;
        return anim;
    }
    Platform::Engine engine;
    Platform::Ui::Atlas* atlas = nullptr;
    Platform::Ui::Sprite* sprite = nullptr;
};

TEST_F(SpriteAnimation, FramesOfThePrefixStepOnceAFrameTimeAndANonLoopingOneStopsOnItsLast) {
    auto& anim = Make("gear_", false);
    engine.Step(0.05f);
    EXPECT_EQ(anim.frames(), 12);
    engine.Step(0.05f);  // 0.1 is past 1/12
    EXPECT_EQ(sprite->spriteName(), "gear_02");
    engine.Step(0.5f);  // a long frame still steps once
    EXPECT_EQ(sprite->spriteName(), "gear_03");
    // Nine steps lead from gear_03 to gear_12; forty frames leave plenty over, so a looping
    // animation would have moved on from the last one.
    engine.StepFrames(40, 0.1f);
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(sprite->spriteName(), "gear_12");
    // Reset shows the first frame and plays again by itself, with no engine step in between.
    anim.Reset();
    EXPECT_TRUE(anim.isPlaying());
    EXPECT_EQ(sprite->spriteName(), "gear_01");
}

TEST_F(SpriteAnimation, OneMatchingSpriteDoesNotAnimate) {
    auto& anim = Make("coin", true);
    // Looping and a random start are both on, yet with one frame the index has to stay 0.
    anim.rndStart = true;
    sprite->SetSpriteName("coin");
    engine.StepFrames(10, 0.1f);
    EXPECT_EQ(anim.frames(), 1);
    EXPECT_EQ(anim.index(), 0);
    EXPECT_EQ(sprite->spriteName(), "coin");
}

class TypingText : public ::testing::Test {
  protected:
    TypingText() {
        Platform::LocalizationTable::Current().Set("English",
                                                   {{"intro", "a[ff0000]b[-]c"}, {"open", "xy[ab"}});
        Platform::GameObject& root = engine.CreateObject("Root");
        root.AddComponent<Platform::Ui::UiRoot>();
        panelObject = &root.AddChild("Panel");
        auto& panel = panelObject->AddComponent<Platform::Ui::Panel>();
        panel.clipping = Platform::Ui::Panel::Clipping::SoftClip;
        panel.baseClipRegion = {0, 0, 400, 400};
        label = &panelObject->AddChild("Text").AddComponent<Platform::Ui::Label>();
        // The panel stays inactive while the component is added and wired up; each test sets its
        // text key first and then activates the panel to start the typing.
        panelObject->SetActive(false);
        typing = &panelObject->AddComponent<TypingTextUI>();
        typing->text = &label->gameObject();
        typing->clippingPanel = panelObject;
        // Equal limits leave the random delay a single value, 0.05, which matches the step the
        // tests use.
        typing->minSymbolDelay = typing->maxSymbolDelay = 0.05f;
    }
    // The localization table is shared by the whole process, so it is emptied here to keep these
    // texts out of later tests.
    ~TypingText() override { Platform::LocalizationTable::Current().Set("", {}); }
    Platform::Engine engine;
    Platform::GameObject* panelObject = nullptr;
    Platform::Ui::Label* label = nullptr;
    TypingTextUI* typing = nullptr;
};

TEST_F(TypingText, TagsPrintWholeAndTheBackKeyFinishesThenCloses) {
    typing->textKey = "intro";
    panelObject->SetActive(true);
    std::vector<std::string> shown;
    for (int i = 0; i < 12 && !typing->isClicked(); ++i) {
        engine.Step(0.05f);
        // Only changes are recorded, so a frame that prints nothing does not disturb the expected
        // list of five pieces.
        if (shown.empty() || shown.back() != label->text()) {
            shown.push_back(label->text());
        }
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"a", "a[ff0000]", "a[ff0000]b", "a[ff0000]b[-]", "a[ff0000]b[-]c"}));

    Platform::InputFrame back;
    back.keysHeld = {"escape"};
    engine.input().Queue(back);
    engine.Step(0.02f);  // complete: closes at once
    EXPECT_EQ(label->text(), "");
}

TEST_F(TypingText, AnUnclosedBracketIsLoggedAndPrintedAsACharacter) {
    BrasskeepTest::CaptureLog log;
    typing->textKey = "open";
    panelObject->SetActive(true);
    engine.StepFrames(10, 0.05f);
    EXPECT_EQ(label->text(), "xy[ab");
    // Position 2 counts from zero: x is 0, y is 1 and the bracket is 2.
    EXPECT_TRUE(log.Contains("Not closed tag [ found on position 2"));
}

TEST_F(TypingText, TheFirstBackPressFastForwardsOnePieceAFrame) {
    typing->textKey = "intro";
    panelObject->SetActive(true);
    // Nine frames of 0.02 last 0.18 seconds, far less than one delay of 10, so the whole text can
    // appear only if the press cancels the delays.
    typing->maxSymbolDelay = typing->minSymbolDelay = 10.0f;
    typing->Close();
    EXPECT_TRUE(typing->isClicked());
    EXPECT_EQ(typing->speedFactor, 0.0f);
    engine.StepFrames(1, 0.02f);  // the first wait of 0.05 is still running
    engine.StepFrames(8, 0.02f);
    EXPECT_EQ(label->text(), "a[ff0000]b[-]c");
}

}  // namespace
}  // namespace BrasskeepClient
