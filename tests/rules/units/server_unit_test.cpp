/*
 * Checks a unit from its creation on: the values taken from its template, the deck its level
 * selects, action points, the cells and covers it holds, the turn reset, bulk stat changes,
 * overwatch and the predicates of its type. Units come from the level, mostly through Create on an
 * open 8 x 8 map, and recorders on the level and the unit show what is reported as well as what
 * changes. Card and deck tables must be filled before a unit with a deck is created, because its
 * deck and slots are settled then. Creation itself raises an event, so tests clear the recorder
 * before comparing.
 */
#include "rules/units/server_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "rules/cells/cell_data.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;
using BrasskeepTest::Positions;
using BrasskeepTest::RecordingEvents;
using BrasskeepTest::RecordingUnitListener;
using Lines = std::vector<std::string>;

class ServerUnitTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        level = MakeLevel(
            "........\n"
            "........\n"
            "........\n"
            "........\n"
            "........\n"
            "........\n"
            "........\n"
            "........");
        level->AddGameEventsListener(&events);
    }
    void TearDown() override {
        // The level keeps a pointer to `events`, which is declared after `level` and so would be
        // destroyed before it. Releasing the level here keeps the recorder alive for as long as it
        // is needed.
        level.reset();
        RulesTables::TearDown();
    }

    // Cards 1..n with ammo 4 each, and decks: 100 = {1, 2}, 200 = {1, 2, 3, 4, 5}.
    void FillCardsAndDecks() {
        std::vector<GameData::CardData> cards;
        for (int id = 1; id <= 5; ++id) {
            GameData::CardData card = MakeCard(id);
            card.ammoCapacity = 4;
            cards.push_back(card);
        }
        // Decks name their cards by id, so the cards are stored before the decks.
        GameData::CardsDB::SetItems(cards);
        const std::vector<int> two = {1, 2};
        const std::vector<int> five = {1, 2, 3, 4, 5};
        std::vector<GameData::DeckData> decks;
        decks.emplace_back(100, two);
        decks.emplace_back(200, five);
        GameData::DecksDB::SetItems(std::move(decks));
    }

    // The argument order differs from LevelData::CreateUnit: here the team comes last and the
    // level second. The quest object id is fixed at 0.
    ServerUnit* Create(const GameData::UnitData& data, int unitLevel = 1,
                       int deckId = ServerUnit::PLAYER_DECK_ID, int team = 0) {
        return level->CreateUnit(0, data, team, unitLevel, deckId);
    }

    std::unique_ptr<LevelData> level;
    RecordingEvents events;
};

TEST_F(ServerUnitTest, CreationTakesTheTemplateAndHealthFormula) {
    GameData::UnitData data = MakeUnitData(31, UnitType::UnitWithAI, 1);
    data.health = 12;
    data.maxHealthCoeff1 = 2.0f;
    data.maxHealthCoeff2 = 5.0f;  // (2 x 10 + 12) = 32, rounded down to a multiple of 5
    data.movePoints = 3;
    data.defencePoints = 1;
    data.visibilityRange = 65;
    data.playerUnitType = AccountTypes::PlayerUnits::Hero;
    data.agressiveBehaviorType = BrainTypes::AgressiveBehaviorType::Normal;
    // The template has no level bands, so a request for a deck from the list falls back to the
    // player's deck id and an AI difficulty of 100.
    ServerUnit* unit = level->CreateUnit(7, data, 1, 6, ServerUnit::DECK_FROM_LIST_ID);

    EXPECT_EQ(unit->questObjectId, 7);
    EXPECT_EQ(unit->id, 1);
    EXPECT_EQ(unit->dataId, 31);
    EXPECT_EQ(unit->GetUnitType(), UnitType::UnitWithAI);
    EXPECT_EQ(unit->maxHealth, 30);
    EXPECT_EQ(unit->health, 30);
    EXPECT_EQ(unit->movePoints, 3);
    EXPECT_EQ(unit->defencePoints, 1);
    // The range is stored in tenths: 65 reads as 6.5 cells.
    EXPECT_FLOAT_EQ(unit->GetVisibilityRange(), 6.5f);
    EXPECT_TRUE(unit->IsMainHero());
    EXPECT_EQ(unit->team, 1);
    EXPECT_EQ(unit->unitLevel, 6);
    EXPECT_EQ(unit->killedByTeam, -1);
    EXPECT_EQ(unit->deckId, ServerUnit::PLAYER_DECK_ID);  // no level band
    EXPECT_EQ(unit->aiDifficulty, 100);
    EXPECT_EQ(unit->GetActionPoints(), 2);
    EXPECT_EQ(unit->GetCell(), nullptr);
    EXPECT_EQ(unit->deathCard, nullptr);
    EXPECT_EQ(unit->GetMaxCover(), CoverType::None);
    EXPECT_EQ(events.lines, Lines{"UnitActionPointsAdded 2"});
    // Ids count up within a level, even for the same template. The event of this second creation
    // is cleared below, before the turret is made.
    EXPECT_EQ(level->CreateUnit(7, data, 1, 6, ServerUnit::DECK_FROM_LIST_ID)->id, 2);

    events.lines.clear();
    // A turret starts with one action point where the unit above has two, and the event carries
    // that number.
    ServerUnit* turret = Create(MakeUnitData(2, UnitType::Turret));
    EXPECT_EQ(turret->GetActionPoints(), 1);
    EXPECT_EQ(events.lines, Lines{"UnitActionPointsAdded 1"});
}

TEST_F(ServerUnitTest, DeckComesFromTheLevelBandsAndFillsTheSlots) {
    FillCardsAndDecks();
    GameData::UnitData data = MakeUnitData(5);
    // The three lists run in parallel: entry n of each belongs to the band that starts at level n
    // of `levels`.
    data.levels = {3, 6, 6, 9};
    data.decks = {100, 200, 100, 100};
    data.aiDifficulties = {10, 20, 30, 40};

    // Level 2 lies below the first band, at 3, so no deck is chosen, the slots stay empty and the
    // difficulty keeps its default.
    ServerUnit* low = Create(data, 2, ServerUnit::DECK_FROM_LIST_ID);
    EXPECT_EQ(low->deckId, -1);
    EXPECT_TRUE(low->GetDeck().empty());
    EXPECT_FALSE(low->GetEquipment()[0].HasCard());
    EXPECT_EQ(low->aiDifficulty, 100);

    // Level 8 reaches the bands at 3, 6 and 6 but not 9. The highest reached is 6, and its first
    // entry gives deck 200 and difficulty 20.
    ServerUnit* tied = Create(data, 8, ServerUnit::DECK_FROM_LIST_ID);  // two bands at 6: the first wins
    EXPECT_EQ(tied->deckId, 200);
    EXPECT_EQ(tied->aiDifficulty, 20);
    ASSERT_EQ(tied->GetDeck().size(), 5u);
    // The first three cards of the deck are equipped in order with full ammo. They also stay in
    // the deck, which still has five.
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(tied->GetEquipment()[slot].card->id, slot + 1);
        EXPECT_EQ(tied->GetEquipment()[slot].ammoCapacity, 4);
    }

    // An explicit deck id bypasses the bands, so level 1 is no hindrance. Two cards fill two slots
    // and the third stays empty.
    ServerUnit* two = Create(data, 1, 100);
    EXPECT_EQ(two->GetEquipment()[1].card->id, 2);
    EXPECT_FALSE(two->GetEquipment()[2].HasCard());

    BrasskeepTest::CaptureLog log;
    // An unknown deck is logged, not thrown: the unit is still created, keeps the requested id and
    // has an empty deck.
    ServerUnit* missing = level->CreateUnit(0, data, 0, 1, 77);
    EXPECT_EQ(log.Errors(), Lines{"Requested deck data not found: 77"});
    EXPECT_EQ(missing->deckId, 77);
    EXPECT_TRUE(missing->GetDeck().empty());
}

TEST_F(ServerUnitTest, MateCardsClimbTheirChainByLevelsAboveTheBand) {
    std::vector<GameData::CardData> cards = {MakeCard(10), MakeCard(11), MakeCard(12)};
    // The cards form one chain, 10 to 11 to 12, linked in both directions; 12 has no greater card
    // and ends it.
    cards[0].greaterCardId = 11;
    cards[1].lesserCardId = 10;
    cards[1].greaterCardId = 12;
    cards[2].lesserCardId = 11;
    GameData::CardsDB::SetItems(cards);
    const std::vector<int> ids = {10, 11};
    std::vector<GameData::DeckData> decks;
    decks.emplace_back(300, ids);
    GameData::DecksDB::SetItems(std::move(decks));
    // Steps up are the levels above the band divided by this, rounded down. With the band at 1,
    // level 3 gives (3 - 1) / 2 = 1 step and level 5 gives 2.
    GameData::GameParameters::mateCardUpgradeCoeff = 2;

    GameData::UnitData mate = MakeUnitData(8);
    mate.playerUnitType = AccountTypes::PlayerUnits::Mate2;
    mate.levels = {1};
    mate.decks = {300};
    mate.aiDifficulties = {0};
    // Makes a new mate for each level asked about, since the climb happens while the deck is built
    // at creation.
    const auto deckIds = [&](int unitLevel) {
        std::vector<int> result;
        for (const auto& card : Create(mate, unitLevel, ServerUnit::DECK_FROM_LIST_ID)->GetDeck()) {
            result.push_back(card->id);
        }
        return result;
    };
    EXPECT_EQ(deckIds(2), (std::vector<int>{10, 11}));  // one level above: less than the coefficient
    EXPECT_EQ(deckIds(3), (std::vector<int>{11, 12}));
    EXPECT_EQ(deckIds(5), (std::vector<int>{12, 12}));  // two steps, the second card stops at the top

    // The same template without a mate type does not climb: level 9 would be worth four steps, yet
    // the first card is still 10.
    GameData::UnitData enemy = mate;
    enemy.playerUnitType = AccountTypes::PlayerUnits::None;
    EXPECT_EQ(Create(enemy, 9, ServerUnit::DECK_FROM_LIST_ID)->GetDeck().front()->id, 10);

    GameData::GameParameters::mateCardUpgradeCoeff = 0;  // no climbing rather than a division by zero
    EXPECT_EQ(deckIds(9), (std::vector<int>{10, 11}));
}

TEST_F(ServerUnitTest, ActionPointsNeverDropBelowZeroButTheChangeIsReported) {
    ServerUnit* unit = Create(MakeUnitData(1));
    RecordingUnitListener listener;
    unit->Subscribe(&listener);
    events.lines.clear();
    // 2 - 5 is held at 0, but the listener and the event both carry the -5 that was asked for.
    unit->ChangeActionPoints(-5);
    EXPECT_EQ(unit->GetActionPoints(), 0);
    EXPECT_EQ(listener.lines, Lines{"OnActionPointsChanged -5"});
    EXPECT_EQ(events.lines, Lines{"UnitActionPointsAdded -5"});
    const auto* e = events.events.back()->As<GameEvents::GameUnitEventWithValue>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->unit, unit);
    EXPECT_FALSE(unit->CanPerformAction());

    // Setting reports the difference from the current value, here 3 - 0.
    unit->SetActionPoints(3);
    EXPECT_EQ(unit->GetActionPoints(), 3);
    EXPECT_EQ(listener.lines.back(), "OnActionPointsChanged 3");
    // 3 plus the largest int would overflow, so the sum stops at the largest int.
    unit->ChangeActionPoints(2147483647);
    EXPECT_EQ(unit->GetActionPoints(), 2147483647);
    unit->Unsubscribe(&listener);
}

TEST_F(ServerUnitTest, BigUnitCoversItsSquareAndFacesWithOneEdge) {
    // The third argument is the side of the square. The cell given to SetCell is its lowest
    // corner, so (3, 4) covers columns 3 to 4 and rows 4 to 5.
    ServerUnit* unit = Create(MakeUnitData(1, UnitType::Unit, 2));
    unit->SetDirection(UnitDirection::Right);
    unit->SetCell(level->GetCell(3, 4));
    // Front cells are the edge of the unit's own square on the side it faces, not the cells beyond
    // it. Facing Right that is column 4; Up is the higher row.
    EXPECT_EQ(Positions(unit->GetFrontCells()), (Lines{"(4 , 4)", "(4 , 5)"}));
    EXPECT_EQ(Positions(unit->GetOccupiedCells()), (Lines{"(3 , 4)", "(3 , 5)", "(4 , 4)", "(4 , 5)"}));
    for (const CellData* cell : unit->GetOccupiedCells()) {
        EXPECT_EQ(cell->GetOccupant(), unit);
    }
    const std::vector<std::pair<UnitDirection, Lines>> fronts = {
        {UnitDirection::Up, {"(3 , 5)", "(4 , 5)"}},
        {UnitDirection::Down, {"(3 , 4)", "(4 , 4)"}},
        {UnitDirection::Left, {"(3 , 4)", "(3 , 5)"}},
    };
    for (const auto& [facing, cells] : fronts) {
        unit->SetDirection(facing);
        EXPECT_EQ(Positions(unit->GetFrontCells()), cells) << EnumName(facing);
    }
    // At the map's edge the missing cells are empty entries.
    EXPECT_EQ(Positions(unit->GetOccupiedCells(level->GetCell(7, 7))),
              (Lines{"(7 , 7)", "null", "null", "null"}));
    EXPECT_TRUE(unit->GetFrontCells(nullptr).empty());

    ServerUnit* small = Create(MakeUnitData(1));
    small->SetDirection(UnitDirection::Left);
    // A unit of size 1 has its own cell as its front, whichever way it faces.
    EXPECT_EQ(Positions(small->GetFrontCells(level->GetCell(1, 1))), Lines{"(1 , 1)"});

    // The lists without a copy give the same cells, for either size, anchored anywhere.
    small->SetCell(level->GetCell(1, 1));
    // Copies the span into a vector, so that both forms go through the same Positions text.
    const auto same = [](std::span<CellData* const> cells) {
        return Positions(std::vector<CellData*>(cells.begin(), cells.end()));
    };
    for (ServerUnit* u : {unit, small}) {
        // The anchors cover the unit's own cell, a free one inside the map, the corner where a big
        // unit loses three cells, and none at all.
        for (CellData* anchor :
             {u->GetCell(), level->GetCell(6, 2), level->GetCell(7, 7), static_cast<CellData*>(nullptr)}) {
            // The caller provides the scratch and keeps it alive while the returned cells are
            // read.
            ServerUnit::CellsScratch scratch;
            EXPECT_EQ(same(u->OccupiedCellsAt(anchor, scratch)), Positions(u->GetOccupiedCells(anchor)));
        }
        ServerUnit::CellsScratch scratch;
        EXPECT_EQ(same(u->FrontCells(scratch)), Positions(u->GetFrontCells()));
    }
}

TEST_F(ServerUnitTest, SetCellMovesOccupancyAndReadsTheCovers) {
    // The first line of the drawing is the highest row, so the centre (1, 1) has the wall above
    // it, the low cover to its left and the high cover to its right.
    const auto covered = MakeLevel(
        ".#.\n"
        "L.H\n"
        "...");
    ServerUnit* unit = covered->CreateUnit(0, MakeUnitData(1), 0, 1, 0);
    RecordingUnitListener listener;
    unit->Subscribe(&listener);
    CellData* centre = covered->GetCell(1, 1);
    unit->SetCell(centre);
    EXPECT_EQ(centre->GetOccupant(), unit);
    EXPECT_EQ(unit->GetCoverType(UnitDirection::Up), CoverType::Full);
    EXPECT_EQ(unit->GetCoverType(UnitDirection::Left), CoverType::Low);
    EXPECT_EQ(unit->GetCoverType(UnitDirection::Right), CoverType::High);
    EXPECT_EQ(unit->GetCoverType(UnitDirection::Down), CoverType::None);
    // The maximum is taken over the four sides, and Full outranks High and Low.
    EXPECT_EQ(unit->GetMaxCover(), CoverType::Full);

    // Moving frees the old cell, remembers it as the previous one and reads the covers again:
    // above (0, 0) lies the low cover.
    unit->SetCell(covered->GetCell(0, 0));
    EXPECT_FALSE(centre->IsBusy());
    EXPECT_EQ(unit->GetPrevCell(), centre);
    EXPECT_EQ(unit->GetCoverType(UnitDirection::Up), CoverType::Low);

    // A null cell takes the unit off the map: its cell is freed and its covers are cleared.
    // Listeners still hear of it like any other move.
    unit->SetCell(nullptr);
    EXPECT_TRUE(unit->GetOccupiedCells().empty());
    EXPECT_EQ(unit->GetMaxCover(), CoverType::None);
    EXPECT_FALSE(covered->GetCell(0, 0)->IsBusy());
    EXPECT_EQ(listener.lines, (Lines{"OnSetCell", "OnSetCell", "OnSetCell"}));

    // RestoreCell takes the previous anchor back without touching the cells.
    unit->RestoreCell();
    EXPECT_EQ(unit->GetCell(), covered->GetCell(0, 0));
    EXPECT_FALSE(covered->GetCell(0, 0)->IsBusy());
    unit->Unsubscribe(&listener);
}

TEST_F(ServerUnitTest, StaticUnitsLeaveBlockedCellsAndMinesNeverOccupy) {
    // When a static unit moves away, the cell it leaves stays busy for good although no unit
    // occupies it. Code must therefore not take a busy cell to have an occupant.
    ServerUnit* statue = Create(MakeUnitData(1, UnitType::StaticUnit));
    CellData* plinth = level->GetCell(2, 2);
    statue->SetCell(plinth);
    statue->SetCell(level->GetCell(5, 5));
    EXPECT_TRUE(plinth->IsAlwaysBusy());
    EXPECT_TRUE(plinth->IsBusy());
    EXPECT_EQ(plinth->GetOccupant(), nullptr);

    // These types stand on a cell without occupying it, which is why all four can be put on the
    // same one here. Arriving by a move makes no difference.
    for (const UnitType type : {UnitType::Mine, UnitType::Grenade, UnitType::PowerUp, UnitType::Ooze}) {
        ServerUnit* object = Create(MakeUnitData(1, type));
        CellData* cell = level->GetCell(1, 1);
        object->SetCell(cell);
        EXPECT_FALSE(cell->IsBusy()) << static_cast<int>(type);
        EXPECT_EQ(object->GetCell(), cell);
        object->SetCell(level->GetCell(1, 2));
        EXPECT_FALSE(level->GetCell(1, 2)->IsBusy()) << static_cast<int>(type);
    }
}

TEST_F(ServerUnitTest, PrepareForTurnResetsTheTurnAndReportsIt) {
    ServerUnit* unit = Create(MakeUnitData(1));
    // One point is left, so it is the overwatch that stops the unit from acting, not a lack of
    // points.
    unit->ChangeActionPoints(-1);
    unit->StartOverwatch();
    EXPECT_FALSE(unit->CanPerformAction());
    events.lines.clear();
    unit->PrepareForTurn();
    // The turn is announced before the points are refilled, and the refill reports what was added,
    // 2 - 1 = 1, not the new total.
    EXPECT_EQ(events.lines, (Lines{"UnitPreparedForTurn", "UnitActionPointsAdded 1"}));
    EXPECT_EQ(unit->GetOverwatchState(), ServerUnit::OverwatchState::None);
    EXPECT_EQ(unit->GetActionPoints(), 2);
    EXPECT_TRUE(unit->CanPerformAction());
    EXPECT_FALSE(unit->HasUsedCards());
}

TEST_F(ServerUnitTest, SetStatsChangesOnlyValidValues) {
    GameData::CardsDB::SetItems({MakeCard(40)});
    ServerUnit* unit = Create(MakeUnitData(1));
    RecordingUnitListener listener;
    unit->Subscribe(&listener);
    events.lines.clear();

    // A value of -1 leaves its stat alone. With nothing to change no event goes out, but the
    // listener is told once all the same.
    unit->SetStats(-1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(listener.lines, Lines{"OnSetStats"});
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(unit->health, 10);

    // Bad values are skipped one by one while the good ones still apply: the points go from 2 to
    // 5, reported as 3.
    unit->SetStats(11, 0, 4, 0, 5, 0, 0, 40);  // health above the maximum and 4 defence are ignored
    EXPECT_EQ(unit->health, 10);
    EXPECT_EQ(unit->defencePoints, 0);
    EXPECT_EQ(unit->GetActionPoints(), 5);
    EXPECT_TRUE(unit->IsBlind());
    EXPECT_EQ(unit->deathCard->id, 40);
    EXPECT_EQ(events.lines, Lines{"UnitActionPointsAdded 3"});

    // 0 is a valid health and 3 is the highest defence accepted. A death card id of 0 removes the
    // card, whereas -1 would keep it.
    unit->SetStats(0, -1, 3, -1, -1, -1, -1, 0);
    EXPECT_EQ(unit->health, 0);
    EXPECT_EQ(unit->defencePoints, 3);
    EXPECT_EQ(unit->deathCard, nullptr);
    EXPECT_THROW(unit->SetStats(-1, -1, -1, -1, -1, -1, -1, 41), std::exception);
    unit->Unsubscribe(&listener);
}

TEST_F(ServerUnitTest, SetStatsWithAMissingDeathCardChangesNothingAndTellsNobody) {
    GameData::CardsDB::SetItems({MakeCard(40)});
    ServerUnit* unit = Create(MakeUnitData(1));
    // Health starts below the 9 asked for later, and 9 is within the maximum of 10, so a write
    // made too early would show.
    unit->health = 6;
    RecordingUnitListener listener;
    unit->Subscribe(&listener);
    events.lines.clear();
    try {
        // The other values are all acceptable; only card 41 does not exist. The card has to be
        // looked up before the first stat is written or anyone is told, or the unit would be left
        // half changed.
        unit->SetStats(9, -1, 2, -1, 5, -1, 0, 41);
        FAIL() << "a missing death card was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Requested card does not exits: 41");
    }
    EXPECT_EQ(unit->health, 6);
    EXPECT_EQ(unit->defencePoints, 0);
    EXPECT_EQ(unit->GetActionPoints(), 2);
    EXPECT_EQ(unit->visibilityRange, 50);
    EXPECT_EQ(unit->deathCard, nullptr);
    EXPECT_TRUE(listener.lines.empty());
    EXPECT_TRUE(events.lines.empty());
    unit->Unsubscribe(&listener);
}

TEST_F(ServerUnitTest, OverwatchFiresNothingWhileCardsHaveNoOverwatchChance) {
    FillCardsAndDecks();
    // Deck 100 puts cards with ammo into the guard's slots, and the runner is on the other team,
    // so neither an empty slot nor a shared team explains the silence.
    ServerUnit* guard = Create(MakeUnitData(1), 1, 100);
    ServerUnit* runner = Create(MakeUnitData(1), 1, ServerUnit::PLAYER_DECK_ID, 1);
    guard->SetCell(level->GetCell(0, 0));
    runner->SetCell(level->GetCell(0, 2));
    int shots = 0;
    // Shots are counted here instead of being carried out.
    level->SetOverwatchShotHandler(
        [&shots](ServerUnit&, int, const GameData::CardData&, CellData&) { ++shots; });

    // The script is empty because no draw is expected either. The guard stays ready and keeps its
    // ammo.
    BrasskeepTest::ScopedRandom noDraw;
    guard->StartOverwatch();
    guard->CheckAndApplyOverwatch(runner);
    EXPECT_EQ(shots, 0);
    EXPECT_EQ(guard->GetOverwatchState(), ServerUnit::OverwatchState::Ready);
    EXPECT_EQ(guard->GetEquipment()[0].ammoCapacity, 4);
    EXPECT_THROW(guard->CheckAndApplyOverwatch(nullptr), std::invalid_argument);
}

TEST_F(ServerUnitTest, TypePredicates) {
    // The flags do not follow from one another. A turret can move and yet is never missed, a
    // barrel is targetable but does not move, and a chest blocks its cell without visiting trigger
    // zones.
    struct Case {
        UnitType type;
        bool movable, targetable, neverMiss, blocking, visitsZones;
    };
    const std::vector<Case> cases = {
        {UnitType::Unit, true, true, false, true, true},
        {UnitType::Barrel, false, true, true, true, true},
        {UnitType::Chest, false, false, true, true, false},
        {UnitType::Mine, false, false, true, false, false},
        {UnitType::StaticUnit, false, true, true, true, true},
        {UnitType::Pet_2, true, true, false, true, true},
        {UnitType::Turret, true, true, true, true, true},
        {UnitType::Ooze, false, false, true, false, false},
        {UnitType::SemiStatic, false, true, true, true, true},
        {UnitType::None, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        const ServerUnit* unit = Create(MakeUnitData(1, c.type));
        EXPECT_EQ(unit->IsMovable(), c.movable) << static_cast<int>(c.type);
        EXPECT_EQ(unit->IsTargetable(), c.targetable) << static_cast<int>(c.type);
        EXPECT_EQ(unit->IsNeverMissTarget(), c.neverMiss) << static_cast<int>(c.type);
        EXPECT_EQ(unit->IsBlockingCell(), c.blocking) << static_cast<int>(c.type);
        EXPECT_EQ(unit->CanVisitTriggerZone(), c.visitsZones) << static_cast<int>(c.type);
    }
    // The remaining predicates are checked with one type apiece, the last of them for a type that
    // must answer no.
    EXPECT_TRUE(Create(MakeUnitData(1, UnitType::TurretAI))->IsControllerByAi());
    EXPECT_TRUE(Create(MakeUnitData(1, UnitType::SemiStatic))->DontDestroyModelAfterDeath());
    EXPECT_TRUE(Create(MakeUnitData(1, UnitType::Grenade))->IsReactsOnSpawnerTurn());
    EXPECT_TRUE(Create(MakeUnitData(1, UnitType::PowerUp))->IsReactOnLastStep());
    EXPECT_TRUE(Create(MakeUnitData(1, UnitType::Chest))->IsReactsOnTouch());
    EXPECT_FALSE(Create(MakeUnitData(1, UnitType::Unit))->IsAlwaysAggred());
}

TEST_F(ServerUnitTest, OwnersListenersAndConfig) {
    ServerUnit* hero = Create(MakeUnitData(1));
    ServerUnit* mine = Create(MakeUnitData(2, UnitType::Mine));
    // A mine takes an owner, but a plain unit ignores the call, so the two cannot end up owning
    // each other.
    mine->SetOwner(hero);
    hero->SetOwner(mine);
    EXPECT_EQ(mine->owner, hero);
    EXPECT_EQ(hero->owner, nullptr);

    RecordingUnitListener first;
    RecordingUnitListener second;
    // Subscribing the same listener twice registers it once and null is ignored, so each recorder
    // hears the upgrade a single time. One Unsubscribe is then enough to silence it.
    hero->Subscribe(&first);
    hero->Subscribe(&first);
    hero->Subscribe(nullptr);
    hero->Subscribe(&second);
    hero->AddVisualUpgrade(3);
    EXPECT_EQ(first.lines, Lines{"AccessoryAdded 3"});
    EXPECT_EQ(second.lines, Lines{"AccessoryAdded 3"});
    hero->Unsubscribe(&first);
    hero->AddVisualUpgrade(4);
    EXPECT_EQ(first.lines.size(), 1u);
    hero->Unsubscribe(&second);

    // The config overrides the unit's level; with this template the maximum health stays at 10
    // even at level 12.
    AccountData::MateConfig config;
    config.level = 12;
    hero->ApplyUserConfig(config);
    EXPECT_EQ(hero->unitLevel, 12);
    EXPECT_EQ(hero->maxHealth, 10);
    // The flag stays up from the start call until the end call, so the two have to be paired.
    hero->StartChangeFromAction();
    EXPECT_TRUE(hero->isChangeFromAction);
    hero->EndChangeFromAction();
    EXPECT_FALSE(hero->isChangeFromAction);
}

}  // namespace
}  // namespace BrasskeepServer
