/*
 * Keeps a scene object in step with one rules unit. SetUnit subscribes to it and takes over its
 * fields, health, cell and facing; from then on its callbacks feed the Health and UnitAnimation
 * components, while calls from the battle side pass through to it. Before binding and after Unbind
 * unit_ is null, so the methods that use it check it first. Turning is spread over time: Rotate
 * sets it up and Update carries it out frame by frame. CreateUnitView builds a fresh view and
 * leaves the binding to a later SetUnit.
 */
#include "presentation/units/unit.h"

#include <cmath>

#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/units_db.h"
#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/ui/localization_table.h"
#include "presentation/animation/weapon.h"
#include "presentation/level/level_scene_components.h"
#include "presentation/units/health.h"
#include "presentation/units/unit_animation.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;

namespace {

// Degrees around the vertical axis, matching the atan2(x, z) in Rotate: a target at +x gives 90
// there, the yaw of Right here.
float YawOf(IUnit::Direction direction) {
    switch (direction) {
        case IUnit::Direction::Up:
            return 0.0f;
        case IUnit::Direction::Down:
            return 180.0f;
        case IUnit::Direction::Right:
            return 90.0f;
        case IUnit::Direction::Left:
            return 270.0f;
    }
    return 0.0f;
}

WeaponManager* SceneWeapons(const Platform::Engine& engine) {
    return engine.FindObjectOfType<WeaponManager>();
}

}  // namespace

CellMap* SceneMap(const Platform::Engine& engine) {
    if (GameLogic::IsExists() && GameLogic::Instance()->Map() != nullptr) {
        return GameLogic::Instance()->Map();
    }
    return engine.FindObjectOfType<CellMap>();
}

Unit::Unit() {
    AnswerMessage(FORCE_DEATH_ANIM, &Unit::ForceDeathAnim);
}

// A copy takes the scene fields but starts unbound, without a cell or weapon: it has not
// subscribed to the other view's rules unit, so unit_ must stay null until SetUnit.
Unit::Unit(const Unit& other)
    : Platform::Component(other),
      IUnit(other),
      ServerUnit::IUnitEventsListener(other),
      questObjectId(other.questObjectId),
      team(other.team),
      autoTakeDamage(other.autoTakeDamage),
      dontDestroyModelAfterDeath(other.dontDestroyModelAfterDeath) {
    AnswerMessage(FORCE_DEATH_ANIM, &Unit::ForceDeathAnim);
}

Unit::~Unit() {
    Unbind();
}

void Unit::OnDestroy() {
    Unbind();
}

// Clearing unit_ makes a second call do nothing, which matters because OnDestroy and the
// destructor both come here. A rules unit left subscribed would go on calling a view that is gone.
void Unit::Unbind() {
    if (unit_ != nullptr) {
        unit_->Unsubscribe(this);
        unit_ = nullptr;
    }
}

void Unit::SetUnit(ServerUnit* unit) {
    Unbind();
    unit_ = unit;
    if (unit_ == nullptr) {
        return;
    }
    unit_->Subscribe(this);
    // unit_ has to be set by now: RefreshHealth, Place (through GetSize) and
    // RotateByCurrentDirection read it.
    team = unit_->team;
    questObjectId = unit_->questObjectId;
    RefreshHealth();
    if (BrasskeepServer::CellData* cell = unit_->GetCell()) {
        CellMap* map = SceneMap(engine());
        cell_ = map != nullptr ? map->GetCell(cell->i, cell->j) : nullptr;
        Place();
    }
    RotateByCurrentDirection();
    // A binding starts again at slot 1, the slot CanReloadMainWeapon asks about, and takes that
    // slot's weapon in hand.
    currentWeaponSlot_ = 1;
    if (IsUsingWeapon()) {
        UseWeapon(GetCardFromEquipment(currentWeaponSlot_).get());
    }
}

void Unit::RefreshHealth() {
    if (Health* health = GetComponent<Health>(); health != nullptr && unit_ != nullptr) {
        health->SetHealth(unit_->maxHealth, unit_->health);
    }
}

void Unit::SetCell(Cell* cell) {
    // Set before the rules unit hears of it: if that calls back into OnSetCell, the cell already
    // matches and the callback returns early, leaving the placing to the Place call below.
    cell_ = cell;
    if (unit_ != nullptr) {
        unit_->SetCell(cell != nullptr ? cell->data() : nullptr);
    }
    Place();
}

void Unit::Place() {
    Cell* cell = cell_.Get();
    if (cell == nullptr) {
        return;
    }
    CellMap* map = SceneMap(engine());
    transform().SetPosition(map != nullptr ? map->CalculateUnitPosition(GetSize(), *cell) : cell->position);
}

void Unit::OnSetCell() {
    // The rules moved the unit (a replayed move, a push, a sync): the view's cell follows. Its
    // position follows at once unless a logic is walking it there.
    BrasskeepServer::CellData* data = unit_ != nullptr ? unit_->GetCell() : nullptr;
    if (data == nullptr) {
        cell_ = nullptr;
        return;
    }
    CellMap* map = SceneMap(engine());
    Cell* cell = map != nullptr ? map->GetCell(data->i, data->j) : nullptr;
    if (cell == cell_.Get()) {
        return;
    }
    cell_ = cell;
    if (currentLogic_ == nullptr) {
        Place();
    }
}

void Unit::PrepareForTurn() {
    if (unit_ != nullptr) {
        unit_->PrepareForTurn();
    }
}

// True once a dead unit's animation no longer reports IsDeath; with no UnitAnimation there is
// nothing to wait for, so being dead is enough.
bool Unit::IsAfterDeath() const {
    if (!IsDead()) {
        return false;
    }
    const auto* animation = gameObject().GetComponentInChildren<UnitAnimation>();
    return animation == nullptr || !animation->IsDeath();
}

bool Unit::IsEnemy() const {
    return GameLogic::IsExists() && !GameLogic::Instance()->IsOurTeam(team);
}

void Unit::CardUsed(int cardIndex, std::uint8_t action, int actionPoints) {
    if (unit_ != nullptr) {
        unit_->CardUsed(cardIndex, action, actionPoints);
    }
}

void Unit::RemoveStatus(int statusId) {
    if (unit_ != nullptr) {
        unit_->RemoveStatus(statusId);
    }
}

// Turns the rules unit alone; the model keeps its yaw until RotateByCurrentDirection or Rotate is
// called.
void Unit::SetDirection(Direction direction) {
    if (unit_ != nullptr) {
        unit_->SetDirection(direction);
    }
}

void Unit::RotateByCurrentDirection() {
    // Stops a turn in progress, or the next Update would overwrite this yaw with its own.
    rotating_ = false;
    transform().SetRotation(Platform::Quaternion::Euler(0.0f, YawOf(GetDirection()), 0.0f));
}

void Unit::Rotate(const Platform::Transform* target, bool withAnim, bool force) {
    if (target == nullptr) {
        return;
    }
    const Platform::Vector3 to = target->position() - transform().position();
    // A target straight above, below or at the unit gives no heading; atan2(0, 0) would yield 0
    // and swing the unit round to Up.
    if (std::abs(to.x) < 1e-6f && std::abs(to.z) < 1e-6f) {
        return;
    }
    const float yaw = std::atan2(to.x, to.z) * Platform::Mathf::Rad2Deg;
    const float from = transform().eulerAngles().y;
    // The shorter way round: from 350 to a yaw of 10 is 20 degrees, not 340.
    const float delta = std::abs(Platform::Mathf::DeltaAngle(from, yaw));
    // Turns under one degree snap into place, unless force asks for a timed one, during which
    // IsRotate is true.
    if (!withAnim || (delta < 1.0f && !force)) {
        rotating_ = false;
        transform().SetRotation(Platform::Quaternion::Euler(0.0f, yaw, 0.0f));
        return;
    }
    const auto* animation = gameObject().GetComponentInChildren<UnitAnimation>();
    const float full =
        animation != nullptr ? animation->fullRotateTime : IUnitAnimation::DEFAULT_FULL_ROTATE_TIME;
    const float quarter = animation != nullptr ? animation->rotateTime : IUnitAnimation::DEFAULT_ROTATE_TIME;
    rotating_ = true;
    rotateFrom_ = from;
    rotateTo_ = yaw;
    rotateElapsed_ = 0.0f;
    // The time has two steps and is not in proportion to the angle: 20 and 90 degrees both take
    // quarter, 120 takes full.
    rotateTime_ = delta > 90.0f ? full : quarter;
}

void Unit::Update() {
    if (!rotating_) {
        return;
    }
    rotateElapsed_ += engine().time().deltaTime();
    // A time of zero ends the turn at once instead of dividing by it. The cap at 1 stops the last
    // frame from overshooting: 0.6 s elapsed of 0.5 s gives 1, so the yaw lands on rotateTo_ and
    // the turn ends.
    const float t = rotateTime_ > 0.0f ? std::min(rotateElapsed_ / rotateTime_, 1.0f) : 1.0f;
    transform().SetRotation(
        Platform::Quaternion::Euler(0.0f, Platform::Mathf::LerpAngle(rotateFrom_, rotateTo_, t), 0.0f));
    rotating_ = t < 1.0f;
}

IHealth* Unit::GetHealth() {
    return GetComponent<Health>();
}

IUnitAnimation* Unit::GetAnimation() {
    return gameObject().GetComponentInChildren<UnitAnimation>();
}

IUnit::CardRecord Unit::GetCardFromHand(int index) const {
    if (unit_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= unit_->GetDeck().size()) {
        return nullptr;
    }
    return unit_->GetDeck()[static_cast<std::size_t>(index)];
}

IUnit::CardRecord Unit::GetCardFromEquipment(int slot) const {
    if (unit_ == nullptr || slot < 0 || slot >= ServerUnit::EQUIPMENT_SIZE) {
        return nullptr;
    }
    return unit_->GetEquipment()[static_cast<std::size_t>(slot)].card;
}

const std::array<IUnit::ServerUnit::EquipmentSlot, IUnit::ServerUnit::EQUIPMENT_SIZE>* Unit::GetEquipment()
    const {
    return unit_ != nullptr ? &unit_->GetEquipment() : nullptr;
}

void Unit::SetCurrentWeaponSlot(int slotIndex) {
    if (slotIndex >= 0 && slotIndex < ServerUnit::EQUIPMENT_SIZE) {
        currentWeaponSlot_ = slotIndex;
    }
}

bool Unit::CanUseEquipment(int slotIndex) const {
    return unit_ != nullptr && unit_->CanUseEquipment(slotIndex);
}

bool Unit::CanReload(int equipSlotId) const {
    return unit_ != nullptr && unit_->CanReload(equipSlotId);
}

void Unit::Equip(CardRecord card, int equipSlotId) {
    if (unit_ == nullptr) {
        return;
    }
    // Read before the move, since card may be empty afterwards. The weapon in hand changes just
    // when the new card went into the current slot.
    const BrasskeepServer::GameData::CardData* shown = card.get();
    unit_->Equip(std::move(card), equipSlotId);
    if (equipSlotId == currentWeaponSlot_ && IsUsingWeapon()) {
        UseWeapon(shown);
    }
}

void Unit::Reload(int equipSlotId) {
    if (unit_ != nullptr) {
        unit_->Reload(equipSlotId);
        ShowPopup("unit_popup_reload");
    }
}

void Unit::ShowPopup(const std::string& key) {
    lastPopup_ = Platform::LocalizationTable::Current().Get(key);
}

// Looks at direct children alone, which is where CompleteUnitView adds the holder; GetHitPoint
// searches the whole tree.
Platform::GameObject* Unit::FindWeaponHolder() const {
    for (std::size_t k = 0; k < gameObject().childCount(); ++k) {
        if (gameObject().child(k).name() == WEAPON_HOLDER) {
            return &gameObject().child(k);
        }
    }
    return nullptr;
}

void Unit::UseWeapon(const BrasskeepServer::GameData::CardData* card) {
    if (!IsUsingWeapon()) {
        return;
    }
    WeaponManager* weapons = SceneWeapons(engine());
    IWeapon* weapon = weapons != nullptr ? weapons->GetWeapon(card) : nullptr;
    // A card with no weapon in the scene, or one without an animation type, leaves the earlier
    // weapon in hand.
    if (weapon != nullptr && weapon->HasAnimationType()) {
        weaponInHand_ = weapon;
    }
}

void Unit::EndUseWeapon() {
    if (FindWeaponHolder() == nullptr) {
        Log::Error("WeaponHolder is null unit: " + gameObject().name());
        return;
    }
    weaponInHand_ = nullptr;
}

// The weapon in hand wins; the animation's damage weapon stands in when useAnimation is set and
// the hand is empty. The result can be null.
IWeapon* Unit::GetWeapon(bool useAnimation) {
    if (useAnimation) {
        if (const auto* animation = gameObject().GetComponentInChildren<UnitAnimation>();
            animation != nullptr && animation->GetDamageWeapon() != nullptr && weaponInHand_ == nullptr) {
            return animation->GetDamageWeapon();
        }
    }
    return weaponInHand_;
}

void Unit::ShowTargetDamage(bool value, int /*minDamage*/, int /*maxDamage*/) {
    targetDamageShown_ = value;
}

Platform::Transform* Unit::GetHitPoint() {
    Platform::GameObject* hit = nullptr;
    gameObject().VisitDepthFirst(false, [&hit](Platform::GameObject& o) {
        if (o.name() == HIT_POINT) {
            hit = &o;
        }
        // False once a match is found, so that a later object of the same name does not replace
        // it.
        return hit == nullptr;
    });
    return hit != nullptr ? &hit->transform() : nullptr;
}

void Unit::ForceDeathAnim() {
    if (auto* animation = gameObject().GetComponentInChildren<UnitAnimation>()) {
        animation->ForceDeath();
    }
}

// Queues the damage negated, as Health counts values below zero as damage: 5 becomes -5. The
// number and the health come before the dead check so that a killing blow still shows; a dead unit
// then plays no take-damage animation and sends no TakeDamage event. autoTakeDamage governs the
// animation alone; the event does not depend on it.
void Unit::OnDamageReceived(int damage, ServerUnit* user, const BrasskeepServer::GameData::CardData* /*card*/,
                            int /*missDamagePercent*/) {
    if (auto* health = GetComponent<Health>()) {
        health->AddNumber(-damage, user != nullptr ? user->id : 0);
    }
    RefreshHealth();
    if (unit_ == nullptr || unit_->IsDead()) {
        return;
    }
    if (autoTakeDamage) {
        if (auto* animation = gameObject().GetComponentInChildren<UnitAnimation>()) {
            animation->TakeDamage();
        }
    }
    if (GameLogic::IsExists()) {
        GameLogic::Instance()->SendEvent(GameLogic::Events::TakeDamage, static_cast<IUnit*>(this));
    }
}

void Unit::OnHealReceived(int damage, ServerUnit* user, const BrasskeepServer::GameData::CardData* /*card*/) {
    if (auto* health = GetComponent<Health>()) {
        health->AddNumber(damage, user != nullptr ? user->id : 0);
    }
    RefreshHealth();
}

void Unit::OnDeath() {
    RefreshHealth();
    if (auto* animation = gameObject().GetComponentInChildren<UnitAnimation>()) {
        animation->Death();
    }
}

void Unit::OnRevived() {
    RefreshHealth();
    if (auto* animation = gameObject().GetComponentInChildren<UnitAnimation>()) {
        animation->Revive();
        animation->TurnOnMesh();
    }
}

Unit* CreateUnitView(Platform::Engine& engine, std::int32_t unitDataId, const std::string& name) {
    // Checked before anything is created, so an unknown id leaves no stray object in the scene.
    // The id is not stored; the view gets its data from SetUnit.
    if (!BrasskeepServer::GameData::UnitsDB::Contains(unitDataId)) {
        return nullptr;
    }
    Platform::GameObject& object = engine.CreateObject(name);
    object.SetLayer(LEVEL_UNITS_LAYER);
    Unit& view = object.AddComponent<Unit>();
    auto& collider = object.AddComponent<Platform::CapsuleCollider>();
    collider.center = {0.0f, 1.0f, 0.0f};
    collider.radius = 0.4f;
    CompleteUnitView(view);
    return &view;
}

// A part is added when its search finds none, so a second call adds nothing new. The child names
// are a contract: UnitAnimation::OnHitEffect looks up ChestPoint, and this class its hit point and
// holder, by these exact strings.
void CompleteUnitView(Unit& view) {
    Platform::GameObject& object = view.gameObject();
    if (object.GetComponent<Health>() == nullptr) {
        object.AddComponent<Health>();
    }
    if (object.GetComponentInChildren<UnitAnimation>(true) == nullptr) {
        object.AddComponent<UnitAnimation>();
    }
    bool chest = false;
    bool hit = false;
    bool holder = false;
    for (std::size_t k = 0; k < object.childCount(); ++k) {
        chest = chest || object.child(k).name() == "ChestPoint";
        hit = hit || object.child(k).name() == Unit::HIT_POINT;
        holder = holder || object.child(k).name() == Unit::WEAPON_HOLDER;
    }
    if (!chest) {
        object.AddChild("ChestPoint").transform().SetLocalPosition({0.0f, 1.2f, 0.0f});
    }
    if (!hit) {
        object.AddChild(Unit::HIT_POINT).transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    }
    if (!holder) {
        object.AddChild(Unit::WEAPON_HOLDER);
    }
}

}  // namespace BrasskeepClient
