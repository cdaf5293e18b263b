/*
 * Works straight on the objects it is handed: reads their components, changes them and leaves the
 * result there. The tween starters funnel into the PlayTweener overload that takes a single tween,
 * and the two resetters instead park tweens at their start, disabled. Since no amount is stored
 * between calls, the cash update reads the old value back out of the label's text, compares it
 * with the new one and then starts the label's tweens. The tween functions that take a GameObject
 * and SetActive accept null and do nothing for it, while functions taking references rely on the
 * caller for a live object.
 */
#include "ui/widgets/ui_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/client/hierarchy_utils.h"
#include "foundation/client/text_utils.h"
#include "platform/core/engine.h"
#include "ui/widgets/ui_animation_helpers.h"

namespace BrasskeepClient {

using Platform::GameObject;
using Platform::Ui::Tweener;

namespace {

std::vector<Tweener*> TweensOf(GameObject* object, bool includeChildren) {
    return includeChildren ? object->GetComponentsInChildren<Tweener>() : object->GetComponents<Tweener>();
}

// The number a label shows, 0 for a text that is none.
int ReadCash(const std::string& text, int cashIndex) {
    if (cashIndex != -1) {
        try {
            return Utils::StringToCash(text);
        } catch (const std::exception&) {
            return 0;
        }
    }
    std::size_t from = text.find_first_not_of(" \t");
    std::size_t to = text.find_last_not_of(" \t");
    if (from == std::string::npos) {
        return 0;
    }
    // The plus sign is skipped by hand because from_chars does not accept one.
    if (text[from] == '+') {
        ++from;
    }
    int value = 0;
    const char* end = text.data() + to + 1;
    const auto [ptr, ec] = std::from_chars(text.data() + from, end, value);
    // The ptr check rejects trailing characters, as from_chars would otherwise succeed on the
    // leading digits alone.
    return ec == std::errc() && ptr == end ? value : 0;
}

std::string TwoDigits(std::int64_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

void UIUtils::SetActive(GameObject* object, bool active, bool force) {
    if (object == nullptr) {
        return;
    }
    // The object is switched on before its UIShowHide is asked to show, since a component on an
    // inactive object could not run its showing.
    if (!object->activeSelf() && active) {
        object->SetActive(true);
    }
    if (UIShowHide* showHide = object->GetComponent<UIShowHide>()) {
        if (active != showHide->isActivated || force) {
            showHide->SetShow(active);
        }
        // Hiding ends here without deactivating the object; when it goes inactive is left to
        // UIShowHide, so activeSelf may still be true after this call.
        return;
    }
    if (active != object->activeSelf() || force) {
        object->SetActive(active);
    }
}

void UIUtils::PlayTweener(Tweener* tween, bool forward, bool reset) {
    if (tween == nullptr) {
        return;
    }
    // Play comes first so that the direction is already set when the tween is rewound; the Play
    // below then starts it from there.
    if (reset) {
        tween->Play(forward);
        tween->ResetToBeginning();
    }
    tween->Play(forward);
}

bool UIUtils::PlayTweener(GameObject* object, bool forward, bool reset) {
    if (object == nullptr) {
        return false;
    }
    Tweener* tween = object->GetComponent<Tweener>();
    PlayTweener(tween, forward, reset);
    // Tells whether there was a tween to start, so a caller can go on at once when nothing will
    // animate.
    return tween != nullptr;
}

bool UIUtils::PlayTweens(GameObject* object, bool forward, bool reset, bool includeChildren) {
    if (object == nullptr) {
        return false;
    }
    const std::vector<Tweener*> tweens = TweensOf(object, includeChildren);
    for (Tweener* t : tweens) {
        PlayTweener(t, forward, reset);
    }
    return !tweens.empty();
}

void UIUtils::ResetTween(GameObject* object, bool forward) {
    if (object == nullptr) {
        return;
    }
    if (Tweener* t = object->GetComponent<Tweener>()) {
        t->Play(forward);
        t->ResetToBeginning();
        // Play has enabled the tween, so it is disabled last to hold it at the start of the chosen
        // direction; IsTweensPlay then does not count it.
        t->SetEnabled(false);
    }
}

void UIUtils::ResetTweens(GameObject* object, bool forward, bool includeChildren) {
    if (object == nullptr) {
        return;
    }
    for (Tweener* t : TweensOf(object, includeChildren)) {
        t->Play(forward);
        t->ResetToBeginning();
        t->SetEnabled(false);
    }
}

// Looks at the object's own tweens only, so one started on a child through includeChildren is not
// reported.
bool UIUtils::IsTweensPlay(const GameObject* object) {
    if (object == nullptr) {
        return false;
    }
    const auto tweens = object->GetComponents<Tweener>();
    return std::any_of(tweens.begin(), tweens.end(), [](const Tweener* t) { return t->enabled(); });
}

void UIUtils::IncreaseWidgetDepth(GameObject& object, int depth) {
    if (depth == 0) {
        return;
    }
    // Every widget found gets the same shift, which keeps their order among themselves; a negative
    // depth moves them back.
    for (Platform::Ui::Widget* w :
         Utils::GetComponentsInChildren<Platform::Ui::Widget>(&object.transform())) {
        w->depth += depth;
    }
}

int UIUtils::GetDepthSize(const GameObject& object) {
    // Both ends start at 0, so the span is measured with depth 0 included: depths 5 and 8 give 8,
    // and -2 and 4 give 6.
    int min = 0;
    int max = 0;
    object.VisitDepthFirst(true, [&](const GameObject& o) {
        for (const Platform::Ui::Widget* w : o.GetComponents<Platform::Ui::Widget>()) {
            min = std::min(min, w->depth);
            max = std::max(max, w->depth);
        }
        return true;
    });
    return max - min;
}

void UIUtils::UpdateCashLabel(Platform::Ui::Label& label, int cash, bool withEffect, int cashIndex) {
    int previous = 0;
    // An empty or hidden label has no earlier amount worth comparing, so the text is written
    // without effect, even when the amount is the same.
    if (label.text().empty() || !label.gameObject().activeInHierarchy()) {
        withEffect = false;
    } else {
        previous = ReadCash(label.text(), cashIndex);
        if (previous == cash) {
            return;
        }
    }
    label.SetText(cashIndex == -1 ? std::to_string(cash) : Utils::CashToString(cash, cashIndex));
    if (!withEffect) {
        return;
    }
    // The end colour has to be set before the tweens start: yellow for a rise such as 100 to 250,
    // red for a fall. Without a TweenColor the label's other tweens still play.
    if (auto* colour = label.GetComponent<Platform::Ui::TweenColor>()) {
        colour->to = cash > previous ? Platform::Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}
                                     : Platform::Color{1.0f, 0.0f, 0.0f, 1.0f};
    }
    PlayTweens(&label.gameObject(), true, true, false);
}

// Takes milliseconds and drops the fraction of a second. For 3725000 the result is "01:02:05" with
// hours and "62:05" without, as the minutes then run past 59. An hour part of zero is left out
// even when withHours is set.
std::string UIUtils::CreateTimeLabel(std::int64_t time, bool withHours) {
    std::int64_t seconds = time / 1000;
    std::int64_t hours = 0;
    if (withHours) {
        hours = seconds / 3600;
        seconds %= 3600;
    }
    const std::int64_t minutes = seconds / 60;
    seconds %= 60;
    std::string text;
    if (withHours && hours >= 1) {
        text = TwoDigits(hours) + ":";
    }
    return text + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

void UIUtils::UpdateTimeLabel(Platform::Ui::Label& label, Platform::Ui::Widget& icon, std::int64_t timeToRest,
                              bool withHours) {
    // The text is set before the widths are read, because the label's width can depend on it.
    label.SetText(CreateTimeLabel(timeToRest, withHours));
    const int w = icon.width();
    const int l = label.width();
    Platform::Vector3 p = icon.transform().localPosition();
    // Centres icon and label as one row around x = 0, given an icon placed by its left edge and a
    // label placed by its right. Widths 20 and 80 put them at -50 and 50: the icon covers -50 to
    // -30 and the label -30 to 50.
    p.x = static_cast<float>((-w - l) / 2);
    icon.transform().SetLocalPosition(p);
    p = label.transform().localPosition();
    p.x = static_cast<float>((w + l) / 2);
    label.transform().SetLocalPosition(p);
}

Platform::Vector2 UIUtils::GetScreenSize(Platform::Engine& engine) {
    const float w = static_cast<float>(engine.screen().width);
    const float h = static_cast<float>(engine.screen().height);
    const Platform::Ui::UiRoot* root = Platform::Ui::UiRoot::Find(engine);
    // The height check also guards the division below.
    if (root == nullptr || h <= 0.0f) {
        return {w, h};
    }
    const float active = static_cast<float>(root->activeHeight());
    // Both sides are scaled by the same factor, which keeps the aspect ratio: 1920 by 1080 with an
    // active height of 540 gives 960 by 540. Rounding up keeps a fractional size from falling
    // short of the screen.
    return {std::ceil(active / h * w), std::ceil(active / h * h)};
}

Platform::Vector2 UIUtils::GetWidgetWidthHeight(const GameObject& object) {
    Platform::Vector2 size;
    for (const Platform::Ui::Widget* w : object.GetComponentsInChildren<Platform::Ui::Widget>()) {
        // The two maxima are taken separately and positions are ignored, so widgets of 100 by 20
        // and 40 by 60 give 100 by 60.
        size.x = std::max(size.x, static_cast<float>(w->width()));
        size.y = std::max(size.y, static_cast<float>(w->height()));
    }
    return size;
}

void UIUtils::SetCliping(Platform::Ui::Panel* /*panel*/, float /*percent*/, bool /*startClippingCeneterY*/) {}

// Returns the direct child of parent whose position is closest to the middle of the visible
// region, or null when there are no children. Without a panel the scroll view's own position
// serves as the middle.
GameObject* UIUtils::GetScrollViewCenterObject(const Platform::Ui::ScrollView& scrollView,
                                               const GameObject& parent) {
    const Platform::Ui::Panel* panel = scrollView.panel();
    Platform::Vector3 centre = scrollView.transform().position();
    if (panel != nullptr) {
        // x and y are the region's centre, z and w its size. Two opposite corners are taken to
        // world space and averaged, because the children's positions compared below are world
        // positions too.
        const Platform::Ui::Vector4 clip = panel->finalClipRegion();
        const Platform::Vector3 first{clip.x - clip.z * 0.5f, clip.y - clip.w * 0.5f, 0.0f};
        const Platform::Vector3 third{clip.x + clip.z * 0.5f, clip.y + clip.w * 0.5f, 0.0f};
        centre = (panel->transform().TransformPoint(first) + panel->transform().TransformPoint(third)) * 0.5f;
    }
    GameObject* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        GameObject& child = parent.child(i);
        const float d = (child.transform().position() - centre).sqrMagnitude();
        // Squared distances order the same as real ones, and the strict comparison lets the
        // earlier child win a tie.
        if (d < best) {
            best = d;
            nearest = &child;
        }
    }
    return nearest;
}

void UIUtils::ForceGridReposition(Platform::Ui::Grid& grid) {
    const bool smooth = grid.animateSmoothly;
    const bool keep = grid.keepWithinPanel;
    // Both options are off during the call so that the cells go straight to their places and the
    // panel is not adjusted; the grid's own settings return afterwards.
    grid.animateSmoothly = false;
    grid.keepWithinPanel = false;
    grid.Reposition();
    grid.animateSmoothly = smooth;
    grid.keepWithinPanel = keep;
}

void UIUtils::SetFixedFontScaleRecursively(GameObject& object, float fixedScale) {
    for (Platform::Ui::Label* label : object.GetComponents<Platform::Ui::Label>()) {
        Platform::Ui::Label::SetFixedFontScale(*label, fixedScale);
    }
    // Walks the children directly without testing whether they are active, so labels hidden at the
    // moment get the scale as well.
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        SetFixedFontScaleRecursively(object.child(i), fixedScale);
    }
}

}  // namespace BrasskeepClient
