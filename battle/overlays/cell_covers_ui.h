#pragma once
// The cover icons on a cover marker: a pool of CellCoverUI icons, made from one template per cover
// type, reused by type and placed at absolute world positions (the cells that give the cover).

#include <vector>

#include "foundation/gamedata/battle/battle_types.h"
#include "platform/math/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

class CellCoverUI : public Platform::Component {
  public:
    BrasskeepServer::CoverType coverType = BrasskeepServer::CoverType::None;

    BrasskeepServer::CoverType GetCoverType() const { return coverType; }
    void SetCoverType(BrasskeepServer::CoverType value) { coverType = value; }
    // An instance of the template's object at the parent's origin, unrotated, with its cover type.
    static CellCoverUI* Clone(const CellCoverUI& coverTemplate, Platform::GameObject& parent);
};

class CellCoversUI : public Platform::Component {
  public:
    // The icons' parent; this component's object when unset.
    Platform::ObjectRef<Platform::GameObject> coversRoot;
    std::vector<Platform::ObjectRef<CellCoverUI>> coverTemplates;

    // Makes one icon of each template, all hidden.
    void Awake() override;
    // A free icon of the type (a new one when every icon of it is in use), shown at the position.
    void ShowCover(BrasskeepServer::CoverType coverType, Platform::Vector3 position);
    void HideCovers();
    // Every icon made so far, in the order made.
    const std::vector<Platform::ObjectRef<CellCoverUI>>& Pool() const { return _coversPool; }

  private:
    CellCoverUI* GetCoverOfType(BrasskeepServer::CoverType coverType);
    const CellCoverUI* GetTemplateOfType(BrasskeepServer::CoverType coverType) const;
    CellCoverUI* CreateCover(const CellCoverUI* coverTemplate);

    std::vector<Platform::ObjectRef<CellCoverUI>> _coversPool;
};

// The cover type's name in log lines.
const char* CoverTypeName(BrasskeepServer::CoverType type);

}  // namespace BrasskeepClient
