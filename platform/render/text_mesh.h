#pragma once
// A text drawn in the world, as far as the game sets it: the text (rich text with colour tags is
// kept as given), its size and its colour, whose alpha fades it.

#include <string>

#include "platform/math/geometry.h"
#include "platform/scene/component.h"

namespace Platform {

class TextMesh : public Component {
  public:
    std::string text;
    float characterSize = 1.0f;
    Color color = Color::white();
};

}  // namespace Platform
