/*
 * Gives each object a process-unique id and a shared life record whose pointer tells handles
 * whether it still exists.
 */
#include "platform/scene/object.h"

#include <atomic>
#include <typeinfo>

#include "platform/core/type_name.h"

namespace Platform {

namespace {
std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

Object::Object(std::string name)
    : name_(std::move(name)), id_(NextId()), life_(std::make_shared<ObjectLife>()) {
    life_->object = this;
}

// Delegating gives the copy its own life record, so handles to the source do not follow it.
Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() {
    life_->object = nullptr;
}

std::string Object::ToString() const {
    return name_ + " (" + TypeName(typeid(*this)) + ")";
}

}  // namespace Platform
