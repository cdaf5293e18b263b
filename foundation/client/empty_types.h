#pragma once
// Types that carry no behaviour here: the two editor marks only change how a field is shown in the
// scene editor, which this platform does not have; the others have no members.

#include "platform/scene/component.h"

struct ReadonlyAttribute {};
struct EnumFlagsAttribute {};

class IngameHints {};

class TexturesSettingsCollector : public Platform::Component {};

namespace BrasskeepCommon {
class UnitActionsModel {};
}  // namespace BrasskeepCommon
