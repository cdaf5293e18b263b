/*
 * Keeps colliders and bodies in two lists sorted by instance id and turns their movement into
 * trigger calls. A step integrates the bodies, snapshots the live colliders with their world
 * shapes, tests the pairs and compares the touching set with that of the step before. The
 * differences become reports, and receivers are called only after the whole list is built.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <map>

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace Platform {

namespace {

// Keeps the list sorted by id, so walking it visits lower ids first. An id already present is left
// alone, which makes a second add harmless.
template <class T>
void Insert(std::vector<std::pair<std::uint64_t, T*>>& list, T& item) {
    const std::uint64_t id = item.GetInstanceID();
    auto it = std::lower_bound(list.begin(), list.end(), id,
                               [](const auto& e, std::uint64_t v) { return e.first < v; });
    if (it == list.end() || it->first != id) {
        list.insert(it, {id, &item});
    }
}

// An id that isn't in the list changes nothing, so Remove can try both lists without knowing the
// component's type.
template <class T>
void Erase(std::vector<std::pair<std::uint64_t, T*>>& list, std::uint64_t id) {
    auto it = std::lower_bound(list.begin(), list.end(), id,
                               [](const auto& e, std::uint64_t v) { return e.first < v; });
    if (it != list.end() && it->first == id) {
        list.erase(it);
    }
}

// One collider as it stands after the bodies have moved. The shape is computed once per step
// rather than once per pair, and body is null when no rigid body carries the collider.
struct Candidate {
    Collider* collider;
    const Rigidbody* body;
    WorldShape shape;
};

bool MayTouch(const Candidate& x, const Candidate& y) {
    if (!x.collider->isTrigger && !y.collider->isTrigger) {
        return false;
    }
    if ((x.body == nullptr && y.body == nullptr) || x.body == y.body) {
        return false;  // nothing moves them, or they move as one
    }
    // Cheap sphere test before the exact one, on squares to save a root: radii 1 and 2 give a
    // reach of 3, so centres 4 apart fail, 16 against 9.
    const float reach = x.shape.BoundingRadius() + y.shape.BoundingRadius();
    return (x.shape.BoundingCenter() - y.shape.BoundingCenter()).sqrMagnitude() <= reach * reach &&
           Shapes::Overlap(x.shape, y.shape);
}

// Holds references instead of raw pointers, since an earlier call in the same step may destroy
// either end.
struct Report {
    ObjectRef<Component> receiver;
    ObjectRef<Collider> other;
    bool enter;
};

void Tell(std::vector<Report>& reports, Collider& at, Collider& other, bool enter) {
    for (Component* c : at.gameObject().GetComponents<Component>()) {
        if (dynamic_cast<TriggerReceiver*>(c) != nullptr) {
            reports.push_back({ObjectRef<Component>(c), ObjectRef<Collider>(&other), enter});
        }
    }
}

}  // namespace

void PhysicsWorld::Add(Component& c) {
    if (auto* collider = ComponentAs<Collider>(c)) {
        Insert(colliders_, *collider);
    } else if (auto* body = ComponentAs<Rigidbody>(c)) {
        Insert(bodies_, *body);
    }
}

void PhysicsWorld::Remove(Component& c) {
    Erase(colliders_, c.GetInstanceID());
    Erase(bodies_, c.GetInstanceID());
}

std::vector<Collider*> PhysicsWorld::Colliders() const {
    std::vector<Collider*> live;
    for (const auto& [id, c] : colliders_) {
        if (c->isActiveAndEnabled()) {
            live.push_back(c);
        }
    }
    return live;
}

void PhysicsWorld::Step(float dt) {
    // Walks a copy, so a change to bodies_ during the loop can't invalidate the iteration.
    for (const auto& [id, body] : std::vector(bodies_)) {
        if (body->isActiveAndEnabled()) {
            body->Integrate(dt, gravity);
        }
    }
    if (bodies_.empty() && touching_.empty()) {
        return;  // no pair can touch, none is left to end
    }
    std::vector<Candidate> candidates;
    for (Collider* c : Colliders()) {
        candidates.push_back({c, c->gameObject().GetComponentInParent<Rigidbody>(), c->Shape()});
    }
    std::set<Pair> now;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            if (MayTouch(candidates[i], candidates[j])) {
                // Candidates come in ascending id, so the lower id is first in the pair, whichever
                // of the two is the trigger. The same two colliders thus give the same key at each
                // step, which the comparison with touching_ relies on.
                now.insert(
                    {candidates[i].collider->GetInstanceID(), candidates[j].collider->GetInstanceID()});
            }
        }
    }
    // Built from all registered colliders, not just the live ones: a switched-off collider is
    // still found and gets its exit, while a removed one isn't found and its pair is dropped.
    std::map<std::uint64_t, Collider*> byId(colliders_.begin(), colliders_.end());
    std::vector<Report> reports;
    auto report = [&](const Pair& p, bool enter) {
        auto x = byId.find(p.first);
        auto y = byId.find(p.second);
        if (x != byId.end() && y != byId.end()) {
            Tell(reports, *x->second, *y->second, enter);
            Tell(reports, *y->second, *x->second, enter);
        }
    };
    for (const Pair& p : touching_) {
        if (!now.contains(p)) {
            report(p, false);
        }
    }
    for (const Pair& p : now) {
        if (!touching_.contains(p)) {
            report(p, true);
        }
    }
    touching_ = std::move(now);
    // A receiver may destroy or switch off anything, so each call checks both ends afresh.
    for (const Report& r : reports) {
        Component* receiver = r.receiver.Get();
        Collider* other = r.other.Get();
        if (receiver == nullptr || other == nullptr) {
            continue;
        }
        // Never null here, because Tell records only components that pass this same cast.
        auto* listener = dynamic_cast<TriggerReceiver*>(receiver);
        if (r.enter) {
            listener->OnTriggerEnter(*other);
        } else {
            listener->OnTriggerExit(*other);
        }
    }
}

}  // namespace Platform
