#pragma once
// Two presentation components of the toolkit's screens: a flip-book over the atlas sprites that
// share a name prefix (UISpriteAnimationExtended), and a text printed into a label piece by piece
// like a typewriter, colour tags kept whole (TypingTextUI).

#include <string>
#include <vector>

#include "platform/scene/routine.h"
#include "platform/ui/label.h"

namespace BrasskeepClient {

class UISpriteAnimationExtended : public Platform::Component {
  public:
    int mFPS = 30;
    std::string mPrefix;
    bool mLoop = true;
    bool mActive = true;
    bool rndStart = false;

    int frames() const { return static_cast<int>(mSpriteNames.size()); }
    int framesPerSecond() const { return mFPS; }
    void SetFramesPerSecond(int fps) { mFPS = fps; }
    bool loop() const { return mLoop; }
    void SetLoop(bool loop) { mLoop = loop; }
    const std::string& namePrefix() const { return mPrefix; }
    void SetNamePrefix(const std::string& prefix);
    bool isPlaying() const { return mActive; }
    int index() const { return mIndex; }

    void RebuildSpriteList();
    void SetRndIndex();
    void Reset();

    void OnEnable() override { SetRndIndex(); }
    void Start() override;
    void Update() override;

  private:
    Platform::ObjectRef<Platform::Ui::Sprite> mSprite;
    float mDelta = 0.0f;
    int mIndex = 0;
    std::vector<std::string> mSpriteNames;
};

class TypingTextUI : public Platform::Component {
  public:
    std::string textKey;
    std::string localizedText;
    float speedFactor = 1.0f;
    Platform::ObjectRef<Platform::GameObject> text;           // carries the label
    Platform::ObjectRef<Platform::GameObject> clippingPanel;  // carries the panel
    float maxSymbolDelay = 0.05f;
    float minSymbolDelay = 0.01f;
    Platform::Vector3 moveUpVector;

    void Close();
    bool isClicked() const { return _isClicked; }

    void OnEnable() override;
    void Update() override;

  private:
    Platform::Routine PrintWithDelay();
    Platform::Ui::Label* label() const;

    Platform::ObjectRef<Platform::GameObject> _textTransform;
    Platform::Vector3 _startTextPosition;
    bool _positionTaken = false;
    int _currentSymbol = 0;
    int _symbolsCount = 0;
    std::string _stringBuilder;
    bool _isClicked = false;
    Platform::RoutineHandle print_;
};

}  // namespace BrasskeepClient
