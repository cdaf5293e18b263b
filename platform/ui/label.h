#pragma once
// The toolkit's text label, drawn with the built-in bitmap font. Text may carry inline colour tags:
// "[rrggbb]" starts a colour (six hexadecimal digits), "[-]" goes back to the one before.
//
// The label bakes the scale of the objects above it (up to the UI root, whose scale is left out)
// into its font size once, when it first comes into use, so that its glyphs are made at the size
// at which they are shown; SetFixedFontScale does the same for an explicit scale.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/widget.h"

namespace Platform::Ui {

struct ColouredChar {
    char c = ' ';
    Color color;
};

// The text's characters with their colours, tags taken out; an unmatched "[" stays a character.
std::vector<ColouredChar> ParseColourTags(std::string_view text, Color base);
std::string StripColourTags(std::string_view text);

class Label : public Widget {
  public:
    enum class Overflow { ShrinkContent = 0, ClampContent = 1, ResizeFreely = 2, ResizeHeight = 3 };

    Overflow overflowMethod = Overflow::ShrinkContent;
    bool supportEncoding = true;
    bool mDoScaleFontSize = true;

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    void SetOverflow(Overflow overflow);
    // The size the text takes when drawn, in local units.
    Vector2 printedSize();
    // The lines as drawn, after wrapping, clamping and shrinking, and the font size they use.
    const std::vector<std::vector<ColouredChar>>& lines();
    float drawnFontSize();

    static void SetFixedFontScale(Label& label, float fixedScale);

    void OnFill(Geometry& geometry) override;

  protected:
    void OnInit() override;

  private:
    void ApplyScale(Vector3 s);
    void Process();

    std::string text_;
    int fontSize_ = 16;
    bool processed_ = false;
    float drawnSize_ = 16.0f;
    Vector2 printed_;
    std::vector<std::vector<ColouredChar>> lines_;
};

}  // namespace Platform::Ui
