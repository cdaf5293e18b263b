#pragma once
// The toolkit's layout components: anchors to a side of a container (a widget, a clipping panel or
// the screen), the plain grid, the scroll view over a clipping panel and the spring that glides an
// object to a position on unscaled time.

#include <functional>

#include "platform/ui/widget.h"

namespace Platform::Ui {

class Anchor : public Component {
  public:
    enum class Side {
        BottomLeft = 0,
        Left = 1,
        TopLeft = 2,
        Top = 3,
        TopRight = 4,
        Right = 5,
        BottomRight = 6,
        Bottom = 7,
        Center = 8
    };

    Side side = Side::Center;
    // A widget or a clipping panel; none: the screen.
    ObjectRef<GameObject> container;
    // Fractions of the container's size, then pixels.
    Vector2 relativeOffset;
    Vector2 pixelOffset;
    bool runOnlyOnce = false;
    bool ignoreiPhoneXOffset = false;

    // Where the screen's shape puts an anchor of that side further along x; the default moves the
    // left sides 100 units right and the right sides 100 left on screens wider than 2.16 : 1.
    using PixelOffsetSource = std::function<float(Side side)>;
    static void SetPixelOffsetSource(PixelOffsetSource source);
    static float DefaultPixelOffsetX(Side side, int screenWidth, int screenHeight);

    // Places the object now.
    void Place();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    float PixelOffsetX() const;
    bool placed_ = false;
    int resizeListener_ = 0;
};

// Lays its direct children out in cells, row by row (Horizontal) or column by column (Vertical).
class Grid : public Component {
  public:
    enum class Arrangement { Horizontal, Vertical };

    Arrangement arrangement = Arrangement::Horizontal;
    int maxPerLine = 0;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;
    bool sorted = false;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    bool animateSmoothly = false;

    void Reposition();
    void Start() override { Reposition(); }
};

class ScrollView : public Component {
  public:
    enum class Movement { Horizontal, Vertical, Unrestricted };

    Movement movement = Movement::Horizontal;

    bool canMoveHorizontally() const { return movement != Movement::Vertical; }
    bool canMoveVertically() const { return movement != Movement::Horizontal; }
    // The clipping panel on the same object.
    Panel* panel() const { return GetComponent<Panel>(); }
    // Moves the content by delta local units, keeping the clip region over the same screen area.
    void MoveRelative(Vector3 delta);
    // A drag of the content by screen pixels, along the axes it may move on.
    void Drag(Vector2 screenDelta);
    // The content's bounds in the view's local units.
    std::pair<Vector3, Vector3> bounds() const { return RelativeWidgetBounds(transform(), gameObject()); }
    // Springs the view back when its content left the clip region.
    void RestrictWithinBounds();
};

// Glides its object to a target position, a little of the rest every frame of unscaled time.
class SpringPosition : public Component {
  public:
    Vector3 target;
    float strength = 10.0f;
    bool worldSpace = false;
    // The scroll view above is told to keep its content in bounds while this moves.
    bool updateScrollView = false;
    std::function<void()> onFinished;

    static SpringPosition& Begin(GameObject& object, Vector3 position, float strength);

    void Update() override;
};

}  // namespace Platform::Ui
