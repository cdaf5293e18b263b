/*
 * Loads, checks and writes card records, and answers questions about a card and its upgrade chain.
 * One Transfer function lists the fields for table rows, the binary reader and the binary writer,
 * so the three share one field order; Validate runs after a load and before a write. Cards link
 * down through lesserCardId and up through greaterCardId, with 0 ending a chain. The chain queries
 * use the stored results in chain_ when there are any and otherwise walk the links through
 * CardsDB, so that table must then be reachable.
 */
#include "foundation/gamedata/battle/card_data.h"

#include <algorithm>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/framework/row_reader.h"
#include "foundation/io/record_io.h"

namespace BrasskeepServer::GameData {

namespace {

using ActionType = CardData::ActionType;

// StatusUnitClearAll is deliberately outside this test: the callers use it to find an action whose
// third parameter is a duration.
bool IsStatusAction(ActionType type) {
    return type == ActionType::StatusUnitStartTurn || type == ActionType::StatusUnitUseCard;
}

// The next card of a chain walk. A walk longer than the table means the chain loops (a table
// that was not cycle-checked yet), so it stops with the cycle message instead of spinning.
class ChainWalk {
  public:
    // With 5 cards in the table the budget is 6 steps: six calls to Next pass and the seventh
    // throws. A chain without a loop needs at most one step per card, so it cannot run out. The
    // spare step leaves room for a start card that is not in the table itself.
    ChainWalk(const CardData& start, std::string_view direction)
        : startId_(start.id), direction_(direction), stepsLeft_(CardsDB::Count() + 1) {}

    CardsDB::Record Next(std::int32_t id) {
        if (--stepsLeft_ < 0) {
            throw CardDataException("Bad card config #" + std::to_string(startId_) + ": detected cycle in " +
                                    std::string(direction_) + ". Check table bk_data.cards for whole card #" +
                                    std::to_string(startId_) + " chain");
        }
        return CardsDB::Get(id);
    }

  private:
    std::int32_t startId_;
    std::string_view direction_;
    int stepsLeft_;
};

// The base card of `card`'s chain, checking on the way for a card whose lesser card names it back.
const CardData& WalkToBase(const CardData& card, CardsDB::Record& holder, bool checkBackLink) {
    ChainWalk walk(card, "lesser_card_id");
    // The result refers either to the card passed in, when it is already the base, or to the
    // record kept in holder. The caller must therefore keep holder alive for as long as it uses
    // the reference.
    const CardData* current = &card;
    while (current->lesserCardId != 0) {
        CardsDB::Record next = walk.Next(current->lesserCardId);
        // Catches the shortest loops with a more exact message than the step budget gives: card 7
        // naming 8 while 8 names 7, or card 7 naming itself. Longer loops are left to ChainWalk.
        if (checkBackLink && next->lesserCardId == current->id) {
            throw CardDataException("Bad card config. Card id:" + std::to_string(current->id) +
                                    ". Wrong lesserCardId: " + std::to_string(current->lesserCardId) +
                                    " (the same as card id, cyclic link)");
        }
        // From the second step on, current points at the record in holder, so the check above has
        // to finish with it before holder is replaced.
        holder = std::move(next);
        current = holder.get();
    }
    return *current;
}

// Counts the steps down to the base, so a base card has level 0. In the chain 10, 11, 12, where 12
// names 11 and 11 names 10 as lesser, card 12 has level 2.
int WalkLevel(const CardData& card) {
    ChainWalk walk(card, "lesser_card_id");
    int level = 0;
    CardsDB::Record holder;
    for (const CardData* current = &card; current->lesserCardId != 0; ++level) {
        holder = walk.Next(current->lesserCardId);
        current = holder.get();
    }
    return level;
}

// Climbs to the top card first and then takes that card's level. In the chain 10, 11, 12 the
// answer is 2 from whichever card the walk starts, provided the links in both directions agree.
int WalkMaxLevel(const CardData& card) {
    ChainWalk walk(card, "greater_card_id");
    CardsDB::Record holder;
    const CardData* current = &card;
    while (current->greaterCardId != 0) {
        holder = walk.Next(current->greaterCardId);
        current = holder.get();
    }
    return WalkLevel(*current);
}

// Down from the card to the base, then up from the base to the top, as the upgrade queries see it.
std::vector<std::int32_t> WalkChainIds(const CardData& card) {
    // Starting from card 11 of the chain 10, 11, 12, the way down collects 11 and 10 and the way
    // up adds 11 and 12. Sorting and removing duplicates leaves 10, 11, 12.
    std::vector<std::int32_t> ids{card.id};
    CardsDB::Record holder;
    const CardData* current = &card;
    {
        // The inner scope gives the way down its own step budget; the way up then starts with a
        // full one. Meanwhile current keeps its place at the base.
        ChainWalk walk(card, "lesser_card_id");
        while (current->lesserCardId != 0) {
            holder = walk.Next(current->lesserCardId);
            current = holder.get();
            ids.push_back(current->id);
        }
    }
    ChainWalk walk(card, "greater_card_id");
    while (current->greaterCardId != 0) {
        holder = walk.Next(current->greaterCardId);
        current = holder.get();
        ids.push_back(current->id);
    }
    // Sorting serves two purposes: unique drops only neighbouring duplicates, and
    // IsOneOfLevelUpgrade runs a binary search on the result.
    std::ranges::sort(ids);
    const auto [first, last] = std::ranges::unique(ids);
    ids.erase(first, last);
    return ids;
}

// The position in each of these arrays is the index of the parameter, so swapping two names would
// swap the values they load.
constexpr std::array<Field, 3> ACTION_PARAMETERS = {
    {{"action_parameter1"}, {"action_parameter2"}, {"action_parameter3"}}};
constexpr std::array<Field, 3> ADDITIONAL_ACTION_PARAMETERS = {
    {{"additional_action_parameter1"}, {"additional_action_parameter2"}, {"additional_action_parameter3"}}};
constexpr std::array<Field, 4> TRIGGER_PARAMETERS = {{{"trigger_condition1_param1"},
                                                      {"trigger_condition1_param2"},
                                                      {"trigger_condition2_param1"},
                                                      {"trigger_condition2_param2"}}};
constexpr std::array<Field, 3> TRIGGER_ACTION_PARAMETERS = {
    {{"trigger_action_parameter1"}, {"trigger_action_parameter2"}, {"trigger_action_parameter3"}}};

template <class IO, class Values, std::size_t N>
void Ints(IO& io, Values& values, const std::array<Field, N>& fields) {
    // The count comes from the field list, so values must hold at least N elements.
    for (std::size_t i = 0; i < N; ++i) {
        io.Value(values[i], fields[i]);
    }
}

// One record of the cards file, and one row of the export: the key is the row's column.
template <class IO>
void Transfer(IO& io, IoRecord<IO, CardData>& c) {
    // The order of these calls is the layout of the binary file. Moving, adding or dropping one
    // makes existing files unreadable unless the version handling accounts for it.
    io.Value(c.id, {"id"});
    io.Value(c.name, {"name"});
    io.Value(c.secondNameId, {"second_name_id"});
    io.Value(c.descriptionTemplateId, {"description_template_id"});
    io.Value(c.backsideTextId, {"backside_text_id"});
    io.EnumAsByte(c.type, {"type"});
    io.EnumAsByte(c.selectionType, {"selection_type"});
    io.EnumAsByte(c.targetType, {"targets_type"});
    io.EnumAsByte(c.handType, {"hand_type"});
    io.Value(c.effort, {"effort"});
    io.Value(c.accuracy, {"accuracy"});
    io.EnumAsByte(c.areaType, {"area_type"});
    io.EnumAsByte(c.targetsNum, {"targets_num"});
    io.Value(c.range, {"range"});
    io.Value(c.radius, {"radius"});
    io.Value(c.movePoints, {"move_points_bonus"});
    io.Value(c.ammoCapacity, {"ammo_capacity"});
    io.Value(c.weaponId, {"weapon"});
    io.Value(c.craftGroup, {"craft_group"});
    // Action types take four bytes, unlike the enums above, which is why CheckByteFields does not
    // list them.
    io.EnumAsInt32(c.actionType, {"action_type"});
    Ints(io, c.actionParameters, ACTION_PARAMETERS);
    io.Value(c.actionVisualEffect, {"action_visual_effect"});
    io.EnumAsInt32(c.additionalActionType, {"additional_action_type"});
    Ints(io, c.additionalActionParameters, ADDITIONAL_ACTION_PARAMETERS);
    io.Value(c.additionalActionVisualEffect, {"additional_action_visual_effect"});
    io.EnumAsByte(c.additionalActionTargetType, {"additional_action_target"});
    io.Value(c.imageName, {"image_name"});
    io.Value(c.lesserCardId, {"lesser_card_id"});
    io.Value(c.greaterCardId, {"greater_card_id"});
    io.EnumAsByte(c.rarity, {"rarity"});
    io.Value(c.amountRestriction, {"amount_restriction"});
    io.Flags(c.armorCompatibility, {"armor_type{}_compatible"});
    // The file flags a trigger card and keeps its trigger fields behind the flag. The export row
    // has no flag column: a card with a trigger condition is a trigger card, and the condition,
    // check and "remains" columns belong to every row.
    io.Section(
        c.isTrigger,
        [&c](auto& triggerIo) {
            triggerIo.EnumAsByte(c.firstTriggerCondition,
                                 {.key = "trigger_condition1_type", .everyRow = true});
            triggerIo.EnumAsByte(c.firstTriggerCheckType,
                                 {.key = "trigger_condition1_check_when", .everyRow = true});
            triggerIo.EnumAsByte(c.secondTriggerCondition,
                                 {.key = "trigger_condition2_type", .everyRow = true});
            triggerIo.EnumAsByte(c.secondTriggerCheckType,
                                 {.key = "trigger_condition2_check_when", .everyRow = true});
            // Both parameter sets are optional members that are created as they are transferred.
            // Validate insists on them for a trigger card, so neither may be left out of this
            // section.
            triggerIo.Emplaced(c.triggerParameters, [](auto& paramIo, auto& params) {
                Ints(paramIo, params, TRIGGER_PARAMETERS);
            });
            triggerIo.EnumAsInt32(c.triggerAction, {"trigger_action_type"});
            triggerIo.Emplaced(c.triggerActionParameters, [](auto& paramIo, auto& params) {
                Ints(paramIo, params, TRIGGER_ACTION_PARAMETERS);
            });
            triggerIo.Value(c.triggerActionVisualEffect, {"trigger_action_visual_effect"});
            triggerIo.EnumAsByte(c.triggerActionTargetType, {"trigger_action_target"});
            triggerIo.Value(c.isNotDroppableTrigger, {.key = "trigger_card_remains", .everyRow = true});
        },
        [&c] {
            // Looks only at the two conditions, so its answer has a meaning only once they have
            // been read. Either one is enough to make the card a trigger card.
            return c.firstTriggerCondition != CardData::TriggerConditionType::None ||
                   c.secondTriggerCondition != CardData::TriggerConditionType::None;
        });
    io.Value(c.isIndestructibleEquipment, {"indestructible"});
}

}  // namespace

CardData::CardData(const ValuesMap& map) {
    RowReader io(map);
    Transfer(io, *this);
    // Runs after the transfer because it inspects the loaded fields. If it throws, construction
    // fails and no half-valid card exists.
    Validate();
}

CardData::CardData(BinaryReader& reader) {
    // Reads with the same version constant that WriteData uses, so what is written here can be
    // read back by this constructor.
    RecordReader io(reader, CardsDB::VERSION);
    Transfer(io, *this);
    Validate();
}

void CardData::WriteData(BinaryWriter& writer) const {
    // Checking first means that a bad card throws before any of its fields reach the writer.
    Validate();
    RecordWriter io(writer, CardsDB::VERSION);
    Transfer(io, *this);
}

void CardData::Validate() const {
    // Built before the checks, so ToString must cope with a card whose fields are still unchecked.
    const std::string prefix = "Card " + ToString() + " ";
    if (amountRestriction <= 0) {
        throw CardDataException(prefix +
                                "amountRestriction wrong params: " + std::to_string(amountRestriction));
    }
    // Only an empty list is refused; a list whose flags are all false passes.
    if (armorCompatibility.empty()) {
        throw CardDataException(prefix + "armorCompatibility wrong data");
    }
    // The two sets are dereferenced or written on the strength of isTrigger, so a trigger card
    // lacking either is refused here.
    if (isTrigger && (!triggerParameters || !triggerActionParameters)) {
        throw CardDataException(prefix + "trigger parameters missing");
    }
    CheckByteFields();
}

// The cards file stores these in one byte each; a wider value would come back as another one.
void CardData::CheckByteFields() const {
    // Takes any of the enums through a generic parameter and compares it as a signed number, so
    // negative values are caught too. A value of 300 cut to its low byte would read back as 44.
    const auto check = [this](std::string_view field, auto value) {
        const auto v = static_cast<std::int32_t>(value);
        if (v < 0 || v > 255) {
            throw CardDataException("Card " + ToString() + " " + std::string(field) +
                                    " does not fit in a byte: " + std::to_string(v));
        }
    };
    check("type", type);
    check("selectionType", selectionType);
    check("targetType", targetType);
    check("handType", handType);
    check("areaType", areaType);
    check("targetsNum", targetsNum);
    check("additionalActionTargetType", additionalActionTargetType);
    check("rarity", rarity);
    // These fields are stored only behind the trigger flag, so on other cards their values never
    // reach the file and need no check.
    if (isTrigger) {
        check("firstTriggerCondition", firstTriggerCondition);
        check("firstTriggerCheckType", firstTriggerCheckType);
        check("secondTriggerCondition", secondTriggerCondition);
        check("secondTriggerCheckType", secondTriggerCheckType);
        check("triggerActionTargetType", triggerActionTargetType);
    }
}

std::string CardData::ToString() const {
    // A rarity without a name gives an empty view and is then printed as its number. Error
    // messages thus stay useful for cards with an unknown rarity.
    const std::string_view rarityName = EnumName(rarity);
    return "CardData(card_id: " + std::to_string(id) + "; name: '" + name + "'; rarity: " +
           (rarityName.empty() ? std::to_string(static_cast<std::int32_t>(rarity))
                               : std::string(rarityName)) +
           ";)";
}

UnitType CardData::GetSpawnUnitType() const {
    const std::int32_t unitId = GetSpawnUnitDataId();
    // Id 0 stands for a card that spawns no unit and is answered without asking the units table.
    // An empty record gives the same result, so callers cannot tell the two apart.
    if (unitId == 0) {
        return UnitType::None;
    }
    const UnitsDB::Record unit = UnitsDB::Get(unitId);
    return unit ? unit->type : UnitType::None;
}

bool CardData::IsGiveDefence() const {
    switch (actionType) {
        case ActionType::Defence:
            // A plain Defence action counts only when its first parameter is 0, whereas the
            // conditional kinds below count whatever their parameters are. The additional and
            // trigger actions are not considered.
            return actionParameters[0] == 0;
        case ActionType::AddDefenceIfLessCards:
        case ActionType::AddDefenceIfMoreCards:
        case ActionType::AddDefenceIfLessHealthPercent:
        case ActionType::AddDefenceIfMoreHealthPercent:
            return true;
        default:
            return false;
    }
}

bool CardData::IsApplyStatus() const {
    return IsStatusAction(actionType) || IsStatusAction(additionalActionType) ||
           IsStatusAction(triggerAction);
}

std::int32_t CardData::GetStatusDuration() const {
    // The order sets the priority: main action, then additional, then trigger, and the first
    // status action found decides. The duration is the third parameter of that action, and -1
    // means that the card applies no timed status.
    if (IsStatusAction(actionType)) {
        return actionParameters[2];
    }
    if (IsStatusAction(additionalActionType)) {
        return additionalActionParameters[2];
    }
    // The parameters are optional, so they are tested before the dereference.
    if (isTrigger && IsStatusAction(triggerAction) && triggerActionParameters) {
        return (*triggerActionParameters)[2];
    }
    return -1;
}

int CardData::level() const {
    // Without stored results each call walks the table again, and a loop in the links surfaces
    // here as a CardDataException.
    return chain_ ? chain_->level : WalkLevel(*this);
}

int CardData::maxLevel() const {
    return chain_ ? chain_->maxLevel : WalkMaxLevel(*this);
}

bool CardData::IsOneOfLevelUpgrade(std::int32_t cardId) const {
    if (chain_) {
        // Relies on chainIds being sorted, as WalkChainIds leaves it. The card's own id is in the
        // list, so a card counts as one of its own upgrades.
        return std::ranges::binary_search(chain_->chainIds, cardId);
    }
    return std::ranges::binary_search(WalkChainIds(*this), cardId);
}

bool CardData::IsAvailableToPlayer() const {
    if (chain_) {
        return chain_->availableToPlayer;
    }
    CardsDB::Record holder;
    // Availability is decided by the base card alone: a craftGroup of -1 there hides the whole
    // chain, whatever the upgrades carry. The holder keeps the base record alive while the field
    // is read.
    return WalkToBase(*this, holder, true).craftGroup != -1;
}

CardData::ChainCache CardData::WalkChain() const {
    CardsDB::Record holder;
    // Calls the walking functions directly and never reads chain_, so it gives fresh results even
    // when a cache exists. Braced initializers run in the written order, so a loop in the lesser
    // links is reported by WalkLevel before the later walks start.
    return ChainCache{
        .level = WalkLevel(*this),
        .maxLevel = WalkMaxLevel(*this),
        .availableToPlayer = WalkToBase(*this, holder, true).craftGroup != -1,
        .chainIds = WalkChainIds(*this),
    };
}

bool CardData::IsCompatibleArmorType(AccountTypes::ArmorType armorType) const {
    const auto index = static_cast<std::int32_t>(armorType);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An armour type beyond the card's list counts as incompatible rather than as an error.
    return index >= 0 && static_cast<std::size_t>(index) < armorCompatibility.size() &&
           armorCompatibility[static_cast<std::size_t>(index)];
}

int CardData::GetHandsCount() const {
    // Hand types other than None and TwoHanded, including numbers without a name, need one hand.
    switch (handType) {
        case HandType::None:
            return 0;
        case HandType::TwoHanded:
            return 2;
        default:
            return 1;
    }
}

std::int32_t CardData::GetMissDamagePercent() const {
    // The percentage belongs to the ammo record, reached through the weapon's ammoType, so a card
    // without a weapon has none and answers -1.
    if (!weapon) {
        return -1;
    }
    return AmmoDB::Get(weapon->ammoType).missDamagePercent;
}

std::string_view EnumName(CardData::Type v) {
    // There is no default branch, so compilers can warn when a new enumerator lacks a case. Values
    // outside the enum fall through to the empty view.
    switch (v) {
        case CardData::Type::Move:
            return "Move";
        case CardData::Type::Use:
            return "Use";
        case CardData::Type::Equip:
            return "Equip";
        case CardData::Type::ActiveEquip:
            return "ActiveEquip";
        case CardData::Type::UseNoMove:
            return "UseNoMove";
        case CardData::Type::EquipOnWeapon:
            return "EquipOnWeapon";
    }
    return {};
}

std::string_view EnumName(CardData::Rarity v) {
    switch (v) {
        case CardData::Rarity::Common:
            return "Common";
        case CardData::Rarity::Uncommon:
            return "Uncommon";
        case CardData::Rarity::Rare:
            return "Rare";
        case CardData::Rarity::Epic:
            return "Epic";
        case CardData::Rarity::Legendary:
            return "Legendary";
    }
    // ToString depends on this empty result to switch to printing the number.
    return {};
}

std::string_view EnumName(CardData::ActionType v) {
    switch (v) {
        case CardData::ActionType::None:
            return "None";
        case CardData::ActionType::Damage:
            return "Damage";
        case CardData::ActionType::Effort:
            return "Effort";
        case CardData::ActionType::Jump:
            return "Jump";
        case CardData::ActionType::Heal:
            return "Heal";
        case CardData::ActionType::ModifyParam:
            return "ModifyParam";
        case CardData::ActionType::DropCardsFromHand:
            return "DropCardsFromHand";
        case CardData::ActionType::DrawCards:
            return "DrawCards";
        case CardData::ActionType::DestroyEquipment:
            return "DestroyEquipment";
        case CardData::ActionType::StatusUnitStartTurn:
            return "StatusUnitStartTurn";
        case CardData::ActionType::StatusUnitUseCard:
            return "StatusUnitUseCard";
        case CardData::ActionType::SpawnUnit:
            return "SpawnUnit";
        case CardData::ActionType::ChanceDamage:
            return "ChanceDamage";
        case CardData::ActionType::ChangeRage:
            return "ChangeRage";
        case CardData::ActionType::AddActionPoints:
            return "AddActionPoints";
        case CardData::ActionType::Defence:
            return "Defence";
        case CardData::ActionType::AddHealthForEffort:
            return "AddHealthForEffort";
        case CardData::ActionType::EffortForDefence:
            return "EffortForDefence";
        case CardData::ActionType::DecreaseDefenceReceiveHealth:
            return "DecreaseDefenceReceiveHealth";
        case CardData::ActionType::AddDefenceIfLessCards:
            return "AddDefenceIfLessCards";
        case CardData::ActionType::AddDefenceIfMoreCards:
            return "AddDefenceIfMoreCards";
        case CardData::ActionType::AddDefenceIfLessHealthPercent:
            return "AddDefenceIfLessHealthPercent";
        case CardData::ActionType::AddDefenceIfMoreHealthPercent:
            return "AddDefenceIfMoreHealthPercent";
        case CardData::ActionType::DrawCardsIfLessHealthPercent:
            return "DrawCardsIfLessHealthPercent";
        case CardData::ActionType::DrawCardsIfMoreHealthPercent:
            return "DrawCardsIfMoreHealthPercent";
        case CardData::ActionType::DrawCardsIfLessEffort:
            return "DrawCardsIfLessEffort";
        case CardData::ActionType::DrawCardsIfMoreEffort:
            return "DrawCardsIfMoreEffort";
        case CardData::ActionType::Reward:
            return "Reward";
        case CardData::ActionType::KillUnitsOfType:
            return "KillUnitsOfType";
        case CardData::ActionType::StatusUnitClearAll:
            return "StatusUnitClearAll";
        case CardData::ActionType::AddHealthForDamage:
            return "AddHealthForDamage";
    }
    // Reachable in practice: Validate sets no range for action types, so a stored number without
    // an enumerator can get this far. Callers should expect an empty name.
    return {};
}

}  // namespace BrasskeepServer::GameData
