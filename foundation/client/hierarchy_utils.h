#pragma once
// Utils: helpers over the scene hierarchy (parenting clones, depth-first searches, destroying and
// relayering subtrees, texture warm-up), the wait for settled frame times, and the frame-rate
// settings. Depth first always means a node before its children, children in order. Missing
// arguments make each helper do nothing or return nullptr.

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/core/engine.h"

namespace Utils {

// Makes obj a child of parent sitting exactly on the parent's origin.
void ParentTo(Platform::GameObject* obj, Platform::Transform* parent);
Platform::GameObject* InstatiateAndParentGO(const Platform::GameObject* obj, Platform::Transform* parent,
                                            bool activate);
template <class T>
T* InstatiateAndParent(const T* obj, Platform::Transform* parent, bool activate) {
    if (obj == nullptr) {
        return nullptr;
    }
    Platform::Engine& engine = obj->engine();
    T& clone = engine.Instantiate(*obj);
    ParentTo(&clone.gameObject(), parent);
    clone.gameObject().SetActive(activate);
    return &clone;
}

Platform::Transform* FindChildRecursively(Platform::Transform* root, std::string_view name);

// Descendants only, depth first; parent itself is not examined.
template <class T>
void CollectComponentsInChildren(Platform::Transform* parent, std::vector<T*>& componentsList) {
    if (parent == nullptr) {
        return;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        Platform::GameObject& child = parent->GetChild(i).gameObject();
        if (T* c = child.GetComponent<T>()) {
            componentsList.push_back(c);
        }
        CollectComponentsInChildren(&child.transform(), componentsList);
    }
}
template <class T>
std::vector<T*> GetComponentsInChildren(Platform::Transform* parent) {
    std::vector<T*> list;
    CollectComponentsInChildren(parent, list);
    return list;
}
// parent's own component first, else the first among its descendants.
template <class T>
T* GetComponentInChildren(Platform::Transform* parent) {
    if (parent == nullptr) {
        return nullptr;
    }
    if (T* own = parent->gameObject().GetComponent<T>()) {
        return own;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        if (T* found = GetComponentInChildren<T>(&parent->GetChild(i))) {
            return found;
        }
    }
    return nullptr;
}

// Destroys every direct child at once, so the child count is zero on return.
void DestroyChildren(Platform::Transform* transform);
void SetLayerRecursively(Platform::GameObject* o, int layer);
// Asks each main texture of the subtree's renderers for its width, so it loads now.
void PrewarmObject(Platform::GameObject* obj);

// Shows a unit model's visual upgrades: removes the model's accessories (the component type
// Accessories, with RemoveAllAccessories() and EquipAccessory(int)), then equips the visualBonus of
// each of the account's upgrades, in order, whose target type matches. findUpgrade(id) gives the
// upgrade record and throws the table's error for an unknown id.
template <class Accessories, class Account, class TargetType, class FindUpgrade, class Unit = void>
void UpdateUnitsVisualUpgrades(const Account* account, Platform::GameObject* model, TargetType targetType,
                               FindUpgrade&& findUpgrade, const Unit* /*unit*/ = nullptr) {
    if (model == nullptr) {
        return;
    }
    Accessories* accessories = model->GetComponent<Accessories>();
    if (accessories == nullptr) {
        return;
    }
    accessories->RemoveAllAccessories();
    if (account == nullptr) {
        return;
    }
    const auto& upgrades = account->upgrades;
    auto equip = [&](const auto& list) {
        for (int id : list) {
            const auto& upgrade = findUpgrade(id);
            if (upgrade.targetType == targetType && upgrade.visualBonus != -1) {
                accessories->EquipAccessory(upgrade.visualBonus);
            }
        }
    };
    if constexpr (requires { upgrades.has_value(); }) {
        if (upgrades.has_value()) {
            equip(*upgrades);
        }
    } else if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(upgrades)>>) {
        if (upgrades != nullptr) {
            equip(*upgrades);
        }
    } else {
        equip(upgrades);
    }
}

// Moves a scroll view so that child comes into view. ScrollView offers transform(),
// canMoveHorizontally(), canMoveVertically() and MoveRelative(Vector3).
template <class ScrollView>
void ScrollToChild(ScrollView* scrollView, Platform::Transform* child) {
    if (scrollView == nullptr || child == nullptr || !child->IsChildOf(scrollView->transform())) {
        return;
    }
    const Platform::Vector3 own = scrollView->transform().localPosition();
    const Platform::Vector3 offset(scrollView->canMoveHorizontally() ? -own.x : 0.0f,
                                   scrollView->canMoveVertically() ? -own.y : 0.0f, 0.0f);
    scrollView->MoveRelative(offset - child->localPosition());
}

// Starts WaitWhileGlitches(callback) on host.
void RunWhenNoGlitches(Platform::Component& host, std::function<void()> callback);
// Waits a frame, then until a frame took at most 0.05 s of real time or the slow frames added up to
// more than 1 s, then calls back once.
Platform::Routine WaitWhileGlitches(std::function<void()> callback);
// Anti-aliasing and vertical sync off, 60 frames a second.
void UpdateTargetFPS();
// Movies are not played on this platform: both wait one frame and call back.
Platform::Routine PlayIntroMovie(std::function<void()> callback);
Platform::Routine PlayMovieStreamed(const Platform::Component* camera, std::function<void()> callback);

}  // namespace Utils
