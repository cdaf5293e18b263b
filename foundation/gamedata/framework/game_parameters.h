#pragma once
// GameParameters: the numeric tuning values of the whole game as static int32 fields, read
// directly (GameParameters::heroMaxLevel). The parameter file lists (key, value) pairs; a key the
// file does not mention keeps the value already there (the default on the first load, the previous
// load's value on a reload). DataFields() is the explicit (key, field) table, in declaration order.
// GameParametersStr is the same mechanism for string values. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/game_parameters_list.h"
#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepServer::GameData {

class GameParameters final : public IDatabase {
  public:
#define BK_GAME_PARAMETER_FIELD(field, key, value) static inline std::int32_t field = value;
    BK_GAME_PARAMETERS(BK_GAME_PARAMETER_FIELD)
#undef BK_GAME_PARAMETER_FIELD

    struct DataField {
        std::string_view key;
        std::int32_t* value;
        std::int32_t defaultValue;
    };
    static constexpr std::size_t PARAMETER_COUNT = 148;
    static std::span<const DataField> DataFields();
    // Nullptr when no parameter has that key.
    static const DataField* FindField(std::string_view key);

    // Sets the parameter of that key, or logs "Not found field for parameter: " + name.
    static void AddItem(std::string_view name, std::int32_t value);
    // The free deck id of an armour type (PowerArmor 0, Juggernaut 1, Scout 2), taken from the
    // parameters on first use after start or Clear.
    static std::int32_t GetArmorFreeDeckId(int armorType);
    // Every parameter back to its default, free decks dropped: process-wide state for tests.
    static void ResetToDefaults();

    std::string GetTableName() const override {
        return "game_parameters";
    }
    // Drops the free-deck cache only; the values stay until a file overwrites them.
    void Clear() override;
    // Takes the row's "name" (string) and "value" (32-bit integer).
    void AddItem(const ValuesMap& map) override;
    // Count, then every (key, value) pair in declaration order.
    void Save(BinaryWriter& writer) const override;
    void Load(BinaryReader& reader) override;
    std::string GetFileName() const override {
        return "GameParameters";
    }

  private:
    static inline std::optional<std::array<std::int32_t, 3>> heroFreeDecks_;
};

class GameParametersStr final : public IDatabase {
  public:
    static inline std::string analyticsEnabledCountries;

    struct DataField {
        std::string_view key;
        std::string* value;
        std::string_view defaultValue;
    };
    static std::span<const DataField> DataFields();

    static void AddItem(std::string_view name, std::string value);
    static void ResetToDefaults();

    std::string GetTableName() const override { return "game_parameters_str"; }
    void Clear() override {}
    void AddItem(const ValuesMap& map) override;
    void Save(BinaryWriter& writer) const override;
    void Load(BinaryReader& reader) override;
    std::string GetFileName() const override { return "GameParametersStr"; }
};

}  // namespace BrasskeepServer::GameData
