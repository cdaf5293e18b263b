#pragma once
// The widget toolkits' component types and their fields for scene files.

namespace Platform {

class ComponentTypes;

void RegisterWidgetToolkitTypes(ComponentTypes& types);

}  // namespace Platform
