#pragma once
// Action: one card action (a card's main action on one target, its additional action, or a
// trigger card's action). Design note.
//
// - Two halves. Calculate decides the outcome, every random draw included, and writes it into the
//   integer parameter array; OnUse applies that outcome to the level. The array, the action type,
//   the data type and the calculated flag are the whole record: they travel (the field table), and
//   a copy re-bound to another copy of the level (SetDataFromParameters) applies the same outcome
//   without drawing, since Calculate does nothing for a calculated action.
// - Entries 0-3 name the user, the card and the target cell (-1 for none); each class writes its
//   results from entry 4 on. Whatever OnUse needs is in the record, never re-read from the card.
// - Ownership: actions are shared. The card use (or trigger) that made them owns them, and the
//   effect events they send carry them to listeners that may keep them. User, target cell and
//   level are only looked at (the level keeps every unit and cell it ever had); the card is a
//   shared table record; the mutable data is shared by one target's main action and the
//   parameter-modifying actions aimed at it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/serializer/class_info.h"

namespace BrasskeepServer {

class CellData;
class LevelData;
class ServerUnit;

namespace Actions {

using CardRecord = std::shared_ptr<const GameData::CardData>;
using ActionType = GameData::CardData::ActionType;

// The per-target copy of a card's accuracy and main action parameters that parameter-modifying
// actions change before the main action rolls. The initial values are the base of percentages.
struct CardActionMutableData {
    CardActionMutableData() = default;
    // Both accuracies from the card, both arrays copies of the parameters; all zero or empty
    // without a card.
    CardActionMutableData(const GameData::CardData* card, std::span<const std::int32_t> actionParameters);

    std::int32_t accuracy = 0;
    std::int32_t initialAccuracy = 0;
    std::vector<std::int32_t> parameters;
    std::vector<std::int32_t> initialParameters;
};

class Action : public Serializable, public std::enable_shared_from_this<Action> {
    BK_SERIALIZABLE()

  public:
    enum class DataType : std::int32_t { Normal = 0, Additional = 1, Trigger = 2 };
    // The common entries of the parameter array.
    enum Param : std::int32_t { UserId = 0, CardId = 1, TargetCellI = 2, TargetCellJ = 3, MaxParam = 4 };

    ~Action() override = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // "(type: Damage; data_type: Normal; params: (1, 7, 2, 3, ...); p_calculated: True;)".
    virtual std::string ToString() const;
    virtual bool TargetWillDie() const { return false; }
    virtual bool IsDealAtLeastOneDamage() const { return false; }
    virtual bool IsDealFullDamage() const { return false; }

    // Binds the action and forgets any result; takes the card's parameters for the data type.
    void SetData(ServerUnit* user, CardRecord card, DataType dataType, CellData* target);
    // Re-binds a recorded or received action to a level from its own parameters. Without
    // parameters it logs "Params not calculated!" and changes nothing.
    void SetDataFromParameters(const LevelData& level);
    // Ignored by trigger actions other than parameter modification: those read their own card.
    void SetCardActionMutableData(std::shared_ptr<CardActionMutableData> mutableData);
    void SetCardActionParameters(std::vector<std::int32_t> cardActionParameters);
    // Below 1 throws std::invalid_argument "Power should be >= 1".
    void SetPower(std::int32_t power);
    // Calculates once, then applies the outcome; every later use applies it again.
    void Use(LevelData& level);

    CellData* GetTarget() const { return _target; }
    ServerUnit* GetUser() const { return _user; }
    const CardRecord& GetCard() const { return _card; }
    const std::shared_ptr<CardActionMutableData>& GetCardMutableData() const { return _cardMutableData; }
    const std::optional<std::vector<std::int32_t>>& GetParameters() const { return _parameters; }
    bool IsCalculated() const { return _paramsCalculated; }
    DataType GetDataType() const { return _dataType; }
    bool IsAdditionalAction() const { return _dataType == DataType::Additional; }
    bool IsTriggerAction() const { return _dataType == DataType::Trigger; }
    std::int32_t GetPower() const { return _power; }
    // The card parameter a status's power replaces; -1 for none.
    std::int32_t GetParameterIndexForStatusPower() const { return GetParameterIndexForModifyByStatusPower(); }
    // The mutable accuracy, else the card's; 0 without a card.
    std::int32_t GetAccuracy() const;
    // The card's visual effect for the data type; -1 without a card.
    std::int32_t GetEffectId() const;
    bool NeedSend() const { return actionType != ActionType::ModifyParam; }
    bool IsChangeMutableData() const { return actionType == ActionType::ModifyParam; }

    ActionType actionType = ActionType::None;

  protected:
    Action() = default;

    virtual void OnCalculate() = 0;
    virtual void OnUse() = 0;
    virtual std::int32_t GetMaxParameter() const = 0;
    virtual std::int32_t GetParameterIndexForModifyByStatusPower() const = 0;

    // A card parameter: the mutable data's where the action reads it (not a parameter-modifying
    // action), else the card's; 0 without card parameters. An index the card lacks throws.
    std::int32_t GetParameter(int index) const;
    // Draws the miss rule for the target; additional and trigger actions, and never-miss targets,
    // never miss and draw nothing.
    bool MissHit(const ServerUnit& target) const;
    // The game event that shows the card's effect for this action on the unit.
    void PlayEffectOn(ServerUnit* unit);

    // The record. Reads are checked: a received array too short for its class throws.
    std::int32_t Entry(int index) const;
    void SetEntry(int index, std::int32_t value);
    std::size_t EntryCount() const { return _parameters ? _parameters->size() : 0; }
    void AppendEntry(std::int32_t value) { _parameters->push_back(value); }

    // The unit standing on the target cell, dead or alive; null for none.
    ServerUnit* UnitOnTarget() const;
    // The same, only when it is alive.
    ServerUnit* LivingUnitOnTarget() const;
    LevelData* GetLevel() const { return _level; }
    std::string_view ClassName() const;

  private:
    void Calculate();
    void TakeCardParameters();

    // Fields, in declaration order (actionType above is the first).
    CardRecord _card;
    std::shared_ptr<CardActionMutableData> _cardMutableData;
    ServerUnit* _user = nullptr;
    CellData* _target = nullptr;
    std::optional<std::vector<std::int32_t>> _parameters;
    LevelData* _level = nullptr;
    bool _paramsCalculated = false;
    DataType _dataType = DataType::Normal;
    std::int32_t _power = 1;
    std::optional<std::vector<std::int32_t>> _cardActionParameters;
};

std::string_view EnumName(Action::DataType v);

// value x power, saturated to 32 bits.
std::int32_t Scale(std::int32_t value, std::int32_t power);
// Toward zero, saturated to 32 bits (NaN gives 0).
std::int32_t Truncate(float value);

}  // namespace Actions
}  // namespace BrasskeepServer
