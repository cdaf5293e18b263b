/*
 * Checks that a level's saved-game block reads back exactly and that a bad block leaves the level
 * untouched. One test plays a short battle, saves it and loads it into a fresh level; the others
 * load blocks assembled by hand, so that version, record order and damage can be chosen. Levels to
 * load into come from ReadyForSavedGame, which reads the field without its units and installs the
 * humanity map and quest manager before Load runs. SavedQuests writes what it hears into a list,
 * which shows the order of the work and, after a failed load, that none of it was applied.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/unit_save_record.h"
#include "tests/rules/support/level_stubs.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::FileBytes;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeUnitData;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The only two ids in the units table that SetUp installs, so a record naming another one, such as
// 70, is refused.
constexpr int SOLDIER = 7;
constexpr int GRENADE = 8;

// Quest state as a counted run of bytes; writes down the events it hears and when it takes a state.
class SavedQuests final : public BrasskeepTest::StubQuestManager {
  public:
    // Keeps a reference to the test's list, not a copy, so the list must outlive the level that
    // owns this manager. The tests declare their Lines before the level, so the level is destroyed
    // first.
    SavedQuests(Bytes initial, Lines& out) : state(std::move(initial)), lines(out) {}
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        lines.push_back("quest " + std::string(EnumName(e->id)));
    }
    // Writes an int32 length and then the bytes, so {9, 8} takes six bytes. ReadState depends on
    // the same order.
    void SaveState(BinaryWriter& writer) const override {
        writer.WriteInt32(static_cast<std::int32_t>(state.size()));
        writer.WriteBytes(state);
    }
    // Reading and applying are split: this call only parses and checks, and the returned function
    // stores the state when the level runs it. If the load fails before that, neither state nor
    // lines has changed.
    std::function<void()> ReadState(BinaryReader& reader) override {
        const std::int32_t size = reader.ReadInt32();
        // Checks the length before the cast to size_t, where a negative number would become huge.
        // Eight bytes are accepted; nine is the smallest length refused for being too long.
        if (size < 0 || size > 8) {
            throw SavedGameException("Saved game: quest state of " + std::to_string(size) + " bytes");
        }
        Bytes read = reader.ReadBytes(static_cast<std::size_t>(size));
        // The bytes are captured by value because the local vector is gone by the time the
        // function runs. The manager itself is captured by pointer and must still exist then.
        return [this, read] {
            state = read;
            lines.push_back("quest state taken");
        };
    }

    Bytes state;
    Lines& lines;
};

// A 4 x 3 field: every cell linked to its neighbours, a quest spawner (40) at (3, 2), a zone (60)
// on (1, 1) and one enemy (creep group 5) placed at (3, 0).
Bytes FieldFile() {
    LevelFile file;
    file.cellNumI = 4;
    file.cellNumJ = 3;
    for (std::uint8_t i = 0; i < 4; ++i) {
        for (std::uint8_t j = 0; j < 3; ++j) {
            file.cells.push_back({i, j, false, CoverType::None, false});
            // Each pair of neighbours is written once, from the lower index: 3 x 3 links along i
            // and 4 x 2 along j, 17 in all. The casts are needed because i + 1 is an int and would
            // narrow inside the braces.
            if (i + 1 < 4) {
                file.links.push_back({i, j, static_cast<std::uint8_t>(i + 1), j});
            }
            if (j + 1 < 3) {
                file.links.push_back({i, j, i, static_cast<std::uint8_t>(j + 1)});
            }
        }
    }
    LevelFile::Spawner spawner;
    spawner.questObjectId = 40;
    spawner.team = 1;
    spawner.unitsQuestObjectId = 41;
    spawner.spawnUnitsCount = 1;
    spawner.cells = {{3, 2, UnitDirection::Down}};
    // Units, levels and weights are parallel lists and must have the same length.
    spawner.units = {SOLDIER};
    spawner.unitsLevel = {2};
    spawner.unitsWeight = {1};
    file.spawners = {spawner};
    file.units = {{50, 3, 0, 1, UnitDirection::Left, SOLDIER, 5, BrainTypes::BehaviorType::Agressive}};
    file.zones = {{60, false, {{1, 1}}}};
    BinaryWriter writer;
    file.Write(writer);
    return writer.Take();
}

UnitSaveRecord Record(std::int32_t id, std::int32_t dataId, std::int32_t team, std::uint8_t i, std::uint8_t j,
                      std::int32_t ownerId = 0) {
    // Only the parameters vary between the tests' records; the rest is fixed. An ownerId of 0
    // stands for no owner, so the thrower in SmallBattle loads with a null owner.
    UnitSaveRecord record;
    record.id = id;
    record.dataId = dataId;
    record.team = team;
    record.unitLevel = 1;
    record.deckId = -1;
    record.health = 10;
    record.actionPoints = 2;
    record.cellI = i;
    record.cellJ = j;
    record.ownerId = ownerId;
    record.visibilityRange = 50;
    return record;
}

// A level block written out field by field.
struct HandBuiltBlock {
    // Decides whether Build writes the main spawner. The number is not part of the block, so a
    // test has to hand the same one to Load.
    int version = LevelData::SAVE_VERSION;
    std::int32_t currentTurn = 4;
    // The id the next created unit gets. Unit ids in the block must lie below it: with 3 here,
    // unit 3 is refused because the range [1, 3) leaves it out.
    std::int32_t createUnitIndex = 6;
    std::int32_t teamForTurnCounter = 0;
    std::vector<UnitSaveRecord> units;
    std::vector<std::int32_t> grenades;
    std::vector<std::int32_t> groups;
    std::vector<std::int32_t> aggroed;
    std::vector<std::pair<std::int32_t, bool>> teams;
    std::int32_t mainPlayerSpawnerQuestId = 77;
    Bytes questState = {9, 8};

    // The order of the writes is the format: three int32, counted units, three counted id lists,
    // counted teams of five bytes each, the main spawner, the counted quest state. Moving a line
    // gives bytes that Load misreads. Unit records go through UnitSaveRecord::Write and follow its
    // layout.
    Bytes Build() const {
        FileBytes b;
        b.I32(currentTurn).I32(createUnitIndex).I32(teamForTurnCounter);
        b.I32(static_cast<std::int32_t>(units.size()));
        for (const UnitSaveRecord& unit : units) {
            BinaryWriter writer;
            unit.Write(writer);
            b.b.insert(b.b.end(), writer.Bytes().begin(), writer.Bytes().end());
        }
        for (const auto* ids : {&grenades, &groups, &aggroed}) {
            b.I32(static_cast<std::int32_t>(ids->size()));
            for (const std::int32_t id : *ids) {
                b.I32(id);
            }
        }
        b.I32(static_cast<std::int32_t>(teams.size()));
        for (const auto& [team, human] : teams) {
            b.I32(team).U8(human ? 1 : 0);
        }
        // A version 1 block goes straight from the teams to the quest state. With the field
        // written there, Load would take 77 as the length of the quest state.
        if (version > 1) {
            b.I32(mainPlayerSpawnerQuestId);
        }
        b.I32(static_cast<std::int32_t>(questState.size()));
        b.b.insert(b.b.end(), questState.begin(), questState.end());
        return b.b;
    }
};

// A thrower (3, team 0) and its grenade (2, saved first), a removed grenade (5), a team map that
// names team 1 twice.
HandBuiltBlock SmallBattle() {
    HandBuiltBlock block;
    // Record 2 names owner 3 before unit 3 has been read, so the owner can only be linked once all
    // the units are known.
    block.units = {Record(2, GRENADE, 0, 1, 0, 3), Record(3, SOLDIER, 0, 0, 0)};
    // Grenade 5 has no unit record. Its id is below the next id 6, and the load drops it, so only
    // grenade 2 is left in GetGrenades().
    block.grenades = {5, 2};
    block.groups = {100001};
    block.aggroed = {3};
    // The later entry for team 1 wins, which gives team 0 true and team 1 false, the same content
    // as the registration map.
    block.teams = {{1, true}, {0, true}, {1, false}};
    return block;
}

class LevelSaveTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        GameData::CardsDB::SetItems({MakeCard(15)});
        GameData::UnitsDB::SetItems({MakeUnitData(SOLDIER), MakeUnitData(GRENADE, UnitType::Grenade)});
    }

    // A level as the battle driver has it before a saved game is read: its file read as a saved
    // game, the registration's humanity map, a quest manager.
    std::unique_ptr<LevelData> ReadyForSavedGame(Lines& lines, Bytes questState = {}) {
        auto level = std::make_unique<LevelData>(true);
        const Bytes file = FieldFile();
        BinaryReader reader(file);
        // Passing true leaves out the enemy placed in the file. If it were created, the level
        // would already hold a unit and Load would refuse the block.
        level->Init(reader, true);
        level->SetTeamsHumanity(registration);
        level->SetQuestEventManager(std::make_unique<SavedQuests>(std::move(questState), lines));
        // No block carries 44, so it shows whether Load replaced the value: version 1 and failed
        // loads keep it, a later version brings 77.
        level->mainPlayerSpawnerQuestId = 44;
        return level;
    }
    static Bytes Save(const LevelData& level) {
        BinaryWriter writer;
        level.Save(writer);
        return writer.Take();
    }
    // The end check catches a Load that stops short of the block's end. When Load throws, the
    // check is skipped and the exception reaches the test.
    static void Load(LevelData& level, const Bytes& bytes, std::uint8_t version) {
        BinaryReader reader(bytes);
        level.Load(reader, version);
        EXPECT_TRUE(reader.AtEnd()) << reader.Remaining() << " bytes left";
    }
    // The cast holds because each level passed in here was given a SavedQuests; a level with
    // another kind of manager must not be used.
    static const SavedQuests& Quests(const LevelData& level) {
        return static_cast<const SavedQuests&>(*level.GetQuestEventManager());
    }

    // Tests compare the pointer as well as the content: a successful load gives the level a new
    // map, a failed one leaves this very object in place.
    std::shared_ptr<const TeamsHumanity> registration =
        std::make_shared<const TeamsHumanity>(TeamsHumanity{{0, true}, {1, false}});
};

TEST_F(LevelSaveTest, ABattleSavedMidwayAndLoadedIntoAFreshLevelSavesTheSameBytes) {
    BrasskeepTest::ScopedRandom random{0, 0, 0};  // the quest spawn's weight, cell and unit
    Lines lines;
    auto level = std::make_unique<LevelData>(true);
    const Bytes file = FieldFile();
    BinaryReader fileReader(file);
    level->Init(fileReader, false);
    level->SetTeamsHumanity(registration);
    level->SetQuestEventManager(std::make_unique<SavedQuests>(Bytes{1, 2, 3}, lines));

    // The file's enemy took id 1 during Init, so the hero gets 2, the quest spawn 3 and the
    // grenade 4.
    ServerUnit* hero = level->CreateUnit(0, SOLDIER, 0, 1);
    hero->SetCell(level->GetCell(0, 0));
    level->UnitCreated(hero);
    level->StartMission();
    level->SpawnUnits(40);
    // Ends a move on the cell of zone 60, so that the zone holds the hero when the level is saved.
    hero->SetCell(level->GetCell(1, 1));
    level->VisitTriggers(hero, hero->GetCell(), true);
    // The next calls take hero and enemy away from their freshly created values: direction, a used
    // card, a status, damage. If Load dropped such state, the second save would differ.
    hero->SetDirection(UnitDirection::Right);
    hero->CardUsed(0, 2, 1);
    auto status = std::make_unique<Status>();
    status->SetData(Status::Type::UnitStartTurn, GameData::CardsDB::Get(15), -2, 2);
    hero->AddStatus(std::move(status));
    level->FindUnit(1)->Damage(3, hero, nullptr, -1);
    ServerUnit* grenade = level->SpawnUnit(hero, GRENADE, 0, level->GetCell(2, 1), UnitDirection::Up, 1);
    level->NewTurn();
    // Removes the quest spawn, which leaves units 1, 2 and 4 while the next id stays 5.
    level->RemoveUnit(3);
    const Bytes saved = Save(*level);

    Lines freshLines;
    auto fresh = ReadyForSavedGame(freshLines);
    Load(*fresh, saved, LevelData::SAVE_VERSION);
    // Comparing bytes covers whatever Save writes without naming the fields. The checks below add
    // what bytes alone do not show, such as owner pointers that lead to units of the new level.
    EXPECT_EQ(Save(*fresh), saved);

    EXPECT_EQ(fresh->GetCurrentTurn(), 2);
    EXPECT_EQ(Quests(*fresh).state, (Bytes{1, 2, 3}));
    ASSERT_EQ(fresh->GetUnits().size(), 3u);
    EXPECT_EQ(fresh->FindUnit(grenade->id)->owner, fresh->FindUnit(hero->id));
    ASSERT_EQ(fresh->GetGrenades().size(), 1u);
    // The block has no list of zone members, so the zone can only be filled as the units are put
    // back on their cells.
    EXPECT_EQ(fresh->GetTriggerZones()[0].GetUnitsInZone(),
              (std::vector<ServerUnit*>{fresh->FindUnit(hero->id)}));
    EXPECT_EQ(fresh->GetAggredUnits(), level->GetAggredUnits());
    EXPECT_TRUE(fresh->IsUnitAggred(fresh->FindUnit(1)));
    EXPECT_NE(fresh->GetTeamsHumanity(), registration);
    EXPECT_EQ(*fresh->GetTeamsHumanity(), *registration);
    // Comes last because creating a unit uses up an id, which would change the bytes of a later
    // Save.
    EXPECT_EQ(fresh->CreateUnit(0, SOLDIER, 1, 1)->id, 5);
}

TEST_F(LevelSaveTest, EveryVersionLoadsAndOnlyVersionOneLacksTheMainSpawner) {
    struct Case {
        int version;
        std::int32_t mainPlayerSpawnerQuestId;
    };
    for (const Case c : {Case{1, 44}, Case{3, 77}, Case{5, 77}}) {
        HandBuiltBlock block = SmallBattle();
        block.version = c.version;
        Lines lines;
        auto level = ReadyForSavedGame(lines);
        Load(*level, block.Build(), static_cast<std::uint8_t>(c.version));

        EXPECT_EQ(level->mainPlayerSpawnerQuestId, c.mainPlayerSpawnerQuestId) << c.version;
        EXPECT_EQ(Quests(*level).state, (Bytes{9, 8})) << c.version;
        EXPECT_EQ(level->GetCurrentTurn(), 4);
        EXPECT_EQ(level->GetTeamForTurnCounter(), 0);
        EXPECT_EQ(*level->GetTeamsHumanity(), (TeamsHumanity{{0, true}, {1, false}}));
        EXPECT_EQ(level->GetAggredGroups(), (std::set<std::int32_t>{100001}));
        EXPECT_EQ(level->GetAggredUnits(), (std::set<std::int32_t>{3}));
        ASSERT_EQ(level->GetGrenades().size(), 1u);
        EXPECT_EQ(level->GetGrenades()[0]->id, 2);
        // Each unit is created, then registered; the quest state comes in after all of them.
        EXPECT_EQ(lines, (Lines{"quest UnitActionPointsAdded", "quest UnitActionPointsAdded",
                                "quest UnitCreated", "quest UnitCreated", "quest state taken"}))
            << c.version;
        // The next id is the block's 6, not one above the highest unit, which would be 4.
        EXPECT_EQ(level->CreateUnit(0, SOLDIER, 1, 1)->id, 6);
    }
}

TEST_F(LevelSaveTest, AGrenadeGetsItsThrowerBackWhateverTheOrderOfTheRecords) {
    for (const bool grenadeFirst : {true, false}) {
        HandBuiltBlock block = SmallBattle();
        if (!grenadeFirst) {
            std::swap(block.units[0], block.units[1]);
        }
        Lines lines;
        auto level = ReadyForSavedGame(lines);
        Load(*level, block.Build(), LevelData::SAVE_VERSION);
        EXPECT_EQ(level->FindUnit(2)->owner, level->FindUnit(3)) << grenadeFirst;
        EXPECT_EQ(level->FindUnit(3)->owner, nullptr);
    }
}

TEST_F(LevelSaveTest, DamagedBlocksFailWithTheirReasonAndLeaveTheLevelAsItWas) {
    struct Case {
        const char* name;
        // The first function edits fields before Build, the second edits the finished bytes. Wrong
        // counts need the second, since Build takes each count from the size of its list.
        std::function<void(HandBuiltBlock&)> change;
        std::function<void(Bytes&)> patch;
        std::string message;
    };
    // The unit count sits after three int32; the team count is the block's last but the main
    // spawner and the quest state.
    const Case cases[] = {
        {"unit twice",
         [](HandBuiltBlock& b) { b.units[1].id = 2; },
         {},
         "Saved game: unit id 2 is used twice"},
        {"id not handed out",
         [](HandBuiltBlock& b) { b.createUnitIndex = 3; },
         {},
         "Saved game: unit id 3 is outside [1, 3), the ids handed out so far"},
        {"next id",
         [](HandBuiltBlock& b) { b.createUnitIndex = 0; },
         {},
         "Saved game: next unit id 0 is below 1"},
        {"grenade that is none",
         [](HandBuiltBlock& b) { b.grenades = {3}; },
         {},
         "Saved game: grenade 3 names a unit that is no grenade"},
        {"grenade twice",
         [](HandBuiltBlock& b) {
             b.grenades = {2, 2};
         },
         {},
         "Saved game: grenade 2 is listed twice"},
        {"unit data",
         [](HandBuiltBlock& b) { b.units[0].dataId = 70; },
         {},
         "Saved game: unit 2 names unit data 70 that the units table lacks"},
        {"quest state",
         [](HandBuiltBlock& b) { b.questState.assign(9, 0); },
         {},
         "Saved game: quest state of 9 bytes"},
        {"unit count", {}, [](Bytes& b) { b[15] = 0xFF; }, "Saved game: unit count is negative: -16777214"},
        {"team count",
         {},
         [](Bytes& b) { b[b.size() - 27] = 0x7F; },
         "Unable to read beyond the end of the stream."},
    };
    for (const Case& c : cases) {
        HandBuiltBlock block = SmallBattle();
        if (c.change) {
            c.change(block);
        }
        Bytes bytes = block.Build();
        // Byte 15 is the high byte of the unit count, so 2 becomes 0xFF000002, or -16777214.
        // Behind the team count lie 3 x 5 + 4 + 4 + 2 = 25 bytes, so it starts at size - 29 and
        // size - 27 is its third byte: 3 becomes 0x007F0003, or 8323075 teams, and the stream ends
        // first. Changing the teams or quest state of SmallBattle moves that offset.
        if (c.patch) {
            c.patch(bytes);
        }
        Lines lines;
        auto level = ReadyForSavedGame(lines, {4});
        try {
            Load(*level, bytes, LevelData::SAVE_VERSION);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::exception& e) {
            // The exact text is compared, so each case proves that its own check fired and not
            // some other one.
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        // These are the values from before the load, so Load has to check the whole block before
        // it changes the level. The quest state {4} is neither empty nor the block's {9, 8}, so an
        // untouched state can be told from a cleared or loaded one.
        EXPECT_TRUE(level->GetUnits().empty()) << c.name;
        EXPECT_EQ(level->GetCurrentTurn(), LevelData::FIRST_TURN) << c.name;
        EXPECT_EQ(level->GetTeamsHumanity(), registration) << c.name;
        EXPECT_TRUE(level->GetAggredUnits().empty()) << c.name;
        EXPECT_EQ(level->mainPlayerSpawnerQuestId, 44) << c.name;
        EXPECT_EQ(Quests(*level).state, (Bytes{4})) << c.name;
        EXPECT_TRUE(lines.empty()) << c.name;
    }
}

TEST_F(LevelSaveTest, EveryCutBlockFailsAndTakesNothing) {
    const Bytes bytes = SmallBattle().Build();
    // Runs from an empty block to one that lacks a single byte. In the longest cuts the unit
    // records are complete, and still no unit may be created because the quest state cannot be
    // read.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        Lines lines;
        auto level = ReadyForSavedGame(lines);
        BinaryReader reader(cut);
        EXPECT_THROW(level->Load(reader, LevelData::SAVE_VERSION), EndOfStreamException) << size << " bytes";
        EXPECT_TRUE(level->GetUnits().empty());
        EXPECT_TRUE(lines.empty()) << size << " bytes";
    }
}

TEST_F(LevelSaveTest, ALevelThatHoldsUnitsRefusesASavedGame) {
    Lines lines;
    auto level = ReadyForSavedGame(lines);
    level->UnitCreated(level->CreateUnit(0, SOLDIER, 0, 1));
    const Bytes bytes = SmallBattle().Build();
    BinaryReader reader(bytes);
    try {
        level->Load(reader, LevelData::SAVE_VERSION);
        FAIL() << "loaded over a unit";
    } catch (const SavedGameException& e) {
        EXPECT_STREQ(
            e.what(),
            "Saved game: the level already holds units; a saved game loads into a level read without its "
            "file's units");
    }
    // The refusal comes before the first read, so the caller's reader still stands at the start of
    // the block.
    EXPECT_EQ(reader.Position(), 0u);
}

}  // namespace
}  // namespace BrasskeepServer
