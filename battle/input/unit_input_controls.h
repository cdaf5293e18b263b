#pragma once
// The control schemes of the turn controller: how gestures map to its steps. Drag: press on the
// unit, drag to the target, release. Click: tap the target, tap it again to confirm. The player's
// scheme is an index into the scheme list, stored in the settings under "controls_scheme".

#include <memory>
#include <string>
#include <vector>

#include "platform/math/vector.h"

namespace BrasskeepClient {

class UnitTurnController;

enum class EUnitInputType : int { Drag = 0, Click = 1 };

class IUnitInputControls {
  public:
    virtual ~IUnitInputControls() = default;
    virtual void OnPress(UnitTurnController& sender) = 0;
    virtual void OnUnpress(UnitTurnController& sender) = 0;
    virtual void OnClick(UnitTurnController& sender) = 0;
    virtual void OnDrag(UnitTurnController& sender) = 0;
    virtual void Update(UnitTurnController& sender) = 0;
    // Fractions of the screen's width and height.
    virtual void SetCursorOffset(Platform::Vector2 offset) = 0;
    // Pixels.
    virtual Platform::Vector2 GetCursorOffset() const = 0;
    virtual EUnitInputType GetUnitInputType() const = 0;

  protected:
    IUnitInputControls() = default;
    IUnitInputControls(const IUnitInputControls&) = default;
    IUnitInputControls& operator=(const IUnitInputControls&) = default;
};

class UnitInputDragControls final : public IUnitInputControls {
  public:
    void OnPress(UnitTurnController& sender) override;
    void OnUnpress(UnitTurnController& sender) override;
    void OnClick(UnitTurnController& /*sender*/) override {}
    void OnDrag(UnitTurnController& sender) override;
    void Update(UnitTurnController& /*sender*/) override {}
    // Taken in pixels of the screen as it is now.
    void SetCursorOffset(Platform::Vector2 offset) override;
    Platform::Vector2 GetCursorOffset() const override { return _cursorOffsetInPixels; }
    EUnitInputType GetUnitInputType() const override { return EUnitInputType::Drag; }

  private:
    Platform::Vector2 _cursorOffsetInPixels;
};

class UnitInputClickControls final : public IUnitInputControls {
  public:
    void OnPress(UnitTurnController& /*sender*/) override {}
    void OnUnpress(UnitTurnController& /*sender*/) override {}
    // The first tap after an automatic camera move only clears the flag.
    void OnClick(UnitTurnController& sender) override;
    void OnDrag(UnitTurnController& /*sender*/) override {}
    void Update(UnitTurnController& sender) override;
    void SetCursorOffset(Platform::Vector2 /*offset*/) override {}
    Platform::Vector2 GetCursorOffset() const override { return {}; }
    EUnitInputType GetUnitInputType() const override { return EUnitInputType::Click; }

  private:
    bool _cameraMoved = false;
};

class UnitInputControlsFactory {
  public:
    UnitInputControlsFactory() = delete;
    // Null for a type outside the two.
    static std::unique_ptr<IUnitInputControls> CreateUnitInputControls(EUnitInputType inputType);
};

// The scheme list (a settings asset).
struct UnitControlsSchemeSettings {
    struct UnitControlsScheme {
        std::string name;
        EUnitInputType inputType = EUnitInputType::Click;
        Platform::Vector2 cursorOffset;  // fractions of the screen's width and height
    };

    // Tapping first, as on a phone; dragging aims a little above the finger so it stays visible.
    std::vector<UnitControlsScheme> schemes = {{"tap", EUnitInputType::Click, {}},
                                               {"drag", EUnitInputType::Drag, {0.0f, 0.08f}}};

    // Null for an empty list; an index outside it is clamped to the nearest scheme.
    std::unique_ptr<IUnitInputControls> CreateUnitControlsSchemeByIndex(int index) const;
};

}  // namespace BrasskeepClient
