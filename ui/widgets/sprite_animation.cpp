/*
 * Steps a sprite through atlas frames and reveals localized text in a label bit by bit. For the
 * frames, a sorted list of names is built from a prefix, and Update walks through it on unscaled
 * time, handing each name to the sprite. For the text, OnEnable starts a routine that adds one
 * piece after each wait and shifts the label while its text outgrows the clipping area. That
 * routine and Close share _isClicked and speedFactor: a Close during printing hurries it, and a
 * Close after that, or once the text has ended, hides the object.
 */
#include "ui/widgets/sprite_animation.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log_sink.h"
#include "platform/ui/localization_table.h"
#include "ui/widgets/ui_utils.h"

namespace BrasskeepClient {

void UISpriteAnimationExtended::SetNamePrefix(const std::string& prefix) {
    if (prefix != mPrefix) {
        mPrefix = prefix;
        RebuildSpriteList();
    }
}

// Leaves mIndex alone even if the new list is shorter: Update increments and tests for the wrap
// before it reads a name, so a stale index goes back to 0. Without a sprite or an atlas the list
// ends up empty and Update does nothing.
void UISpriteAnimationExtended::RebuildSpriteList() {
    if (mSprite.Get() == nullptr) {
        mSprite = GetComponent<Platform::Ui::Sprite>();
    }
    mSpriteNames.clear();
    const Platform::Ui::Sprite* sprite = mSprite.Get();
    const Platform::Ui::Atlas* atlas = sprite != nullptr ? sprite->atlas.Get() : nullptr;
    if (atlas == nullptr) {
        return;
    }
    for (const Platform::Ui::SpriteData& s : atlas->spriteList) {
        if (s.name.starts_with(mPrefix)) {
            mSpriteNames.push_back(s.name);
        }
    }
    // The order is by character, so numbers in the names need equal digits: walk10 sorts before
    // walk2, but walk02 sorts before walk10.
    std::sort(mSpriteNames.begin(), mSpriteNames.end());
}

// Needs a built list. With fewer than two frames the index stays as it is, which is why Start
// calls this after the rebuild.
void UISpriteAnimationExtended::SetRndIndex() {
    if (rndStart && frames() >= 2) {
        mIndex = engine().random().Range(0, frames());
    }
}

void UISpriteAnimationExtended::Start() {
    RebuildSpriteList();
    SetRndIndex();
}

void UISpriteAnimationExtended::Update() {
    if (!mActive || frames() < 2 || mFPS <= 0) {
        return;
    }
    mDelta += engine().time().unscaledDeltaTime();
    const float rate = 1.0f / static_cast<float>(mFPS);
    if (!(mDelta > rate)) {
        return;
    }
    ++mIndex;
    // Subtracting instead of zeroing keeps the surplus time. At 30 frames per second the rate is
    // 0.033, so a delta of 0.05 leaves 0.017 for the next call. One call advances one frame at
    // most.
    mDelta -= rate;
    if (mIndex >= frames()) {
        mIndex = 0;
        // Without looping the wrap ends playback, and as the name is not set below, the last frame
        // stays on screen although mIndex is already 0.
        mActive = mLoop;
    }
    if (mActive) {
        if (Platform::Ui::Sprite* sprite = mSprite.Get()) {
            sprite->SetSpriteName(mSpriteNames[static_cast<std::size_t>(mIndex)]);
        }
    }
}

void UISpriteAnimationExtended::Reset() {
    mIndex = 0;
    mActive = true;
    if (Platform::Ui::Sprite* sprite = mSprite.Get(); sprite != nullptr && frames() > 0) {
        sprite->SetSpriteName(mSpriteNames.front());
    }
}

Platform::Ui::Label* TypingTextUI::label() const {
    Platform::GameObject* o = text.Get();
    return o != nullptr ? o->GetComponent<Platform::Ui::Label>() : nullptr;
}

void TypingTextUI::OnEnable() {
    _isClicked = false;
    Platform::Ui::Label* l = label();
    if (l == nullptr) {
        return;
    }
    // Taken once, because printing moves the label: a later reading would make the shifted place
    // the new start.
    if (!_positionTaken) {
        _positionTaken = true;
        _textTransform = &l->gameObject();
        _startTextPosition = l->transform().localPosition();
    }
    _currentSymbol = 0;
    // Close may have left this at 0, which would make the next showing print at full speed.
    speedFactor = 1.0f;
    localizedText = Platform::LocalizationTable::Current().Get(textKey);
    _symbolsCount = static_cast<int>(localizedText.size());
    l->SetText("");
    _stringBuilder.clear();
    l->transform().SetLocalPosition(_startTextPosition);
    print_ = StartRoutine(PrintWithDelay());
}

Platform::Routine TypingTextUI::PrintWithDelay() {
    for (;;) {
        // With speedFactor at 0 the wait is 0 and one piece appears per frame, so hurrying does
        // not reveal the whole text at once.
        const float wait = engine().random().Range(minSymbolDelay, maxSymbolDelay) * speedFactor;
        if (wait > 0.0f) {
            co_await Platform::WaitForSeconds{wait};
        } else {
            co_await Platform::NextFrame{};
        }
        const std::string& t = localizedText;
        // Catches an empty text, which must end before t[at] is read.
        if (_currentSymbol >= _symbolsCount) {
            _isClicked = true;
            co_return;
        }
        const std::size_t at = static_cast<std::size_t>(_currentSymbol);
        std::size_t length = 1;
        // A tag is added whole so that half of it never shows as text: [-] takes 3 characters and
        // [FF8800] takes 8. A bracket that fits neither form is logged and printed as one ordinary
        // character.
        if (t[at] == '[') {
            if (at + 2 < t.size() && t[at + 2] == ']') {
                length = 3;
            } else if (at + 7 < t.size() && t[at + 7] == ']') {
                length = 8;
            } else {
                Platform::LogOutput::Write(Platform::LogLevel::Warning,
                                           "Not closed tag [ found on position " + std::to_string(at));
            }
        }
        _stringBuilder += t.substr(at, length);
        Platform::Ui::Label* l = label();
        if (l != nullptr) {
            l->SetText(_stringBuilder);
            const Platform::GameObject* panelObject = clippingPanel.Get();
            const Platform::Ui::Panel* panel =
                panelObject != nullptr ? panelObject->GetComponent<Platform::Ui::Panel>() : nullptr;
            const float panelHeight = panel != nullptr ? panel->finalClipRegion().w : 0.0f;
            const Platform::Ui::Widget* panelWidget =
                panelObject != nullptr ? panelObject->GetComponent<Platform::Ui::Widget>() : nullptr;
            const float height =
                panel != nullptr && panel->hasClipping()
                    ? panelHeight
                    : (panelWidget != nullptr ? static_cast<float>(panelWidget->height()) : panelHeight);
            // Moves one step per piece. With a height of 200, a label 240 high at y 30 gives 200 <
            // 210 and moves; at y 40 it gives 200 < 200 and stays.
            if (height < static_cast<float>(l->height()) - l->transform().localPosition().y) {
                l->transform().SetLocalPosition(l->transform().localPosition() + moveUpVector);
            }
        }
        _currentSymbol += static_cast<int>(length);
        if (_currentSymbol >= _symbolsCount) {
            _isClicked = true;
            co_return;
        }
    }
}

void TypingTextUI::Close() {
    if (!_isClicked) {
        speedFactor = 0.0f;
        _isClicked = true;
        return;
    }
    UIUtils::SetActive(&gameObject(), false, false);
    StopRoutine(print_);
    if (Platform::Ui::Label* l = label()) {
        l->SetText("");
    }
}

void TypingTextUI::Update() {
    if (engine().input().GetKey("escape")) {
        Close();
    }
}

}  // namespace BrasskeepClient
