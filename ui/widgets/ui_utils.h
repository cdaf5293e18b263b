#pragma once
// UIUtils: the helpers every screen of the widget toolkit uses. Objects are shown and hidden only
// through SetActive, so that an object with a UIShowHide plays its showing and hiding instead of
// being switched; the rest starts and resets tweens, shifts widget depths, writes currency and
// countdown labels and measures the screen in the UI root's virtual pixels. It holds no state.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/tweens.h"

namespace BrasskeepClient {

class UIUtils {
  public:
    UIUtils() = delete;

    static void SetActive(Platform::GameObject* object, bool active, bool force = false);

    static bool PlayTweener(Platform::GameObject* object, bool forward, bool reset);
    static void PlayTweener(Platform::Ui::Tweener* tween, bool forward, bool reset);
    static bool PlayTweens(Platform::GameObject* object, bool forward, bool reset, bool includeChildren);
    static void ResetTween(Platform::GameObject* object, bool forward);
    static void ResetTweens(Platform::GameObject* object, bool forward, bool includeChildren);
    static bool IsTweensPlay(const Platform::GameObject* object);

    static void IncreaseWidgetDepth(Platform::GameObject& object, int depth);
    static int GetDepthSize(const Platform::GameObject& object);

    // cashIndex -1: a plain number. A label whose text is no number counts as 0 before.
    static void UpdateCashLabel(Platform::Ui::Label& label, int cash, bool withEffect, int cashIndex);
    static std::string CreateTimeLabel(std::int64_t time, bool withHours);
    static void UpdateTimeLabel(Platform::Ui::Label& label, Platform::Ui::Widget& icon,
                                std::int64_t timeToRest, bool withHours);

    // The screen's width and height in the UI root's virtual pixels (screen pixels without a root).
    static Platform::Vector2 GetScreenSize(Platform::Engine& engine);
    // The largest width and height over the widgets of the object and its active descendants.
    static Platform::Vector2 GetWidgetWidthHeight(const Platform::GameObject& object);
    static void SetCliping(Platform::Ui::Panel* panel, float percent, bool startClippingCeneterY);
    static Platform::GameObject* GetScrollViewCenterObject(const Platform::Ui::ScrollView& scrollView,
                                                           const Platform::GameObject& parent);
    static void ForceGridReposition(Platform::Ui::Grid& grid);
    static void SetFixedFontScaleRecursively(Platform::GameObject& object, float fixedScale);
};

}  // namespace BrasskeepClient
