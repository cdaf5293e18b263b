#pragma once
// The camera's post-processing layer: only its switch (the component's enabled flag) exists, since
// no effect is drawn.

#include "platform/scene/component.h"

namespace Platform {

class PostProcessLayer : public Component {};

}  // namespace Platform
