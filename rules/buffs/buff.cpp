/*
 * Plays a buff's card when the event it waits for occurs and its condition holds. Setup or Load
 * fills the buff, and an owner must be attached before the checks run. The CheckAndApply functions
 * filter by event type and CanBeUsed, test the condition and lead to UseCard, which runs the card
 * through a UseCardProcessor and hands the result to the server logic. Some checks leave a number
 * in _cardPower, which the next card played takes as its power and resets.
 */
#include "rules/buffs/buff.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/format_exception.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/io/record_io.h"
#include "rules/actions/action.h"
#include "rules/areas/area.h"
#include "rules/areas/area_factory.h"
#include "rules/cards/use_card_processor.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"
#include "rules/level/level_hooks.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

using GameData::CardData;
using GameData::WeaponData;

namespace {

constexpr std::int32_t kActionUse = 4;
constexpr std::int32_t kActionReload = 16;
// DefenceIsFull compares for equality, so only exactly 3 points count as full.
constexpr std::int32_t kFullDefence = 3;

// The saved form's fields, in their order.
struct BuffRecord {
    Buff::ConditionType conditionType = Buff::ConditionType::None;
    Buff::EventType eventType = Buff::EventType::None;
    Buff::UseType useType = Buff::UseType::None;
    Buff::SpecialType specialType = Buff::SpecialType::Normal;
    std::int32_t cardId = 0;
    std::int32_t useCount = 0;
    std::int32_t value = 0;
    std::int32_t useCounter = 0;
};

// Saving and loading share this one function, which keeps their field order the same. A field
// added to BuffRecord has to be added here too, and reordering the calls changes the saved form.
template <class IO>
void Transfer(IO& io, IoRecord<IO, BuffRecord>& r) {
    io.EnumAsByte(r.conditionType, {.label = "condition type", .last = 17});
    io.EnumAsByte(r.eventType, {.label = "event type", .last = 15});
    io.EnumAsByte(r.useType, {.label = "use type", .last = 7});
    io.EnumAsByte(r.specialType, {.label = "special type", .last = 3});
    io.Value(r.cardId);
    io.Value(r.useCount);
    io.Value(r.value);
    io.Value(r.useCounter);
}

// Passed to the reader in Load as its failure handler.
[[noreturn]] void Damaged(const std::string& what) {
    throw FormatException("Damaged buff: " + what);
}

// Cards without a weapon answer false here, so callers need to check only the card itself.
bool HasSniperRifle(const CardData& card) {
    return card.weapon != nullptr && card.weapon->HasTag(WeaponData::Tags::SniperRifle);
}

}  // namespace

void Buff::Setup(ConditionType conditionType, EventType eventType, UseType useType, SpecialType specialType,
                 CardRecord card, std::int32_t useCount, std::int32_t value) {
    _conditionType = conditionType;
    _eventType = eventType;
    _useType = useType;
    _specialType = specialType;
    _card = std::move(card);
    _useCount = useCount;
    _value = value;
    _useCounter = 0;
    // Does nothing until an owner is set; SetOwner calls it again, so the two calls may come in
    // either order.
    CreateTrigger();
}

void Buff::Setup(const GameData::BuffData* data) {
    if (data == nullptr) {
        throw std::invalid_argument("Buff data is null");
    }
    Setup(data->conditionType, data->eventType, data->useType, data->specialType,
          GameData::CardsDB::Get(data->cardId), data->useCount, data->value);
}

void Buff::SetOwner(ServerUnit* owner) {
    _owner = owner;
    CreateTrigger();
}

// Builds the trigger for CheckTrigger buffs once both owner and card are known, and returns
// quietly before that. The owner and the buff's card fill both pairs of trigger arguments. A card
// that is not a trigger throws.
void Buff::CreateTrigger() {
    if (_owner == nullptr || _card == nullptr || _conditionType != ConditionType::CheckTrigger) {
        return;
    }
    if (!_card->isTrigger) {
        throw std::invalid_argument("Card should be trigger when condition is CheckTrigger");
    }
    _trigger = std::make_unique<Triggers::Trigger>();
    _trigger->Setup(_owner, _card, _owner, _card);
}

void Buff::RequireOwner() const {
    if (_owner == nullptr) {
        throw std::logic_error("Buff without an owner");
    }
}

void Buff::PrepareForTurn() {
    RequireOwner();
    // NoMoveAndNoDefence later compares the owner's cell with this one, so it measures movement
    // since the last call.
    _lastCell = _owner->GetCell();
}

// Plays the card on the caller's decision alone: event type, condition and CanBeUsed are not
// consulted here.
void Buff::ApplyBuff(bool apply) {
    RequireOwner();
    if (apply) {
        CountAndUseCard();
    }
}

void Buff::CheckAndApply(EventType eventType) {
    RequireOwner();
    if (eventType != _eventType || !CanBeUsed()) {
        return;
    }
    // These events need details this function does not receive, such as the used card, the killed
    // units or the trigger counts. The throw comes after the filter above, so a buff waiting for
    // another event, or one that cannot be used, returns quietly instead.
    switch (eventType) {
        case EventType::CardUsed:
        case EventType::KillUnits:
        case EventType::TriggersUsed:
        case EventType::TriggersUsedOnlyMove:
            throw std::logic_error("You should check this buff with special function!");
        default:
            break;
    }
    if (!ConditionHolds()) {
        return;
    }
    if (_useType == UseType::UseCardOnMatesInRadius) {
        UseCardOnMatesInRadius();
    } else {
        CountAndUseCard();
    }
}

bool Buff::ConditionHolds() {
    switch (_conditionType) {
        case ConditionType::UnitIsEnraged:
            return _owner->IsRageFull();
        case ConditionType::CheckTrigger:
            return _trigger != nullptr && _trigger->CheckCondition(_owner->GetLevelData(), _owner->GetCell());
        case ConditionType::RageEmpty:
            return _owner->IsMainHero() && Actions::Truncate(_owner->GetRagePercent()) == 0;
        case ConditionType::NoMoveAndNoDefence:
            return _owner->GetCell() == _lastCell && _owner->defencePoints == 0;
        case ConditionType::DefenceIsFull:
            return _owner->defencePoints == kFullDefence;
        // Conditions not listed count as met, so a buff with None fires on its event alone.
        default:
            return true;
    }
}

void Buff::CheckAndApplyCardUsed(const CardData* card, std::int32_t action) {
    RequireOwner();
    if (_eventType != EventType::CardUsed || !CanBeUsed() || !CardUsedConditionHolds(card, action)) {
        return;
    }
    switch (_useType) {
        // Nothing is played or counted for this use type.
        case UseType::DecreaseCardEffort:
            return;
        case UseType::UseCardOnMatesInRadius:
            UseCardOnMatesInRadius();
            return;
        case UseType::FreeCardUse:
            // The owner gets one action point before the buff's card is played.
            _owner->ChangeActionPoints(1);
            CountAndUseCard();
            return;
        default:
            CountAndUseCard();
            return;
    }
}

// A condition about the used card fails for a use without a card.
bool Buff::CardUsedConditionHolds(const CardData* card, std::int32_t action) const {
    // False for a null card as well, so the cases that start with it may dereference the card.
    const bool used = action == kActionUse && card != nullptr;
    switch (_conditionType) {
        case ConditionType::IsMoveCard:
            // The action is not examined here: a move card satisfies the condition whatever was
            // done with it.
            return card != nullptr && card->IsMove();
        case ConditionType::IsReload:
            return action == kActionReload;
        case ConditionType::IsSummonCompanion:
            return used && card->GetSpawnUnitType() == UnitType::Pet;
        case ConditionType::IsEquippedSniperRifle:
            return used && card->IsEquip() && HasSniperRifle(*card);
        case ConditionType::IsTwoHandedRangedWeapon:
            return used && card->handType == CardData::HandType::TwoHanded &&
                   card->GetAttackRange() == WeaponData::AttackRange::Ranged;
        case ConditionType::IsShield:
            return used && card->IsUseOnSelf() && card->IsGiveDefence();
        default:
            return true;
    }
}

void Buff::CheckAndApplyKillUnits(const CardData* card, std::span<ServerUnit* const> killedUnits,
                                  bool killWithRage, bool overwatch) {
    RequireOwner();
    if (_eventType != EventType::KillUnits || !CanBeUsed()) {
        return;
    }
    std::int32_t enemies = 0;
    for (const ServerUnit* unit : killedUnits) {
        // Counts movable units of other teams. Of three killed units, where one is the owner's
        // teammate and one is immovable, only one counts.
        if (unit != nullptr && unit->IsMovable() && unit->team != _owner->team) {
            ++enemies;
        }
    }
    bool fires = true;
    switch (_conditionType) {
        case ConditionType::KillEnemy:
            // Three enemies killed play the card with power 3. With none killed the power is 0 and
            // the buff does not fire, so no power is left over for a later use.
            _cardPower = enemies;
            fires = enemies > 0;
            break;
        case ConditionType::KillEnemWithRage:
            fires = enemies > 0 && killWithRage;
            break;
        case ConditionType::NoKillEnemyWithRage:
            // Needs killWithRage to be set even though no enemy died.
            fires = enemies == 0 && killWithRage;
            break;
        case ConditionType::KillEnemyWithOverwatch:
            fires = enemies > 0 && overwatch;
            break;
        case ConditionType::KillEnemyWithSniperRifle:
            fires = card != nullptr && enemies > 0 && HasSniperRifle(*card);
            break;
        default:
            break;
    }
    if (fires) {
        CountAndUseCard();
    }
}

void Buff::CheckAndApplySpawnUnits(ServerUnit* spawnedUnit) {
    RequireOwner();
    if (_eventType != EventType::UnitSpawned || spawnedUnit == nullptr || !CanBeUsed()) {
        return;
    }
    // Starts false, unlike the kill check: a condition other than these two keeps the buff from
    // firing on a spawn.
    bool holds = false;
    if (_conditionType == ConditionType::IsThrowGrenade) {
        holds = spawnedUnit->IsGrenade();
    } else if (_conditionType == ConditionType::IsSummonCompanion) {
        holds = spawnedUnit->GetUnitType() == UnitType::Pet;
    }
    if (!holds) {
        return;
    }
    if (_useType == UseType::KillSpawnedUnit) {
        CountAndUseCard();
        // Runs after the card, so that it sees the level as the card left it.
        _owner->GetLevelData().CheckGrenades(_owner);
    } else if (_useType == UseType::UseCardOnSelfAndCompanion) {
        // The spawned unit plays the card first, then the owner. UseCard does not count, so the
        // pair adds one to _useCounter.
        UseCard(_card, spawnedUnit);
        CountAndUseCard();
    }
}

void Buff::CheckAndApplyTriggersUsed(std::int32_t triggersNum, std::int32_t triggersNumOnlyMove) {
    RequireOwner();
    if (!CanBeUsed()) {
        return;
    }
    // The buff's event type selects which count applies, and that count becomes the card's power.
    // If it is zero or negative, nothing is played.
    if (triggersNum > 0 && _eventType == EventType::TriggersUsed) {
        _cardPower = triggersNum;
    } else if (triggersNumOnlyMove > 0 && _eventType == EventType::TriggersUsedOnlyMove) {
        _cardPower = triggersNumOnlyMove;
    } else {
        return;
    }
    CountAndUseCard();
}

void Buff::CountAndUseCard() {
    // Counted before the card is played, so events raised by the card already find this use in the
    // counter. It stays counted even if UseCard returns early.
    ++_useCounter;
    UseCard(_card, nullptr);
}

// Plays the card for the given user. Null means the buff chooses: the team's main hero for
// UseCardOnMainHero, otherwise the owner. Without server logic, a card or a resolved user, nothing
// happens.
void Buff::UseCard(const CardRecord& card, ServerUnit* user) {
    ILevelServerLogic* serverLogic = _owner->GetLevelData().GetServerLogic();
    if (serverLogic == nullptr || card == nullptr) {
        return;
    }
    if (user == nullptr) {
        user = _useType == UseType::UseCardOnMainHero ? GetMainHero() : _owner;
        if (user == nullptr) {
            return;
        }
    }
    // The card is aimed at the user's own cell, which may be null; the report then carries -1 for
    // both coordinates.
    CellData* target = user->GetCell();
    auto processor = std::make_unique<UseCardProcessor>();
    processor->Setup(user, card, -1, target, &user->GetLevelData(), false);
    // Zero stands for no power set, leaving the processor as Setup made it. Clearing the field
    // keeps one event's count from leaking into the next use.
    if (_cardPower != 0) {
        processor->SetActionsPower(_cardPower);
        _cardPower = 0;
    }
    processor->Use();

    // Filled after Use, so the processor inside it has already run. The report takes ownership of
    // the processor; the index -1 matches the one given to Setup.
    CardUsedReport report;
    report.unitId = user->id;
    report.cardId = card->id;
    report.targetI = target != nullptr ? target->i : -1;
    report.targetJ = target != nullptr ? target->j : -1;
    report.processor = std::move(processor);
    report.action = kActionUse;
    report.cardIndex = -1;
    report.actionPoints = 0;
    report.equipSlotIndex = 0;
    serverLogic->AddCardUsedEvent(std::move(report));
}

ServerUnit* Buff::GetMainHero() const {
    RequireOwner();
    for (ServerUnit* unit : _owner->GetLevelData().GetUnits()) {
        // The first match in the level's unit list wins; a team without a main hero gives null.
        if (unit->team == _owner->team && unit->IsMainHero()) {
            return unit;
        }
    }
    return nullptr;
}

ServerUnit* Buff::GetPet() const {
    RequireOwner();
    for (ServerUnit* unit : _owner->GetLevelData().GetUnits()) {
        // Matched by the owner pointer rather than by team, so a teammate's pet is not returned.
        if (unit->owner == _owner && unit->GetUnitType() == UnitType::Pet) {
            return unit;
        }
    }
    return nullptr;
}

// Plays the card once for each qualifying teammate, with that teammate as its user. A radius of 0
// or less drops the distance test, so mates anywhere on the level qualify. It calls UseCard
// directly, which leaves _useCounter as it was.
void Buff::UseCardOnMatesInRadius() {
    const std::int32_t radius = _value;
    const CellData* ownerCell = _owner->GetCell();
    const std::unique_ptr<Areas::Area> area = Areas::AreaFactory::Create(CardData::AreaType::Round);
    if (radius > 0 && ownerCell != nullptr) {
        // With _value 2, mates at Manhattan distance 1 or 2 qualify. The facing is passed only
        // because Init takes one.
        area->Init(ownerCell->i, ownerCell->j, _owner->direction, 1, radius, false);
    }
    // A card may spawn units into the list; the mates are those there when the buff fired.
    const std::vector<ServerUnit*> units = _owner->GetLevelData().GetUnits();
    for (ServerUnit* unit : units) {
        // Excludes the owner, other teams and teammates whose type is not Unit, such as pets.
        if (unit == _owner || unit->team != _owner->team || unit->GetUnitType() != UnitType::Unit) {
            continue;
        }
        if (radius > 0) {
            const CellData* cell = unit->GetCell();
            // While a radius applies, a missing cell on either side rules the mate out. Testing
            // ownerCell first also keeps IsInside from being asked of an area that was not
            // initialised.
            if (ownerCell == nullptr || cell == nullptr || !area->IsInside(cell->i, cell->j)) {
                continue;
            }
        }
        UseCard(_card, unit);
    }
}

// Stores the card by id, with 0 for no card. The owner, the remembered cell and a pending card
// power are not saved; Load receives the owner as an argument.
void Buff::Save(BinaryWriter& writer) const {
    BuffRecord record;
    record.conditionType = _conditionType;
    record.eventType = _eventType;
    record.useType = _useType;
    record.specialType = _specialType;
    record.cardId = _card != nullptr ? _card->id : 0;
    record.useCount = _useCount;
    record.value = _value;
    record.useCounter = _useCounter;
    RecordWriter io(writer, 0);
    Transfer(io, record);
}

void Buff::Load(BinaryReader& reader, ServerUnit* owner) {
    BuffRecord record;
    RecordReader io(reader, 0, {.fail = &Damaged});
    Transfer(io, record);
    // Filled as a separate object and moved over at the end, so a damaged record or a card that is
    // not a trigger throws before this buff has changed.
    Buff loaded;
    loaded._conditionType = record.conditionType;
    loaded._eventType = record.eventType;
    loaded._useType = record.useType;
    loaded._specialType = record.specialType;
    loaded._card = GameData::CardsDB::Get(record.cardId);
    loaded._useCount = record.useCount;
    loaded._value = record.value;
    loaded._owner = owner;
    loaded._useCounter = 0;
    // Needs the condition, card and owner set above, since it builds the trigger from them.
    loaded.CreateTrigger();
    loaded._useCounter = record.useCounter;
    *this = std::move(loaded);
}

}  // namespace BrasskeepServer
