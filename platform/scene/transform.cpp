/*
 * Stores only the local pose and works out the world pose on each call by recursing through the
 * parents, so nothing needs invalidating when an ancestor moves, but the cost grows with depth.
 * World setters convert their argument into the parent's space and store the result locally. The
 * hierarchy itself belongs to the owning GameObject, to which the parent, child and sibling
 * methods forward.
 */
#include "platform/scene/transform.h"

#include <stdexcept>

#include "platform/scene/game_object.h"

namespace Platform {

const std::string& Transform::name() const {
    return owner_->name();
}

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p != nullptr ? &p->transform() : nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent() != nullptr) {
        t = t->parent();
    }
    return *t;
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p != nullptr ? p->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p != nullptr ? p->rotation() * localRotation_ : localRotation_;
}

// Multiplies axis by axis and ignores rotation: a parent scale of (2, 1, 1) and a local scale of
// (3, 1, 1) give (6, 1, 1).
Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p != nullptr ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vector3 p) {
    const Transform* par = parent();
    localPosition_ = par != nullptr ? par->InverseTransformPoint(p) : p;
}

void Transform::SetRotation(Quaternion q) {
    const Transform* par = parent();
    // Goes through SetLocalRotation so that the product is normalised again and rounding errors
    // don't build up.
    SetLocalRotation(par != nullptr ? Quaternion::Inverse(par->rotation()) * q : q);
}

// Scale, then rotate, then move. With position (1, 0, 0), no rotation and scale 2, the local point
// (3, 0, 0) becomes 1 + 2 * 3 = 7 on x.
Vector3 Transform::TransformPoint(Vector3 local) const {
    return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order: 7 on x gives (7 - 1) / 2 = 3 again. An axis with zero
// scale can't be inverted and yields 0 instead of infinity or NaN.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 unrotated = Quaternion::Inverse(rotation()) * (world - position());
    const Vector3 s = lossyScale();
    auto divide = [](float v, float by) { return by != 0.0f ? v / by : 0.0f; };
    return {divide(unrotated.x, s.x), divide(unrotated.y, s.y), divide(unrotated.z, s.z)};
}

void Transform::Translate(Vector3 delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulers, Space space) {
    const Quaternion q = Quaternion::Euler(eulers);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        const Quaternion world = rotation();
        // The bracket expresses q in the object's own axes; multiplied out, the result is q *
        // world, a turn about the world axes.
        SetRotation(world * (Quaternion::Inverse(world) * q * world));
    }
}

// The position orbits the point and the rotation turns by the same q, so the object keeps the same
// side towards the point.
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    const Vector3 direction = target - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation is left
    // unchanged.
    if (direction.sqrMagnitude() > 1e-12f) {
        SetRotation(Quaternion::LookRotation(direction, worldUp));
    }
}

int Transform::childCount() const {
    return static_cast<int>(owner_->childCount());
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        throw std::out_of_range("Transform child out of bounds");
    }
    return owner_->child(static_cast<std::size_t>(index)).transform();
}

int Transform::GetSiblingIndex() const {
    return owner_->SiblingIndex();
}
void Transform::SetSiblingIndex(int index) {
    owner_->SetSiblingIndex(index);
}
void Transform::SetAsLastSibling() {
    owner_->SetSiblingIndex(-1);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    owner_->SetParent(parent != nullptr ? &parent->gameObject() : nullptr, worldPositionStays);
}

// The walk starts at this transform, so a transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t != nullptr; t = t->parent()) {
        if (t == &other) {
            return true;
        }
    }
    return false;
}

// One body serves both Find overloads. Each step takes the first child with a matching name and
// never backtracks: if two children are named "a" and only the second has a "b", "a/b" gives
// nullptr. An empty path returns the starting transform, and a trailing slash is ignored.
template <class Self>
Self* Transform::FindFrom(Self& self, std::string_view path) {
    Self* current = &self;
    while (current != nullptr && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        Self* next = nullptr;
        for (int i = 0; i < current->childCount(); ++i) {
            if (current->GetChild(i).name() == part) {
                next = &current->GetChild(i);
                break;
            }
        }
        current = next;
    }
    return current;
}

Transform* Transform::Find(std::string_view path) {
    return FindFrom(*this, path);
}

const Transform* Transform::Find(std::string_view path) const {
    return FindFrom(*this, path);
}

}  // namespace Platform
