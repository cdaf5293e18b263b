/*
 * Shows cover icons from a pool in which an icon's own active flag is the only record of whether
 * it is in use. ShowCover takes a hidden icon of the wanted type, or clones that type's template
 * into the pool, then activates and places it. HideCovers frees the icons for the next round, so
 * the pool grows to the largest number shown at once per type and does not shrink.
 */
#include "battle/overlays/cell_covers_ui.h"

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

using BrasskeepServer::CoverType;

const char* CoverTypeName(CoverType type) {
    switch (type) {
        case CoverType::None:
            return "None";
        case CoverType::Low:
            return "Low";
        case CoverType::High:
            return "High";
        case CoverType::Full:
            return "Full";
    }
    return "Unknown";
}

// Null when the instance has no CellCoverUI component. The type is copied explicitly because the
// pool is searched by it.
CellCoverUI* CellCoverUI::Clone(const CellCoverUI& coverTemplate, Platform::GameObject& parent) {
    Platform::GameObject& made = Platform::Engine::Current().Instantiate(
        coverTemplate.gameObject(), Platform::Vector3{}, Platform::Quaternion{}, &parent.transform());
    made.transform().SetLocalPosition({});
    made.transform().SetLocalRotation({});
    CellCoverUI* icon = made.GetComponent<CellCoverUI>();
    if (icon != nullptr) {
        icon->SetCoverType(coverTemplate.GetCoverType());
    }
    return icon;
}

// The root is settled first because CreateCover parents the icons to it. The closing HideCovers
// marks the new icons as free.
void CellCoversUI::Awake() {
    if (!coversRoot) {
        coversRoot = &gameObject();
    }
    for (const Platform::ObjectRef<CellCoverUI>& coverTemplate : coverTemplates) {
        CreateCover(coverTemplate.Get());
    }
    HideCovers();
}

void CellCoversUI::ShowCover(CoverType coverType, Platform::Vector3 position) {
    if (CellCoverUI* icon = GetCoverOfType(coverType)) {
        // Activation also claims the icon: left hidden, it would be returned again for the next
        // cover of that type.
        icon->gameObject().SetActive(true);
        icon->transform().SetPosition(position);
    }
}

void CellCoversUI::HideCovers() {
    for (const Platform::ObjectRef<CellCoverUI>& icon : _coversPool) {
        if (icon) {
            icon->gameObject().SetActive(false);
        }
    }
}

CellCoverUI* CellCoversUI::GetCoverOfType(CoverType coverType) {
    for (const Platform::ObjectRef<CellCoverUI>& icon : _coversPool) {
        if (icon && icon->GetCoverType() == coverType && !icon->gameObject().activeSelf()) {
            return icon.Get();
        }
    }
    // With Low shown once and its only icon active, a second Low ends up here and gets a new icon.
    // A type without a template logs twice, here and in CreateCover, and yields null.
    return CreateCover(GetTemplateOfType(coverType));
}

const CellCoverUI* CellCoversUI::GetTemplateOfType(CoverType coverType) const {
    for (const Platform::ObjectRef<CellCoverUI>& coverTemplate : coverTemplates) {
        if (coverTemplate && coverTemplate->GetCoverType() == coverType) {
            return coverTemplate.Get();
        }
    }
    BrasskeepServer::Log::Error(std::string("CellCoversUI: prefab ") + CoverTypeName(coverType) +
                                " not found!");
    return nullptr;
}

CellCoverUI* CellCoversUI::CreateCover(const CellCoverUI* coverTemplate) {
    if (coverTemplate == nullptr) {
        BrasskeepServer::Log::Error("CellCoversUI: prefab is null!");
        return nullptr;
    }
    Platform::GameObject* root = coversRoot ? coversRoot.Get() : &gameObject();
    CellCoverUI* icon = CellCoverUI::Clone(*coverTemplate, *root);
    if (icon != nullptr) {
        _coversPool.emplace_back(icon);
    }
    return icon;
}

}  // namespace BrasskeepClient
