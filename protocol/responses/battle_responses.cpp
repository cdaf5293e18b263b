/*
 * Copies a live unit into the flat UnitInfo record, compares and prints such records, and
 * describes the battle responses to the serializer. Init reads everything but the hand from a
 * ServerUnit, so the hand must be filled separately before Equals can compare it meaningfully. The
 * StaticClassInfo functions each return a constant table that pairs members with numeric codes.
 * SyncGameResponse holds a list of UnitInfo, which is why the record has a table of its own.
 */
#include "protocol/responses/battle_responses.h"

#include <cmath>

#include "account/account_data.h"
#include "foundation/core/array_utils.h"
#include "foundation/serializer/field_table.h"
#include "foundation/serializer/number_text.h"
#include "rules/cells/cell_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

// Stores plain values and keeps no pointer to the unit, so the record stays usable after the unit
// changes or is gone. It can be called again on the same object to refresh it.
void SyncGameResponse::UnitInfo::Init(const ServerUnit& unit) {
    id = unit.id;
    type = unit.GetUnitType();
    team = unit.team;
    const CellData* cell = unit.GetCell();
    // The pair -1, -1 keeps a unit without a cell distinct from the 0, 0 of a default-built
    // record.
    cellI = cell != nullptr ? cell->i : -1;
    cellJ = cell != nullptr ? cell->j : -1;
    health = unit.health;
    defence = unit.defencePoints;
    rage = unit.GetRagePercent();
    direction = unit.direction;
    const auto& equipment = unit.GetEquipment();
    // Gives 0 both for a slot beyond the end of the list and for a slot without a card, so the two
    // cases look the same in the record. With a single entry holding card 7, slot1Card is 7 and
    // slot2Card is 0.
    const auto slotCard = [&](std::size_t slot) {
        return slot < equipment.size() && equipment[slot].card != nullptr ? equipment[slot].card->id : 0;
    };
    // Does not look at the card: a slot that exists but has no card still reports its
    // ammoCapacity. Only a slot beyond the end gives 0.
    const auto slotAmmo = [&](std::size_t slot) {
        return slot < equipment.size() ? equipment[slot].ammoCapacity : 0;
    };
    // Only the first two entries are recorded; further equipment is neither sent nor compared.
    slot1Card = slotCard(0);
    slot1Ammo = slotAmmo(0);
    slot2Card = slotCard(1);
    slot2Ammo = slotAmmo(1);
}

// A null argument is simply unequal, so callers need not test the pointer first.
bool SyncGameResponse::UnitInfo::Equals(const UnitInfo* other) const {
    if (other == nullptr) {
        return false;
    }
    // A named object lets both branches yield an existing vector, so the references bind without
    // copying a hand.
    static const std::vector<std::int32_t> kEmpty;
    const std::vector<std::int32_t>& ownHand = hand ? *hand : kEmpty;
    const std::vector<std::int32_t>& otherHand = other->hand ? *other->hand : kEmpty;
    // The difference is taken in single precision and compared in double, as the peer does.
    const double rageDifference = std::abs(rage - other->rage);
    // Because of the rage tolerance this is not a strict equivalence: 0 matches 0.000008 and that
    // matches 0.000016, yet 0 and 0.000016 differ. Do not base hashing or grouping on it. The
    // negated test also lets a NaN difference pass as equal, which a plain "less or equal" would
    // not. Hands are compared in order, so 3, 5 differs from 5, 3.
    return id == other->id && type == other->type && health == other->health && defence == other->defence &&
           !(rageDifference > 0.00001) && cellI == other->cellI && cellJ == other->cellJ &&
           direction == other->direction && ownHand == otherHand && slot1Card == other->slot1Card &&
           slot1Ammo == other->slot1Ammo && slot2Card == other->slot2Card && slot2Ammo == other->slot2Ammo;
}

// Prints the team too, so two records that Equals accepts can still give different text. A missing
// hand is passed on as a null pointer and not as an empty list.
std::string SyncGameResponse::UnitInfo::ToString() const {
    return "UnitInfo{id:" + std::to_string(id) + "; type:" + EnumText(type) +
           "; team:" + std::to_string(team) + "; health:" + std::to_string(health) +
           "; defence:" + std::to_string(defence) + "; rage:" + SingleToString(rage) + "; cell(" +
           std::to_string(cellI) + "," + std::to_string(cellJ) + "); direction:" + EnumText(direction) +
           "; slot1Card:" + std::to_string(slot1Card) + "; slot1Ammo:" + std::to_string(slot1Ammo) +
           "; slot2Card:" + std::to_string(slot2Card) + "; slot2Ammo:" + std::to_string(slot2Ammo) +
           ";hand:" + ArrayUtils::ToString(hand ? &*hand : nullptr) + "; }";
}

const ClassInfo& PlayerReadyForTurnResponse::StaticClassInfo() {
    // Both tables are static, so the returned reference, and anything in info that refers to
    // fields, stays valid after the call. Within a table each code is used once; give a new member
    // an unused code and leave the others alone, since changing one alters how that member is
    // identified.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(PlayerReadyForTurnResponse, currentTimerValueMs, {.code = 0}),
        BK_FIELD(PlayerReadyForTurnResponse, clientTime, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<PlayerReadyForTurnResponse, AbstractResponse>(
        "PlayerReadyForTurnResponse", "BrasskeepServer.Responses.PlayerReadyForTurnResponse", fields);
    return info;
}

const ClassInfo& DropCardsResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(DropCardsResponse, cardsDrawed, {.code = 0}),
    };
    // The second template argument names the base class and has to match the one in the class
    // declaration.
    static constexpr ClassInfo info = MakeClassInfo<DropCardsResponse, AbstractResponse>(
        "DropCardsResponse", "BrasskeepServer.Responses.DropCardsResponse", fields);
    return info;
}

const ClassInfo& ReconnectGameResponse::StaticClassInfo() {
    // The saved game is listed as a plain byte vector, so this table says nothing about what is
    // inside it.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ReconnectGameResponse, savedGame, {.code = 0}),
        BK_FIELD(ReconnectGameResponse, isPvp, {.code = 1}),
        BK_FIELD(ReconnectGameResponse, turnIndex, {.code = 2}),
        BK_FIELD(ReconnectGameResponse, timeRemaining, {.code = 3}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ReconnectGameResponse, AbstractResponse>(
        "ReconnectGameResponse", "BrasskeepServer.Responses.ReconnectGameResponse", fields);
    return info;
}

const ClassInfo& UseCardResponse::StaticClassInfo() {
    // The processor is marked optional because it is null for actions other than a use; actions is
    // not, so it is the field to read first.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UseCardResponse, useCardProcessor, {.code = 0, .isOptional = true}),
        BK_FIELD(UseCardResponse, actions, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UseCardResponse, AbstractResponse>(
        "UseCardResponse", "BrasskeepServer.Responses.UseCardResponse", fields);
    return info;
}

const ClassInfo& SyncGameResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SyncGameResponse, units, {.code = 0}),
        BK_FIELD(SyncGameResponse, error, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SyncGameResponse, AbstractResponse>(
        "SyncGameResponse", "BrasskeepServer.Responses.SyncGameResponse", fields);
    return info;
}

const ClassInfo& SyncGameResponse::UnitInfo::StaticClassInfo() {
    // The hand and the four slot fields are optional while the rest are not. A member left out of
    // this list would still be compared and printed above but would be missing from the class
    // description.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SyncGameResponse::UnitInfo, id, {.code = 0}),
        BK_FIELD(SyncGameResponse::UnitInfo, type, {.code = 1}),
        BK_FIELD(SyncGameResponse::UnitInfo, team, {.code = 2}),
        BK_FIELD(SyncGameResponse::UnitInfo, health, {.code = 3}),
        BK_FIELD(SyncGameResponse::UnitInfo, defence, {.code = 4}),
        BK_FIELD(SyncGameResponse::UnitInfo, rage, {.code = 5}),
        BK_FIELD(SyncGameResponse::UnitInfo, cellI, {.code = 6}),
        BK_FIELD(SyncGameResponse::UnitInfo, cellJ, {.code = 7}),
        BK_FIELD(SyncGameResponse::UnitInfo, direction, {.code = 8}),
        BK_FIELD(SyncGameResponse::UnitInfo, hand, {.code = 9, .isOptional = true}),
        BK_FIELD(SyncGameResponse::UnitInfo, slot1Card, {.code = 10, .isOptional = true}),
        BK_FIELD(SyncGameResponse::UnitInfo, slot1Ammo, {.code = 11, .isOptional = true}),
        BK_FIELD(SyncGameResponse::UnitInfo, slot2Card, {.code = 12, .isOptional = true}),
        BK_FIELD(SyncGameResponse::UnitInfo, slot2Ammo, {.code = 13, .isOptional = true}),
    };
    // Names no base class, since UnitInfo is a record and not a response, and passes
    // SendableClassAttribute, which the response tables do not.
    static constexpr ClassInfo info = MakeClassInfo<SyncGameResponse::UnitInfo>(
        "UnitInfo", "BrasskeepServer.Responses.SyncGameResponse.UnitInfo", fields, SendableClassAttribute{});
    return info;
}

}  // namespace BrasskeepServer
