#pragma once
// Photographs of the UI: both toolkits drawn into a picture of the screen's size, so a screen can
// be looked at and its layout checked pixel by pixel. Widgets draw the quads they fill (a sprite
// its rectangle in its colour, a label the pixels of the built-in font) as flat rectangles, in
// order of panel depth, widget depth and place in the tree, clipped by the clipping panels above
// them and faded by their alpha; a root whose UI camera is switched off draws nothing. The second
// UI system's canvases follow, by sorting order: images, buttons, sliders and fields as their
// rectangles, texts and field texts in the built-in font.

#include <string_view>

#include "platform/math/vector.h"
#include "platform/render/image.h"

namespace Platform {
class Engine;
}  // namespace Platform

namespace Platform::Ui {

Image Photograph(Engine& engine, Rgba background = {0, 0, 0, 255});

// Draws text in the built-in font centred on a point of the picture (pixels from the top left).
void DrawText(Image& image, std::string_view text, Vector2 centre, float fontSize, Color colour);

}  // namespace Platform::Ui
