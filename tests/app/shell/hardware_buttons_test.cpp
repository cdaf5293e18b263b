// The back key: popups first, topmost first, closed ones dropped on the way, then the latest back
// action; one act per frame the key goes down; the intercept component's named messages; the
// privacy dialog as a popup.

#include "app/shell/hardware_buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/agreement.h"
#include "platform/core/engine.h"

namespace {

using namespace BrasskeepApp;

// The frame lists the keys held down, not those just pressed; whether a key went down is worked
// out from one frame to the next.
Platform::InputFrame Keys(std::vector<std::string> keys) {
    Platform::InputFrame frame;
    frame.keysHeld = std::move(keys);
    return frame;
}

// Two separate counters let the tests tell which of two bindings on the same object ran, and give
// two bindings that differ only in their method.
class Screen final : public Platform::Component {
  public:
    void Back() { ++backs; }
    void Other() { ++others; }
    int backs = 0;
    int others = 0;
};

class Receiver final : public Platform::Component {
  public:
    // Registers the handler under the text name that HardwareButtonIntercept sends. The argument
    // is the sender's object name, and keeping them in order shows who sent what.
    Receiver() { AnswerMessage("OnBack", &Receiver::OnBack); }
    void OnBack(std::string sender) { senders.push_back(std::move(sender)); }
    std::vector<std::string> senders;
};

class BackKey : public ::testing::Test {
  protected:
    BackKey() {
        // The reset drops a controller left by an earlier test, so Instance gives one belonging to
        // this test's engine. The step lets it start up before a test queues its first keys.
        HardwareButtonController::ResetSingletonState();
        controller_ = HardwareButtonController::Instance();
        engine_.Step(0.02f);
    }
    ~BackKey() override { HardwareButtonController::ResetSingletonState(); }

    // One frame with these keys held, then one with none.
    void Press(std::vector<std::string> keys = {"escape"}) {
        engine_.input().Queue(Keys(std::move(keys)));
        engine_.Step(0.02f);
        // The empty frame lets the key go. Without it a second Press would look like the same key
        // still held, and nothing would happen.
        engine_.input().Queue({});
        engine_.Step(0.02f);
    }
    Platform::GameObject& Popup(const std::string& name, bool active = true) {
        Platform::GameObject& popup = engine_.CreateObject(name);
        // The state is set before subscribing, so an inactive popup lands on the stack already
        // closed, as if something else had closed it there.
        popup.SetActive(active);
        controller_->Subscribe(popup);
        return popup;
    }

    Platform::Engine engine_;
    HardwareButtonController* controller_ = nullptr;
};

TEST_F(BackKey, ClosesTheTopmostPopupThenRunsTheLatestBackAction) {
    Screen& screen = engine_.CreateObject("Screen").AddComponent<Screen>();
    // The actions are subscribed before the popups and Other before Back. Four presses should
    // therefore close B, close A, run Back and run Other, each press doing exactly one thing.
    controller_->Subscribe(FuncBack::Bind(screen, &Screen::Other));
    controller_->Subscribe(FuncBack::Bind(screen, &Screen::Back));
    Platform::GameObject& a = Popup("A");
    Platform::GameObject& b = Popup("B");

    Press();
    EXPECT_FALSE(b.activeSelf());
    EXPECT_TRUE(a.activeSelf());
    Press();
    EXPECT_FALSE(a.activeSelf());
    EXPECT_EQ(screen.backs + screen.others, 0);
    Press();
    EXPECT_EQ(screen.backs, 1);
    EXPECT_EQ(screen.others, 0);
    Press();
    EXPECT_EQ(screen.others, 1);
    Press();  // nothing left: nothing happens
    EXPECT_EQ(screen.backs + screen.others, 2);
    EXPECT_EQ(controller_->PopupCount() + controller_->BackActionCount(), 0u);
}

TEST_F(BackKey, APopupClosedByOtherMeansIsDroppedAndTheOneBelowClosedInTheSamePress) {
    Platform::GameObject& a = Popup("A");
    Popup("B", false);
    Platform::GameObject& gone = Popup("C");
    engine_.DestroyImmediate(gone);
    // The stack is A, B, C from the bottom, with C destroyed and B inactive. One press discards C
    // and B without counting either as its act, then closes A, which leaves the stack empty.
    Press();
    EXPECT_FALSE(a.activeSelf());
    EXPECT_EQ(controller_->PopupCount(), 0u);
}

TEST_F(BackKey, TwoKeysInOneFrameAndAHeldKeyActOnce) {
    Platform::GameObject& a = Popup("A");
    Platform::GameObject& b = Popup("B");
    // The key is listed twice in one frame and is still held in the next. Only the first frame
    // counts as the key going down, so B closes and A has to stay open.
    engine_.input().Queue(Keys({"escape", "escape"}));
    engine_.Step(0.02f);
    engine_.input().Queue(Keys({"escape"}));
    engine_.Step(0.02f);
    EXPECT_FALSE(b.activeSelf());
    EXPECT_TRUE(a.activeSelf());
}

TEST_F(BackKey, APopupShownAgainKeepsItsPlaceOnTheStack) {
    Platform::GameObject& a = Popup("A");
    Platform::GameObject& b = Popup("B");
    controller_->Subscribe(a);  // shown again: not moved above B
    Press();
    EXPECT_FALSE(b.activeSelf());
    EXPECT_TRUE(a.activeSelf());
}

TEST_F(BackKey, AnActionPushedTwiceNeedsTwoUnsubscribesOfAnEqualBinding) {
    Screen& screen = engine_.CreateObject("Screen").AddComponent<Screen>();
    controller_->Subscribe(FuncBack::Bind(screen, &Screen::Back));
    controller_->Subscribe(FuncBack::Bind(screen, &Screen::Back));
    controller_->Unsubscribe(FuncBack::Bind(screen, &Screen::Other));  // not equal: stays
    // A new Bind of the same object and method equals the stored one, so the caller need not keep
    // the original binding. Each call removes one entry, taking the count from 2 to 1 and then to
    // 0.
    controller_->Unsubscribe(FuncBack::Bind(screen, &Screen::Back));
    EXPECT_EQ(controller_->BackActionCount(), 1u);
    controller_->Unsubscribe(FuncBack::Bind(screen, &Screen::Back));
    EXPECT_EQ(controller_->BackActionCount(), 0u);
}

TEST_F(BackKey, IsIgnoredInTheTutorialAndForgetsEverythingOnReset) {
    Platform::GameObject& a = Popup("A");
    controller_->SetIsTutorial(true);
    Press();
    EXPECT_TRUE(a.activeSelf());
    controller_->SetIsTutorial(false);
    // A is still active and the tutorial flag is off again, so the next press leaves A open only
    // because Reset has emptied the stack.
    controller_->Reset();
    Press();
    EXPECT_TRUE(a.activeSelf());
}

TEST_F(BackKey, AnActionWhoseObjectIsGoneDoesNothing) {
    Screen& screen = engine_.CreateObject("Screen").AddComponent<Screen>();
    controller_->Subscribe(FuncBack::Bind(screen, &Screen::Back));
    // The binding stays on the stack after its object is gone. The press takes it off without
    // calling into the destroyed component.
    engine_.DestroyImmediate(screen.gameObject());
    Press();
    EXPECT_EQ(controller_->BackActionCount(), 0u);
}

TEST_F(BackKey, TheInterceptSendsItsMessageForItsOwnKeyOnly) {
    Platform::GameObject& target = engine_.CreateObject("Target");
    Receiver& receiver = target.AddComponent<Receiver>();
    auto& back = engine_.CreateObject("BackIntercept").AddComponent<HardwareButtonIntercept>();
    back.target = &target;
    back.functionName = "OnBack";
    // No target: its own object, which then becomes the target.
    auto& menu = target.AddComponent<HardwareButtonIntercept>();
    menu.functionName = "OnBack";
    menu.button = HardwareButtonIntercept::Button::Menu;
    auto& silent = engine_.CreateObject("Silent").AddComponent<HardwareButtonIntercept>();
    silent.button = HardwareButtonIntercept::Button::Menu;
    silent.functionName = "NoSuchMessage";  // no receiver: not an error
    // Lets the new components start before any key is queued.
    engine_.Step(0.02f);

    Press({"escape"});
    EXPECT_EQ(receiver.senders, std::vector<std::string>{"BackIntercept"});
    Press({"menu"});
    // The back intercept stays quiet for the menu key. The menu intercept sits on the target
    // object itself, so the sender's name is now Target.
    EXPECT_EQ(receiver.senders, (std::vector<std::string>{"BackIntercept", "Target"}));
    EXPECT_EQ(menu.target.Get(), &target);
    // The intercept reset the input, so the key reached nobody after it this frame.
    EXPECT_EQ(silent.target.Get(), nullptr);
}

TEST_F(BackKey, ThePrivacyDialogClosesOnTheFirstPressAndWhatLiesBelowOnTheSecond) {
    Screen& screen = engine_.CreateObject("Screen").AddComponent<Screen>();
    controller_->Subscribe(FuncBack::Bind(screen, &Screen::Back));
    Platform::GameObject& root = engine_.CreateObject("PrivacyRoot");
    // Starts hidden, so the check after Show proves that Show activated it. The root is a separate
    // object from the one carrying the dialog, and it is the root that the back key closes.
    root.SetActive(false);
    PrivacyDialog& dialog = engine_.CreateObject("Privacy").AddComponent<PrivacyDialog>();
    dialog.rootObject = &root;
    dialog.Show(true);
    EXPECT_TRUE(root.activeSelf());
    Press();
    EXPECT_FALSE(root.activeSelf());
    EXPECT_EQ(screen.backs, 0);
    Press();
    EXPECT_EQ(screen.backs, 1);
}

}  // namespace
