#pragma once

#include <string>
#include <typeinfo>

namespace Platform {

// Demangled full name of a type, e.g. "Platform::Camera".
std::string TypeName(const std::type_info& type);

template <class T>
std::string TypeName() {
    return TypeName(typeid(T));
}

}  // namespace Platform
