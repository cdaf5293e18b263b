#pragma once
// The program's own widgets as component types of scene files (screens and templates).

namespace Platform {
class ComponentTypes;
}  // namespace Platform

namespace BrasskeepClient {

void RegisterWidgetTypes(Platform::ComponentTypes& types);

}  // namespace BrasskeepClient
