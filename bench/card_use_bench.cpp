// One whole card use as a battle plays it: the authoritative calculation (targets, actions, trigger
// search, every draw), the processor through the wire form (ToData, then FromData into a fresh
// processor), and the replay on the client's copy of the level. The card is a two-shot gun whose
// 5 x 5 splash covers ten enemies, each also healed by the card's additional action: 20 actions
// per use. Health is put back before each use so that every use does the same work.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "foundation/serializer/serializer.h"
#include "rules/cards/use_card_processor.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"

namespace {

using namespace BrasskeepServer;

constexpr int kSize = 8;
constexpr int kGun = 1;
constexpr int kHealth = 1'000'000'000;

GameData::CardData Gun() {
    GameData::CardData card;
    card.id = kGun;
    card.name = "gun";
    card.amountRestriction = 1;
    card.armorCompatibility = {true, true, true};
    card.type = GameData::CardData::Type::Use;
    card.selectionType = GameData::CardData::SelectionType::Unit;
    card.targetType = GameData::CardData::TargetType::Enemy;
    card.areaType = GameData::CardData::AreaType::Round;
    card.range = 80;
    card.radius = 2;
    card.accuracy = 100;
    card.actionType = GameData::CardData::ActionType::Damage;
    card.actionParameters = {3, 9, 0};
    card.additionalActionType = GameData::CardData::ActionType::Heal;
    card.additionalActionParameters = {2, 0, 0};
    card.additionalActionTargetType = GameData::CardData::AdditionActionTargetType::Targets;
    auto weapon = std::make_shared<GameData::WeaponData>();
    weapon->attacks = 2;
    card.weapon = weapon;
    return card;
}

GameData::UnitData Soldier(int id) {
    GameData::UnitData data;
    data.id = id;
    data.name = "soldier";
    data.type = UnitType::Unit;
    data.size = 1;
    data.health = 10;
    data.maxHealthCoeff1 = 0.0f;
    data.maxHealthCoeff2 = 1.0f;
    data.visibilityRange = 50;
    data.playerUnitType = AccountTypes::PlayerUnits::None;
    return data;
}

// The same battle on a level: the user at (1, 0), ten enemies around (4, 4).
struct Battle {
    explicit Battle(bool serverSide) : level(serverSide) {
        level.map.Build(kSize, kSize);
        for (int i = 0; i < kSize; ++i) {
            for (int j = 0; j < kSize; ++j) {
                level.map.AddCellData(std::make_unique<CellData>(i, j));
            }
        }
        const GameData::UnitData data = Soldier(1);
        user = Place(data, 0, 1, 0);
        const int enemies[][2] = {{4, 4}, {3, 3}, {4, 3}, {5, 3}, {3, 4},
                                  {5, 4}, {3, 5}, {4, 5}, {5, 5}, {2, 4}};
        for (const auto& [i, j] : enemies) {
            units.push_back(Place(data, 1, i, j));
        }
        units.push_back(user);
    }
    ServerUnit* Place(const GameData::UnitData& data, int team, int i, int j) {
        ServerUnit* unit = level.CreateUnit(0, data, team, 1, ServerUnit::DECK_FROM_LIST_ID);
        unit->SetCell(level.GetCell(i, j));
        level.UnitCreated(unit);
        unit->maxHealth = kHealth;
        return unit;
    }
    void Refresh() {
        for (ServerUnit* unit : units) {
            unit->health = kHealth / 2;
        }
    }

    LevelData level;
    ServerUnit* user = nullptr;
    std::vector<ServerUnit*> units;
};

void BM_CardUse(benchmark::State& state) {
    GameData::CardsDB::SetItems({Gun()});
    GameData::CoverData noCover;
    noCover.id = static_cast<int>(CoverType::None);
    noCover.damagePercent = 100;
    GameData::CoversDB::Instance().AddItem(Serializer::GetData(noCover));
    Battle server(true);
    Battle replica(false);
    const GameData::CardsDB::Record gun = GameData::CardsDB::Get(kGun);
    CellData* target = server.level.GetCell(4, 4);

    std::size_t actions = 0;
    for (auto _ : state) {
        server.Refresh();
        replica.Refresh();
        UseCardProcessor processor;
        processor.Setup(server.user, gun, -1, target, &server.level, true);
        processor.Use();
        std::optional<DataDictionary> wire = Serializer::ToData(processor);
        UseCardProcessor received;
        Serializer::FromData(std::move(wire), received);
        received.Setup(replica.level);
        received.Use();
        actions = received.GetActions().size();
        benchmark::DoNotOptimize(received);
    }
    if (actions != 20) {
        state.SkipWithError("the use did not make 20 actions");
    }
    state.counters["actions"] = static_cast<double>(actions);
    GameData::CardsDB().Clear();
    GameData::CoversDB::Instance().Clear();
}
BENCHMARK(BM_CardUse)->Unit(benchmark::kMicrosecond);

}  // namespace
