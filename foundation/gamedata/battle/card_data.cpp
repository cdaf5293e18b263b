#include "foundation/gamedata/battle/card_data.h"

#include <algorithm>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/framework/row_values.h"

namespace BrasskeepServer::GameData {

namespace {

using ActionType = CardData::ActionType;

constexpr std::size_t ARMOR_FLAG_SIZE = 1;

template <class E>
E ReadByteEnum(BinaryReader& reader) {
    return static_cast<E>(static_cast<std::int32_t>(reader.ReadByte()));
}

template <class E>
void WriteByteEnum(BinaryWriter& writer, E value) {
    writer.WriteByte(static_cast<std::uint8_t>(static_cast<std::int32_t>(value)));
}

template <std::size_t N>
std::array<std::int32_t, N> ReadInts(BinaryReader& reader) {
    std::array<std::int32_t, N> values{};
    for (std::int32_t& v : values) {
        v = reader.ReadInt32();
    }
    return values;
}

template <std::size_t N>
void WriteInts(BinaryWriter& writer, const std::array<std::int32_t, N>& values) {
    for (const std::int32_t v : values) {
        writer.WriteInt32(v);
    }
}

template <std::size_t N>
std::array<std::int32_t, N> RowInts(const ValuesMap& map, const std::array<std::string_view, N>& columns) {
    std::array<std::int32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = RowValues::Int(map, columns[i]);
    }
    return values;
}

bool IsStatusAction(ActionType type) {
    return type == ActionType::StatusUnitStartTurn || type == ActionType::StatusUnitUseCard;
}

// The next card of a chain walk. A walk longer than the table means the chain loops (a table
// that was not cycle-checked yet), so it stops with the cycle message instead of spinning.
class ChainWalk {
  public:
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
    const CardData* current = &card;
    while (current->lesserCardId != 0) {
        CardsDB::Record next = walk.Next(current->lesserCardId);
        if (checkBackLink && next->lesserCardId == current->id) {
            throw CardDataException("Bad card config. Card id:" + std::to_string(current->id) +
                                    ". Wrong lesserCardId: " + std::to_string(current->lesserCardId) +
                                    " (the same as card id, cyclic link)");
        }
        holder = std::move(next);
        current = holder.get();
    }
    return *current;
}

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
    std::vector<std::int32_t> ids{card.id};
    CardsDB::Record holder;
    const CardData* current = &card;
    {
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
    std::ranges::sort(ids);
    const auto [first, last] = std::ranges::unique(ids);
    ids.erase(first, last);
    return ids;
}

constexpr std::array<std::string_view, 3> ACTION_COLUMNS = {"action_parameter1", "action_parameter2",
                                                            "action_parameter3"};
constexpr std::array<std::string_view, 3> ADDITIONAL_ACTION_COLUMNS = {
    "additional_action_parameter1", "additional_action_parameter2", "additional_action_parameter3"};
constexpr std::array<std::string_view, 3> TRIGGER_ACTION_COLUMNS = {
    "trigger_action_parameter1", "trigger_action_parameter2", "trigger_action_parameter3"};
constexpr std::array<std::string_view, 4> TRIGGER_COLUMNS = {
    "trigger_condition1_param1", "trigger_condition1_param2", "trigger_condition2_param1",
    "trigger_condition2_param2"};

}  // namespace

CardData::CardData(const ValuesMap& map) {
    using namespace RowValues;
    name = String(map, "name");
    secondNameId = Int(map, "second_name_id");
    descriptionTemplateId = Int(map, "description_template_id");
    backsideTextId = Int(map, "backside_text_id");
    imageName = String(map, "image_name");
    id = Int(map, "id");
    effort = Int(map, "effort");
    type = Enum<Type>(map, "type");
    selectionType = Enum<SelectionType>(map, "selection_type");
    targetType = Enum<TargetType>(map, "targets_type");
    targetsNum = Enum<TargetsNum>(map, "targets_num");
    areaType = Enum<AreaType>(map, "area_type");
    actionType = Enum<ActionType>(map, "action_type");
    actionParameters = RowInts(map, ACTION_COLUMNS);
    actionVisualEffect = Int(map, "action_visual_effect");
    additionalActionType = Enum<ActionType>(map, "additional_action_type");
    additionalActionParameters = RowInts(map, ADDITIONAL_ACTION_COLUMNS);
    additionalActionVisualEffect = Int(map, "additional_action_visual_effect");
    additionalActionTargetType = Enum<AdditionActionTargetType>(map, "additional_action_target");
    handType = Enum<HandType>(map, "hand_type");
    accuracy = Int(map, "accuracy");
    range = Int(map, "range");
    radius = Int(map, "radius");
    movePoints = Int(map, "move_points_bonus");
    ammoCapacity = Int(map, "ammo_capacity");
    weaponId = Int(map, "weapon");
    lesserCardId = Int(map, "lesser_card_id");
    greaterCardId = Int(map, "greater_card_id");
    rarity = Enum<Rarity>(map, "rarity");
    craftGroup = Int(map, "craft_group");
    amountRestriction = Int(map, "amount_restriction");
    for (int k = 0;; ++k) {
        const std::string column = "armor_type" + std::to_string(k) + "_compatible";
        if (!map.Contains(column)) {
            break;
        }
        armorCompatibility.push_back(Bool(map, column));
    }
    firstTriggerCondition = Enum<TriggerConditionType>(map, "trigger_condition1_type");
    firstTriggerCheckType = Enum<TriggerCheckWhenType>(map, "trigger_condition1_check_when");
    secondTriggerCondition = Enum<TriggerConditionType>(map, "trigger_condition2_type");
    secondTriggerCheckType = Enum<TriggerCheckWhenType>(map, "trigger_condition2_check_when");
    isTrigger = firstTriggerCondition != TriggerConditionType::None ||
                secondTriggerCondition != TriggerConditionType::None;
    if (isTrigger) {
        triggerParameters = RowInts(map, TRIGGER_COLUMNS);
        triggerAction = Enum<ActionType>(map, "trigger_action_type");
        triggerActionParameters = RowInts(map, TRIGGER_ACTION_COLUMNS);
        triggerActionVisualEffect = Int(map, "trigger_action_visual_effect");
        triggerActionTargetType = Enum<AdditionActionTargetType>(map, "trigger_action_target");
    }
    isNotDroppableTrigger = Bool(map, "trigger_card_remains");
    isIndestructibleEquipment = Bool(map, "indestructible");
    Validate();
}

CardData::CardData(BinaryReader& reader) {
    id = reader.ReadInt32();
    name = reader.ReadString();
    secondNameId = reader.ReadInt32();
    descriptionTemplateId = reader.ReadInt32();
    backsideTextId = reader.ReadInt32();
    type = ReadByteEnum<Type>(reader);
    selectionType = ReadByteEnum<SelectionType>(reader);
    targetType = ReadByteEnum<TargetType>(reader);
    handType = ReadByteEnum<HandType>(reader);
    effort = reader.ReadInt32();
    accuracy = reader.ReadInt32();
    areaType = ReadByteEnum<AreaType>(reader);
    targetsNum = ReadByteEnum<TargetsNum>(reader);
    range = reader.ReadInt32();
    radius = reader.ReadInt32();
    movePoints = reader.ReadInt32();
    ammoCapacity = reader.ReadInt32();
    weaponId = reader.ReadInt32();
    craftGroup = reader.ReadInt32();
    actionType = static_cast<ActionType>(reader.ReadInt32());
    actionParameters = ReadInts<3>(reader);
    actionVisualEffect = reader.ReadInt32();
    additionalActionType = static_cast<ActionType>(reader.ReadInt32());
    additionalActionParameters = ReadInts<3>(reader);
    additionalActionVisualEffect = reader.ReadInt32();
    additionalActionTargetType = ReadByteEnum<AdditionActionTargetType>(reader);
    imageName = reader.ReadString();
    lesserCardId = reader.ReadInt32();
    greaterCardId = reader.ReadInt32();
    rarity = ReadByteEnum<Rarity>(reader);
    amountRestriction = reader.ReadInt32();
    const std::int32_t armorCount = reader.ReadInt32();
    reader.RequireElements(armorCount, ARMOR_FLAG_SIZE);
    armorCompatibility.reserve(static_cast<std::size_t>(armorCount));
    for (std::int32_t k = 0; k < armorCount; ++k) {
        armorCompatibility.push_back(reader.ReadBoolean());
    }
    isTrigger = reader.ReadBoolean();
    if (isTrigger) {
        firstTriggerCondition = ReadByteEnum<TriggerConditionType>(reader);
        firstTriggerCheckType = ReadByteEnum<TriggerCheckWhenType>(reader);
        secondTriggerCondition = ReadByteEnum<TriggerConditionType>(reader);
        secondTriggerCheckType = ReadByteEnum<TriggerCheckWhenType>(reader);
        triggerParameters = ReadInts<4>(reader);
        triggerAction = static_cast<ActionType>(reader.ReadInt32());
        triggerActionParameters = ReadInts<3>(reader);
        triggerActionVisualEffect = reader.ReadInt32();
        triggerActionTargetType = ReadByteEnum<AdditionActionTargetType>(reader);
        isNotDroppableTrigger = reader.ReadBoolean();
    }
    isIndestructibleEquipment = reader.ReadBoolean();
    Validate();
}

void CardData::WriteData(BinaryWriter& writer) const {
    Validate();
    writer.WriteInt32(id);
    writer.WriteString(name);
    writer.WriteInt32(secondNameId);
    writer.WriteInt32(descriptionTemplateId);
    writer.WriteInt32(backsideTextId);
    WriteByteEnum(writer, type);
    WriteByteEnum(writer, selectionType);
    WriteByteEnum(writer, targetType);
    WriteByteEnum(writer, handType);
    writer.WriteInt32(effort);
    writer.WriteInt32(accuracy);
    WriteByteEnum(writer, areaType);
    WriteByteEnum(writer, targetsNum);
    writer.WriteInt32(range);
    writer.WriteInt32(radius);
    writer.WriteInt32(movePoints);
    writer.WriteInt32(ammoCapacity);
    writer.WriteInt32(weaponId);
    writer.WriteInt32(craftGroup);
    writer.WriteInt32(static_cast<std::int32_t>(actionType));
    WriteInts(writer, actionParameters);
    writer.WriteInt32(actionVisualEffect);
    writer.WriteInt32(static_cast<std::int32_t>(additionalActionType));
    WriteInts(writer, additionalActionParameters);
    writer.WriteInt32(additionalActionVisualEffect);
    WriteByteEnum(writer, additionalActionTargetType);
    writer.WriteString(imageName);
    writer.WriteInt32(lesserCardId);
    writer.WriteInt32(greaterCardId);
    WriteByteEnum(writer, rarity);
    writer.WriteInt32(amountRestriction);
    writer.WriteInt32(static_cast<std::int32_t>(armorCompatibility.size()));
    for (const bool flag : armorCompatibility) {
        writer.WriteBoolean(flag);
    }
    writer.WriteBoolean(isTrigger);
    if (isTrigger) {
        WriteByteEnum(writer, firstTriggerCondition);
        WriteByteEnum(writer, firstTriggerCheckType);
        WriteByteEnum(writer, secondTriggerCondition);
        WriteByteEnum(writer, secondTriggerCheckType);
        WriteInts(writer, *triggerParameters);
        writer.WriteInt32(static_cast<std::int32_t>(triggerAction));
        WriteInts(writer, *triggerActionParameters);
        writer.WriteInt32(triggerActionVisualEffect);
        WriteByteEnum(writer, triggerActionTargetType);
        writer.WriteBoolean(isNotDroppableTrigger);
    }
    writer.WriteBoolean(isIndestructibleEquipment);
}

void CardData::Validate() const {
    const std::string prefix = "Card " + ToString() + " ";
    if (amountRestriction <= 0) {
        throw CardDataException(prefix +
                                "amountRestriction wrong params: " + std::to_string(amountRestriction));
    }
    if (armorCompatibility.empty()) {
        throw CardDataException(prefix + "armorCompatibility wrong data");
    }
    if (isTrigger && (!triggerParameters || !triggerActionParameters)) {
        throw CardDataException(prefix + "trigger parameters missing");
    }
    CheckByteFields();
}

// The cards file stores these in one byte each; a wider value would come back as another one.
void CardData::CheckByteFields() const {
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
    if (isTrigger) {
        check("firstTriggerCondition", firstTriggerCondition);
        check("firstTriggerCheckType", firstTriggerCheckType);
        check("secondTriggerCondition", secondTriggerCondition);
        check("secondTriggerCheckType", secondTriggerCheckType);
        check("triggerActionTargetType", triggerActionTargetType);
    }
}

std::string CardData::ToString() const {
    const std::string_view rarityName = EnumName(rarity);
    return "CardData(card_id: " + std::to_string(id) + "; name: '" + name + "'; rarity: " +
           (rarityName.empty() ? std::to_string(static_cast<std::int32_t>(rarity))
                               : std::string(rarityName)) +
           ";)";
}

UnitType CardData::GetSpawnUnitType() const {
    const std::int32_t unitId = GetSpawnUnitDataId();
    if (unitId == 0) {
        return UnitType::None;
    }
    const UnitsDB::Record unit = UnitsDB::Get(unitId);
    return unit ? unit->type : UnitType::None;
}

bool CardData::IsGiveDefence() const {
    switch (actionType) {
        case ActionType::Defence:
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
    if (IsStatusAction(actionType)) {
        return actionParameters[2];
    }
    if (IsStatusAction(additionalActionType)) {
        return additionalActionParameters[2];
    }
    if (isTrigger && IsStatusAction(triggerAction) && triggerActionParameters) {
        return (*triggerActionParameters)[2];
    }
    return -1;
}

int CardData::level() const {
    return chain_ ? chain_->level : WalkLevel(*this);
}

int CardData::maxLevel() const {
    return chain_ ? chain_->maxLevel : WalkMaxLevel(*this);
}

bool CardData::IsOneOfLevelUpgrade(std::int32_t cardId) const {
    if (chain_) {
        return std::ranges::binary_search(chain_->chainIds, cardId);
    }
    return std::ranges::binary_search(WalkChainIds(*this), cardId);
}

bool CardData::IsAvailableToPlayer() const {
    if (chain_) {
        return chain_->availableToPlayer;
    }
    CardsDB::Record holder;
    return WalkToBase(*this, holder, true).craftGroup != -1;
}

CardData::ChainCache CardData::WalkChain() const {
    CardsDB::Record holder;
    return ChainCache{
        .level = WalkLevel(*this),
        .maxLevel = WalkMaxLevel(*this),
        .availableToPlayer = WalkToBase(*this, holder, true).craftGroup != -1,
        .chainIds = WalkChainIds(*this),
    };
}

bool CardData::IsCompatibleArmorType(AccountTypes::ArmorType armorType) const {
    const auto index = static_cast<std::int32_t>(armorType);
    return index >= 0 && static_cast<std::size_t>(index) < armorCompatibility.size() &&
           armorCompatibility[static_cast<std::size_t>(index)];
}

int CardData::GetHandsCount() const {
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
    if (!weapon) {
        return -1;
    }
    return AmmoDB::Get(weapon->ammoType).missDamagePercent;
}

std::string_view EnumName(CardData::Type v) {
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
    return {};
}

}  // namespace BrasskeepServer::GameData
