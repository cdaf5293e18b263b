#pragma once
// Input as an injected source. Each frame the engine takes the next InputFrame a test (or a device
// bridge) queued; with nothing queued the last state holds (buttons stay held, touches that ended
// are gone and the others become stationary). Down and up are derived from the held state of the
// previous frame.
//
// Beside the frames: which kind of player the game runs in (phones take touches only, the editor
// mouse only), and the screen rectangles that the second UI system's elements cover, so that a
// press on one of them can be told from a press on the scene. Both are plain state the host sets.

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector.h"

namespace Platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

enum class RuntimePlatform { Desktop, Android, IPhone, WindowsEditor, MacEditor };

// Screen pixels, origin at the bottom left; the edges at x + width and y + height are outside.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

struct InputFrame {
    std::vector<Touch> touches;
    Vector3 mousePosition;
    std::array<bool, 3> mouseHeld{};  // left, right, middle
    float scroll = 0.0f;              // this frame's wheel movement
    std::vector<std::string> keysHeld;
};

class Input {
  public:
    void Queue(InputFrame frame) { queued_.push_back(std::move(frame)); }

    int touchCount() const { return static_cast<int>(current_.touches.size()); }
    const Touch& GetTouch(int index) const { return current_.touches.at(static_cast<std::size_t>(index)); }
    Vector3 mousePosition() const { return current_.mousePosition; }
    bool GetMouseButton(int button) const { return Held(current_, button); }
    bool GetMouseButtonDown(int button) const { return Held(current_, button) && !Held(previous_, button); }
    bool GetMouseButtonUp(int button) const { return !Held(current_, button) && Held(previous_, button); }
    float scrollDelta() const { return current_.scroll; }
    // "Mouse ScrollWheel": this frame's wheel movement; "Mouse X" / "Mouse Y": the pointer's
    // movement since the last frame, in pixels; any other axis reads 0.
    float GetAxis(std::string_view axis) const;
    bool GetKey(const std::string& key) const { return !reset_ && HasKey(current_, key); }
    bool GetKeyDown(const std::string& key) const {
        return !reset_ && HasKey(current_, key) && !HasKey(previous_, key);
    }
    bool GetKeyUp(const std::string& key) const {
        return !reset_ && !HasKey(current_, key) && HasKey(previous_, key);
    }
    // Every key reads as not pressed for the rest of this frame; the held state goes on next frame.
    void ResetInputAxes() { reset_ = true; }

    RuntimePlatform platform() const { return platform_; }
    void SetPlatform(RuntimePlatform platform) { platform_ = platform; }

    // The second UI system's elements that take the pointer: each added rectangle until removed by
    // the id it was given (ids are never reused).
    int AddUiElement(ScreenRect area);
    void RemoveUiElement(int id);
    // Whether a screen point lies on one of those elements.
    bool IsOverUiElement(Vector2 point) const;

  private:
    friend class Engine;
    void BeginFrame();
    static bool Held(const InputFrame& f, int button) {
        return button >= 0 && button < 3 && f.mouseHeld[static_cast<std::size_t>(button)];
    }
    static bool HasKey(const InputFrame& f, const std::string& key);

    struct UiElement {
        int id;
        ScreenRect area;
    };

    std::deque<InputFrame> queued_;
    std::vector<UiElement> uiElements_;
    int nextUiElementId_ = 1;
    RuntimePlatform platform_ = RuntimePlatform::Desktop;
    InputFrame previous_;
    InputFrame current_;
    bool reset_ = false;
};

}  // namespace Platform
