#pragma once
// Two layout components of the widget toolkit's screens: a grid whose block of fixed cells is
// centred on its origin (falling back to left or top alignment when the block outgrows its panel,
// and scaling up when it holds few elements), and a clip region stretched to the screen.

#include <functional>

#include "platform/ui/widget.h"

namespace Platform {
class Animation;
}  // namespace Platform

namespace BrasskeepClient {

class UIGridCentered : public Platform::Component {
  public:
    enum class Arrangement { Centered = 0, CenteredIfFits = 1, CenteredFromCeneter = 2 };
    enum class Direction { Horizontal = 0, Vertical = 1, Both = 2 };
    using OnReposition = std::function<void()>;

    Arrangement arrangement = Arrangement::Centered;
    Direction direction = Direction::Horizontal;
    int maxPerLine = 0;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    bool animateSmoothly = false;
    bool sorted = false;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    bool useAutoScale = false;
    float minScale = 1.0f;
    float maxScale = 1.5f;
    int maxElementsCount = -1;
    OnReposition onReposition;

    // true: one layout at the next frame.
    void SetRepositionNow(bool value);
    virtual void Init();
    virtual void Reposition();
    void RepositionForce();

    void Start() override;
    void Update() override;

  protected:
    virtual void Sort(std::vector<Platform::Transform*>& list);

  private:
    float CalcStartPositionX(int n) const;
    float CalcStartPositionY(int n) const;
    float Rows(int n) const;

    bool mReposition = false;
    Platform::ObjectRef<Platform::Ui::Panel> mPanel;
    bool mInitDone = false;
    bool mForceReposition = false;
};

class UIStretchClipping : public Platform::Component {
  public:
    enum class Style { Horizontal = 0, Vertical = 1, Both = 2 };

    Style style = Style::Horizontal;
    Platform::ObjectRef<Platform::GameObject> uiCamera;
    bool runOnlyOnce = true;
    Platform::Vector2 relativeSize{1.0f, 1.0f};
    bool runOnAwake = false;

    void Init();
    void ScreenSizeChanged();

    void Awake() override;
    void Start() override { Init(); }
    void Update() override { Stretch(); }
    void OnDestroy() override;

  private:
    void Stretch();

    Platform::ObjectRef<Platform::Ui::Panel> _panel;
    Platform::ObjectRef<Platform::Ui::UiRoot> _root;
    Platform::ObjectRef<Platform::Animation> _anim;
    Platform::Ui::Vector4 _rect;
    bool _started = false;
    int resizeListener_ = 0;
};

}  // namespace BrasskeepClient
