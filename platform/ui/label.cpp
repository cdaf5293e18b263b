/*
 * Lays out text as lines of coloured characters and draws them as small quads, one per lit font
 * pixel. Process does the layout: it parses colour tags, wraps the characters and applies the
 * overflow method, which may change the box or the drawn size. Its results are shared with OnFill
 * and the accessors, which call it first; a flag makes repeated calls cheap. The setters clear
 * that flag and lay out at once, whereas ApplyScale only clears it and leaves the work to the next
 * reader. OnInit uses ApplyScale to move inherited scale into the font size.
 */
#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ui/bitmap_font.h"

namespace Platform::Ui {

namespace {

// The argument must hold at least six characters. "ff8000" gives 255, 128 and 0, so about (1, 0.5,
// 0); any other character than a hex digit rejects the whole colour.
std::optional<Color> HexColour(std::string_view six) {
    int v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = six[i];
        if (c >= '0' && c <= '9') {
            v[i] = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v[i] = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v[i] = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
    }
    return Color{static_cast<float>(v[0] * 16 + v[1]) / 255.0f, static_cast<float>(v[2] * 16 + v[3]) / 255.0f,
                 static_cast<float>(v[4] * 16 + v[5]) / 255.0f, 1.0f};
}

using Line = std::vector<ColouredChar>;

// Splits at new lines and, with a width, wraps at spaces (a word longer than the width is cut).
std::vector<Line> Wrap(const std::vector<ColouredChar>& chars, std::optional<std::size_t> perLine) {
    // Starting with one line means empty text still measures one line high, and a final new line
    // adds an empty line below.
    std::vector<Line> lines(1);
    for (const ColouredChar& c : chars) {
        if (c.c == '\n') {
            lines.emplace_back();
            continue;
        }
        Line& line = lines.back();
        line.push_back(c);
        if (!perLine || line.size() <= *perLine) {
            continue;
        }
        // Break at the last space of the line, else before this character.
        std::size_t cut = line.size() - 1;
        // Index 0 is left out because breaking there would leave an empty line. With five
        // characters per line, "ab cdef" overflows at "e": the cut falls on the space, leaving
        // "ab", and "cde" starts the next line. "abcdef" has no space and splits into "abcde" and
        // "f".
        for (std::size_t i = line.size() - 1; i > 0; --i) {
            if (line[i].c == ' ') {
                cut = i;
                break;
            }
        }
        Line rest(line.begin() + static_cast<std::ptrdiff_t>(cut), line.end());
        line.resize(cut);
        if (!rest.empty() && rest.front().c == ' ') {
            rest.erase(rest.begin());
        }
        // This comes last because growing the list may move its elements, which would leave the
        // reference to the current line dangling.
        lines.push_back(std::move(rest));
    }
    return lines;
}

}  // namespace

std::vector<ColouredChar> ParseColourTags(std::string_view text, Color base) {
    std::vector<ColouredChar> out;
    // The base colour at the bottom is never popped, so back() is valid even when closing tags
    // outnumber opening ones. Surplus closing tags are still swallowed.
    std::vector<Color> stack{base};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            if (i + 2 < text.size() && text[i + 1] == '-' && text[i + 2] == ']') {
                if (stack.size() > 1) {
                    stack.pop_back();
                }
                i += 2;
                continue;
            }
            // An opening tag takes eight characters. "[ff0000]Hi[-]!" gives a red "Hi" and a "!"
            // in the base colour; a bracket that does not form a valid tag falls through and is
            // kept as text.
            if (i + 7 < text.size() && text[i + 7] == ']') {
                if (std::optional<Color> c = HexColour(text.substr(i + 1, 6))) {
                    // Tags change the colour but not the opacity. OnFill relies on this when it
                    // rescales every character by one factor.
                    c->a = base.a;
                    stack.push_back(*c);
                    i += 7;
                    continue;
                }
            }
        }
        out.push_back({text[i], stack.back()});
    }
    return out;
}

std::string StripColourTags(std::string_view text) {
    std::string out;
    // Using the same parser keeps the stripped text in step with what is shown; the colour passed
    // in is discarded.
    for (const ColouredChar& c : ParseColourTags(text, Color::white())) {
        out.push_back(c.c);
    }
    return out;
}

void Label::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
        processed_ = false;
        MarkAsChanged();
        Process();
    }
}

void Label::SetFontSize(int size) {
    // The layout divides by the character advance, so the size must stay above zero.
    size = std::max(size, 1);
    if (size != fontSize_) {
        fontSize_ = size;
        processed_ = false;
        MarkAsChanged();
        Process();
    }
}

void Label::SetOverflow(Overflow overflow) {
    if (overflow != overflowMethod) {
        overflowMethod = overflow;
        processed_ = false;
        MarkAsChanged();
        Process();
    }
}

Vector2 Label::printedSize() {
    Process();
    return printed_;
}

const std::vector<std::vector<ColouredChar>>& Label::lines() {
    Process();
    return lines_;
}

float Label::drawnFontSize() {
    Process();
    return drawnSize_;
}

void Label::Process() {
    if (processed_) {
        return;
    }
    processed_ = true;
    const std::vector<ColouredChar> chars = supportEncoding ? ParseColourTags(text_, color) : [&] {
        std::vector<ColouredChar> plain;
        for (char c : text_) {
            plain.push_back({c, color});
        }
        return plain;
    }();
    const auto layout = [&](float size, bool wrap) {
        std::optional<std::size_t> perLine;
        if (wrap) {
            // A character advances three quarters of the font size. At size 16 that is 12, so a
            // width of 100 holds 8 characters. The minimum of one keeps a very narrow box from
            // asking for empty lines.
            const float fit = std::floor(static_cast<float>(width_) / BitmapFont::Advance(size));
            perLine = static_cast<std::size_t>(std::max(fit, 1.0f));
        }
        return Wrap(chars, perLine);
    };
    const auto measure = [](const std::vector<Line>& lines, float size) {
        std::size_t widest = 0;
        for (const Line& l : lines) {
            widest = std::max(widest, l.size());
        }
        return Vector2{static_cast<float>(widest) * BitmapFont::Advance(size),
                       static_cast<float>(lines.size()) * BitmapFont::LineHeight(size)};
    };
    float size = static_cast<float>(fontSize_);
    switch (overflowMethod) {
        case Overflow::ResizeFreely: {
            lines_ = layout(size, false);
            printed_ = measure(lines_, size);
            // Rounded up so that a fractional text size still fits in the whole-number box.
            width_ = std::max(static_cast<int>(std::ceil(printed_.x)), minWidth());
            height_ = std::max(static_cast<int>(std::ceil(printed_.y)), minHeight());
            break;
        }
        case Overflow::ResizeHeight: {
            lines_ = layout(size, true);
            printed_ = measure(lines_, size);
            height_ = std::max(static_cast<int>(std::ceil(printed_.y)), minHeight());
            break;
        }
        case Overflow::ClampContent: {
            lines_ = layout(size, true);
            // Whole lines only: a height of 40 at size 16 keeps two. A box lower than one line
            // keeps none, and the printed size is then zero.
            const auto fits = static_cast<std::size_t>(
                std::max(0.0f, std::floor(static_cast<float>(height_) / BitmapFont::LineHeight(size))));
            if (lines_.size() > fits) {
                lines_.resize(fits);
            }
            printed_ = measure(lines_, size);
            break;
        }
        case Overflow::ShrinkContent: {
            // Smaller sizes until the text fits the box, down to one unit.
            for (;;) {
                // Wrapping is redone for each size because smaller characters fit more to a line.
                // "abcdefgh" in a box of 60 × 16 needs two lines from size 16 down to 11; at 10
                // all eight fit in exactly 60. The font size setting itself is left alone, and
                // only the drawn size shrinks.
                lines_ = layout(size, true);
                printed_ = measure(lines_, size);
                if ((printed_.x <= static_cast<float>(width_) && printed_.y <= static_cast<float>(height_)) ||
                    size <= 1.0f) {
                    break;
                }
                size -= 1.0f;
            }
            break;
        }
    }
    drawnSize_ = size;
}

void Label::OnFill(Geometry& geometry) {
    Process();
    const float unit = drawnSize_ / static_cast<float>(BitmapFont::kCellHeight);
    const Vector4 box = drawingDimensions();
    // Lines are centred in the box, the block centred vertically.
    const float blockTop = (box.y + box.w) * 0.5f +
                           static_cast<float>(lines_.size()) * BitmapFont::LineHeight(drawnSize_) * 0.5f;
    // Each character's alpha already contains the label's own, so that is divided out before the
    // final alpha is applied. With a label alpha of 0.5 and a final alpha of 0.25 the factor is
    // 0.5, and the characters end at 0.25. A label alpha of zero would divide by zero and draws
    // fully transparent instead.
    const float alphaScale = color.a > 0.0f ? finalAlpha() / color.a : 0.0f;
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        const Line& line = lines_[row];
        const float lineWidth = static_cast<float>(line.size()) * BitmapFont::Advance(drawnSize_);
        float x = (box.x + box.z) * 0.5f - lineWidth * 0.5f;
        const float top = blockTop - static_cast<float>(row) * BitmapFont::LineHeight(drawnSize_);
        for (const ColouredChar& c : line) {
            const BitmapFont::Glyph& glyph = BitmapFont::GlyphOf(c.c);
            Color col = c.color;
            col.a *= alphaScale;
            const Color32 c32 = Color32::FromColor(col);
            for (int gy = 0; gy < BitmapFont::kGlyphHeight; ++gy) {
                for (int gx = 0; gx < BitmapFont::kGlyphWidth; ++gx) {
                    // The shift brings the wanted column to the lowest bit: column 0 reads bit 4,
                    // column 4 reads bit 0.
                    if ((glyph[static_cast<std::size_t>(gy)] >> (BitmapFont::kGlyphWidth - 1 - gx) & 1) ==
                        0) {
                        continue;
                    }
                    const float px = x + static_cast<float>(gx) * unit;
                    // Rows run downwards while y grows upwards, so the quad's lower edge lies one
                    // more pixel below the top.
                    const float py = top - static_cast<float>(gy + 1) * unit;
                    AddQuad(geometry, {px, py, px + unit, py + unit}, {0, 0, 1, 1}, c32);
                }
            }
            // The advance is six font pixels for a glyph of five, which leaves a blank column
            // between characters.
            x += BitmapFont::Advance(drawnSize_);
        }
    }
}

void Label::ApplyScale(Vector3 s) {
    if (overflowMethod == Overflow::ShrinkContent) {
        width_ = static_cast<int>(static_cast<float>(width_) * s.y);
        height_ = static_cast<int>(static_cast<float>(height_) * s.y);
    }
    // The scale moves from the transform into the font size: size 20 with a scale of 1.5 becomes
    // 30, and a local scale of 1.5 becomes 1. Fractions are cut off. No component of the scale may
    // be zero, since the transform is divided by each.
    fontSize_ = static_cast<int>(static_cast<float>(fontSize_) * s.y);
    const Vector3 own = transform().localScale();
    transform().SetLocalScale({own.x / s.x, own.y / s.y, own.z / s.z});
    processed_ = false;
    MarkAsChanged();
}

void Label::SetFixedFontScale(Label& label, float fixedScale) {
    // Cleared first so that a later OnInit does not scale the font a second time.
    label.mDoScaleFontSize = false;
    label.ApplyScale({fixedScale, fixedScale, fixedScale});
}

void Label::OnInit() {
    if (!mDoScaleFontSize) {
        return;
    }
    // Only a label under a UI root has a shown size to bake; one outside any root waits until
    // it is enabled under one.
    Vector3 s = Vector3::one();
    const GameObject* o = &gameObject();
    // Multiplies the scales from the label up to the root, leaving out the root's own. A label at
    // 1.5 under a parent at 2 gives 3: size 10 becomes 30 and the label's local scale 0.5, which
    // the parent's 2 brings back to 1.
    for (; o != nullptr && o->GetComponent<UiRoot>() == nullptr; o = o->parent()) {
        s = Vector3::Scale(s, o->transform().localScale());
    }
    if (o == nullptr) {
        return;
    }
    mDoScaleFontSize = false;
    ApplyScale(s);
}

}  // namespace Platform::Ui
