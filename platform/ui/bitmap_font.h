#pragma once
// The toolkit's one built-in font: 5 × 7 pixel glyphs in cells of 6 × 8, scaled to the font size
// (a size of 8 draws one font pixel per unit). Letters are drawn in capitals; a character the font
// lacks draws as a hollow box, so a missing glyph shows instead of vanishing.

#include <array>
#include <cstdint>

namespace Platform::Ui::BitmapFont {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kCellWidth = 6;
inline constexpr int kCellHeight = 8;

// Seven rows, top first; bit 4 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;
const Glyph& GlyphOf(char c);

// Advance of one character and height of one line in units, at a font size.
inline float Advance(float fontSize) {
    return fontSize * static_cast<float>(kCellWidth) / static_cast<float>(kCellHeight);
}
inline float LineHeight(float fontSize) {
    return fontSize;
}

}  // namespace Platform::Ui::BitmapFont
