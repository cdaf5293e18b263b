#include "battle/ai/brain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/ranges/range_models.h"
#include "foundation/core/seeded_random.h"
#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/serializer/serializer.h"
#include "rules/level/level_data.h"
#include "tests/battle/support/battle_fixtures.h"
#include "tests/support/scripted_random.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::CoverType;
using BrasskeepServer::LevelData;
using BrasskeepServer::ServerUnit;
using BrasskeepServer::UseCardRequest;
using BrasskeepServer::GameData::CardData;
using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::PlaceUnit;
using BehaviorType = Brain::BehaviorType;

// "<action> slot <slot> -> (i, j) ap <points>" of a decision, "none" for the end of the turn.
std::string Describe(const std::unique_ptr<UseCardRequest>& request) {
    if (request == nullptr) {
        return "none";
    }
    const char* action = request->action == UseCardRequest::ACTION_MOVE  ? "move"
                         : request->action == UseCardRequest::ACTION_USE ? "use"
                                                                         : "reload";
    return std::string(action) + " slot " + std::to_string(request->cardIndex) + " -> (" +
           std::to_string(request->targetCellI) + ", " + std::to_string(request->targetCellJ) + ") ap " +
           std::to_string(request->actionPoints);
}

// Describe of the decision Think sends for the list: the first of the largest weight.
std::string Heaviest(const std::vector<AbstractBehavior::Decision>& decisions) {
    const AbstractBehavior::Decision* best = nullptr;
    for (const auto& decision : decisions) {
        if (best == nullptr || decision.weight > best->weight) {
            best = &decision;
        }
    }
    return best != nullptr ? Describe(best->operation) : "none";
}

class BrainTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        for (const auto& [cover, percent] : {std::pair{CoverType::None, 100}, std::pair{CoverType::Low, 75},
                                             std::pair{CoverType::High, 50}}) {
            BrasskeepServer::GameData::CoverData record;
            record.id = static_cast<int>(cover);
            record.damagePercent = percent;
            BrasskeepServer::GameData::CoversDB::Instance().AddItem(
                BrasskeepServer::Serializer::GetData(record));
        }
    }

    // A weapon aimed at enemies; range in tenths of a cell.
    static std::shared_ptr<const CardData> Gun(int id, int range, int minDamage, int maxDamage,
                                               int accuracy = 100, int ammo = 0) {
        CardData card = MakeCard(id, range);
        card.selectionType = CardData::SelectionType::Unit;
        card.targetType = CardData::TargetType::Enemy;
        card.actionType = CardData::ActionType::Damage;
        card.actionParameters = {minDamage, maxDamage, 0};
        card.accuracy = accuracy;
        card.ammoCapacity = ammo;
        return std::make_shared<const CardData>(card);
    }
    static std::shared_ptr<const CardData> Boots(int id, int movePoints) {
        CardData card = MakeCard(id);
        card.type = CardData::Type::Move;
        card.actionType = CardData::ActionType::None;
        card.movePoints = movePoints;
        return std::make_shared<const CardData>(card);
    }
    // A computer unit of team 1 with its cards in slots 0, 1, ... and the given action points.
    static ServerUnit* Shooter(LevelData& level, int i, int j, int actionPoints,
                               std::initializer_list<std::shared_ptr<const CardData>> cards,
                               BehaviorType behavior = BehaviorType::Agressive) {
        ServerUnit* unit = Join(level, PlaceUnit(level, i, j, 1));
        int slot = 0;
        for (const auto& card : cards) {
            unit->Equip(card, slot++);
        }
        unit->aiBehavior = behavior;
        unit->SetActionPoints(actionPoints);
        return unit;
    }
    static ServerUnit* Join(LevelData& level, ServerUnit* unit) {
        level.UnitCreated(unit);
        return unit;
    }
    // A player's unit of team 0, part of the level's units.
    static ServerUnit* Enemy(LevelData& level, int i, int j) {
        return Join(level, PlaceUnit(level, i, j, 0));
    }
    static std::string Decide(LevelData& level, ServerUnit* unit, bool checkRulesTargeting = false) {
        RangeModels models(level);
        Brain brain(level, models);
        brain.SetCheckRulesTargeting(checkRulesTargeting);
        brain.SetUnit(unit);
        // The brain decides without drawing from the generator.
        BrasskeepTest::ScopedRandom random;
        return Describe(brain.Think());
    }
};

TEST_F(BrainTest, StandingUnitStandsUntilAggroedThenAttacks) {
    const auto level = MakeLevel("......");
    ServerUnit* unit = Shooter(*level, 0, 0, 2, {Gun(1, 50, 10, 10)}, BehaviorType::Standing);
    unit->creepGroup = 7;
    PlaceUnit(*level, 3, 0, 0);  // not joined to the level, so its arrival in sight aggroes no one
    RangeModels models(*level);
    Brain brain(*level, models);
    BrasskeepTest::ScopedRandom random;

    brain.SetUnit(unit);
    EXPECT_EQ(Describe(brain.Think()), "none");
    EXPECT_EQ(brain.GetUnit(), nullptr);
    EXPECT_EQ(Describe(brain.Think()), "none");

    level->AddAggredGroup(7);
    brain.SetUnit(unit);
    EXPECT_EQ(Describe(brain.Think()), "use slot 0 -> (3, 0) ap 2");
    EXPECT_EQ(brain.GetUnit(), unit);
}

TEST_F(BrainTest, EveryOtherBehaviourAttacksWithoutAggro) {
    for (const BehaviorType behavior : {BehaviorType::Agressive, BehaviorType::Defensive}) {
        const auto level = MakeLevel("......");
        ServerUnit* unit = Shooter(*level, 0, 0, 3, {Gun(1, 50, 10, 10)}, behavior);
        Enemy(*level, 3, 0);
        EXPECT_EQ(Decide(*level, unit), "use slot 0 -> (3, 0) ap 3")
            << BrasskeepServer::BrainTypes::EnumName(behavior);
    }
}

TEST_F(BrainTest, UnitThatCannotActEndsItsTurn) {
    const auto level = MakeLevel("......");
    ServerUnit* tired = Shooter(*level, 0, 0, 0, {Gun(1, 50, 10, 10)});
    ServerUnit* watching = Shooter(*level, 1, 0, 2, {Gun(1, 50, 10, 10)});
    watching->StartOverwatch();
    Enemy(*level, 4, 0);
    EXPECT_EQ(Decide(*level, tired), "none");
    EXPECT_EQ(Decide(*level, watching), "none");
}

TEST_F(BrainTest, HeaviestDecisionWinsAndTheFirstOfEqualOnes) {
    struct Case {
        const char* what;
        int actionPoints;
        std::shared_ptr<const CardData> slot0;
        std::shared_ptr<const CardData> slot1;
        bool spendAmmo;  // of slot 0, so it can be reloaded
        const char* expected;
    };
    // The target has 10 health; a shot of average damage d at accuracy 100 weighs d / 10.
    const Case cases[] = {
        {"expected kills: the heavier", 3, Gun(1, 50, 12, 12), Gun(2, 50, 15, 15), false,
         "use slot 1 -> (3, 0) ap 3"},
        {"two equal guns: the first", 2, Gun(1, 50, 6, 6), Gun(2, 50, 6, 6), false,
         "use slot 0 -> (3, 0) ap 2"},
        {"a sure kill beats a reload listed after it", 2, Gun(1, 50, 10, 10, 100, 2), nullptr, true,
         "use slot 0 -> (3, 0) ap 2"},
        {"a reload beats a shot below a kill", 2, Gun(1, 50, 5, 5, 100, 2), nullptr, true,
         "reload slot 0 -> (0, 0) ap 1"},
        {"with one point no reload", 1, Gun(1, 50, 5, 5, 100, 2), nullptr, true, "use slot 0 -> (3, 0) ap 1"},
        {"truncated average and accuracy", 2, Gun(1, 50, 9, 12, 90), Gun(2, 50, 10, 10, 95), false,
         "use slot 1 -> (3, 0) ap 2"},
    };
    for (const Case& c : cases) {
        const auto level = MakeLevel("......");
        ServerUnit* unit = Shooter(*level, 0, 0, c.actionPoints, {c.slot0});
        if (c.slot1 != nullptr) {
            unit->Equip(c.slot1, 1);
        }
        if (c.spendAmmo) {
            unit->SpendAmmo(0);
        }
        Enemy(*level, 3, 0);
        EXPECT_EQ(Decide(*level, unit), c.expected) << c.what;
    }
}

TEST_F(BrainTest, OutOfReachItMovesToTheFirstCellThatFires) {
    // Reach 1.5 cells: only (2, 0) fires at (3, 0); (1, 0) is reached first and does not.
    const auto level = MakeLevel("......");
    ServerUnit* unit = Shooter(*level, 0, 0, 2, {Gun(1, 15, 5, 5), Boots(2, 4)});
    Enemy(*level, 3, 0);
    EXPECT_EQ(Decide(*level, unit), "move slot 1 -> (2, 0) ap 1");
}

// The range model takes a diagonal neighbour within a reach of 1.5 cells; the rules' targeting
// lays a round card's area by steps and takes only the four side neighbours. Checked, no target and
// no firing cell is weighed that the rules would refuse, wherever the unit would fire from.
TEST_F(BrainTest, CheckedTargetingWeighsOnlyWhatTheRulesReach) {
    struct Case {
        const char* what;
        const char* drawing;
        int unitI, unitJ, actionPoints, movePoints;
        std::vector<std::pair<int, int>> enemies;  // the first has 5 health, the others 10
        const char* unchecked;
        const char* checked;
    };
    const Case cases[] = {
        {"in place: the weaker enemy on the diagonal is passed over",
         "..........\n..........",
         3,
         0,
         2,
         0,
         {{4, 1}, {2, 0}},
         "use slot 0 -> (4, 1) ap 2",
         "use slot 0 -> (2, 0) ap 2"},
        {"a move: to a side neighbour of the enemy",
         "..........\n..........",
         0,
         0,
         2,
         5,
         {{4, 1}},
         "move slot 1 -> (3, 0) ap 1",
         "move slot 1 -> (4, 0) ap 1"},
        // The near enemy's side neighbours are blocked: only the far one can be fired at.
        {"closing in: towards the enemy that can be fired at",
         "...........X..\n..........X.X.",
         7,
         0,
         1,
         1,
         {{11, 0}, {1, 0}},
         "move slot 1 -> (8, 0) ap 1",
         "move slot 1 -> (6, 0) ap 1"},
    };
    CardData round = *Gun(1, 15, 5, 5);
    round.areaType = CardData::AreaType::Round;
    const auto gun = std::make_shared<const CardData>(round);
    for (const Case& c : cases) {
        for (const bool checked : {false, true}) {
            const auto level = MakeLevel(c.drawing);
            ServerUnit* unit =
                Shooter(*level, c.unitI, c.unitJ, c.actionPoints, {gun, Boots(2, c.movePoints)});
            int health = 5;
            for (const auto& [i, j] : c.enemies) {
                Enemy(*level, i, j)->health = health;
                health = 10;
            }
            EXPECT_EQ(Decide(*level, unit, checked), checked ? c.checked : c.unchecked)
                << c.what << (checked ? ", checked" : "");
        }
    }
}

TEST_F(BrainTest, AMoveToAnExpectedKillBeatsAReloadListedAfterIt) {
    // From (2, 0) the shot weighs 10 / 10 = 1, as much as the reload: the first listed wins.
    const auto level = MakeLevel("......");
    ServerUnit* unit = Shooter(*level, 0, 0, 2, {Gun(1, 15, 10, 10, 100, 2), Boots(2, 4)});
    unit->SpendAmmo(0);
    Enemy(*level, 3, 0);
    EXPECT_EQ(Decide(*level, unit), "move slot 1 -> (2, 0) ap 1");
}

TEST_F(BrainTest, FiringCellBehindLessCoverWins) {
    // The enemy stands at (4, 1). In the open the first firing cell reached, (2, 1), wins. With high
    // (low) cover on the enemy's left at (3, 1), a shot from (2, 1) or (2, 0) loses half (a quarter)
    // and one from (3, 0), beside the cover, loses nothing although it is reached later.
    for (const auto& [drawing, expected] : {std::pair{".....\n.....", "move slot 1 -> (2, 1) ap 1"},
                                            std::pair{"...H.\n.....", "move slot 1 -> (3, 0) ap 1"},
                                            std::pair{"...L.\n.....", "move slot 1 -> (3, 0) ap 1"}}) {
        const auto level = MakeLevel(drawing);
        ServerUnit* unit = Shooter(*level, 0, 1, 2, {Gun(1, 25, 8, 8), Boots(2, 5)});
        Enemy(*level, 4, 1);
        EXPECT_EQ(Decide(*level, unit), expected) << drawing;
    }
}

TEST_F(BrainTest, ClosingInStopsOnTheLastReachableCellOfThePath) {
    struct Case {
        const char* what;
        int actionPoints;
        int movePoints;
        const char* expected;
    };
    // The only firing cell is (8, 0), 8 away; the walk stops where the move points end.
    const Case cases[] = {
        {"three move points", 1, 3, "move slot 1 -> (3, 0) ap 1"},
        {"no move points: a move to its own cell", 1, 0, "move slot 1 -> (0, 0) ap 1"},
        {"two action points, nothing to fire at on the way", 2, 3, "move slot 1 -> (3, 0) ap 1"},
    };
    for (const Case& c : cases) {
        const auto level = MakeLevel("..........");
        ServerUnit* unit = Shooter(*level, 0, 0, c.actionPoints, {Gun(1, 15, 5, 5), Boots(2, c.movePoints)});
        Enemy(*level, 9, 0);
        EXPECT_EQ(Decide(*level, unit), c.expected) << c.what;
    }
}

TEST_F(BrainTest, ClosingInOnEqualEnemiesGoesToTheFirstInLevelOrder) {
    for (const bool leftFirst : {true, false}) {
        const auto level = MakeLevel(".........");
        ServerUnit* unit = Shooter(*level, 4, 0, 1, {Gun(1, 15, 5, 5), Boots(2, 2)});
        Enemy(*level, leftFirst ? 0 : 8, 0);
        Enemy(*level, leftFirst ? 8 : 0, 0);
        EXPECT_EQ(Decide(*level, unit),
                  leftFirst ? "move slot 1 -> (2, 0) ap 1" : "move slot 1 -> (6, 0) ap 1");
    }
}

TEST_F(BrainTest, CloserFiringCellOutweighsAFartherOne) {
    // Weight = fatal-wound percent / whole path cost: the near enemy (1 / 3) beats the far one,
    // although the far one is first in level order and its firing cell is as good.
    const auto level = MakeLevel("..........");
    ServerUnit* unit = Shooter(*level, 4, 0, 1, {Gun(1, 15, 5, 5), Boots(2, 1)});
    Enemy(*level, 9, 0);
    Enemy(*level, 0, 0);
    // Left: firing cell (1, 0) at cost 3. Right: (8, 0) at cost 4.
    EXPECT_EQ(Decide(*level, unit), "move slot 1 -> (3, 0) ap 1");
}

TEST_F(BrainTest, LeavingOutFiringCellsThatCannotWinKeepsTheChoice) {
    const auto level = MakeLevel(
        "..........\n"
        "..X...X...\n"
        "....X.....\n"
        ".X....X.X.\n"
        "..........");
    ServerUnit* unit = Shooter(*level, 0, 0, 1, {Gun(1, 25, 5, 5), Boots(2, 2)});
    Enemy(*level, 9, 4);
    Enemy(*level, 5, 4);
    Enemy(*level, 9, 0);
    RangeModels models(*level);
    AgressiveBehavior behavior(models);
    behavior.SetUnit(unit);
    const std::string chosen = Describe(behavior.Think());  // also collects the card tables

    const auto heaviest = [](std::vector<AbstractBehavior::Decision>& decisions) {
        const AbstractBehavior::Decision* best = nullptr;
        for (const auto& decision : decisions) {
            if (best == nullptr || decision.weight > best->weight) {
                best = &decision;
            }
        }
        return best != nullptr ? std::pair{Describe(best->operation), best->weight}
                               : std::pair{std::string(), 0.0f};
    };
    std::vector<AbstractBehavior::Decision> all = behavior.RunSomewhere();
    std::vector<AbstractBehavior::Decision> contenders = behavior.RunSomewhere(true);
    EXPECT_LT(contenders.size(), all.size());
    EXPECT_EQ(heaviest(contenders), heaviest(all));
    EXPECT_EQ(heaviest(all).first, chosen);
}

// Think leaves out, unweighed, what cannot be chosen: a firing cell that cannot outweigh what is
// listed before it or reach a reload listed after it, and a cell to close in from whose best
// possible shot fails the path bound. On many drawn positions, covers of every kind included, its
// choice must be the heaviest of the full lists, which the calls outside a decision build whole.
TEST_F(BrainTest, ThinkChoosesTheHeaviestOfTheFullLists) {
    BrasskeepServer::SeededRandom draw(20261228);
    const char terrain[] = "......LH#X";
    std::map<std::string, int> chosenKinds;
    // The first positions mix every choice; the later ones, wider with short guns and one action
    // point, mostly close in on one of several enemies out of reach.
    for (int position = 0; position < 600; ++position) {
        const bool closingIn = position >= 300;
        const int numI = closingIn ? 16 : 9;
        constexpr int numJ = 5;
        std::string rows[numJ];
        for (std::string& row : rows) {
            for (int i = 0; i < numI; ++i) {
                row += terrain[draw.Next(0, static_cast<int>(sizeof terrain) - 1)];
            }
        }
        // Distinct open cells for the shooter and its enemies.
        std::vector<std::pair<int, int>> spots;
        const int enemies = closingIn ? draw.Next(2, 6) : draw.Next(1, 5);
        while (static_cast<int>(spots.size()) < enemies + 1) {
            const std::pair<int, int> spot{draw.Next(0, numI), draw.Next(0, numJ)};
            if (std::ranges::find(spots, spot) == spots.end()) {
                spots.push_back(spot);
                rows[numJ - 1 - spot.second][static_cast<std::size_t>(spot.first)] = '.';
            }
        }
        std::string drawing;
        for (const std::string& row : rows) {
            drawing += row + "\n";
        }
        drawing.pop_back();
        const auto level = MakeLevel(drawing);
        const int ammo = draw.Next(0, 2) * 2;
        ServerUnit* unit = Shooter(*level, spots[0].first, spots[0].second, closingIn ? 1 : draw.Next(1, 4),
                                   {Gun(1, closingIn ? draw.Next(10, 25) : draw.Next(10, 60), draw.Next(1, 8),
                                        draw.Next(8, 14), draw.Next(50, 101), ammo),
                                    Boots(2, draw.Next(0, 5))});
        if (draw.Next(0, 2) == 1) {
            unit->Equip(Gun(3, draw.Next(10, 60), draw.Next(1, 8), draw.Next(8, 14), draw.Next(50, 101)), 3);
        }
        if (draw.Next(0, 2) == 1) {
            unit->Equip(Boots(4, draw.Next(0, 5)), 4);
        }
        if (ammo > 0 && draw.Next(0, 2) == 1) {
            unit->SpendAmmo(0);
        }
        for (std::size_t k = 1; k < spots.size(); ++k) {
            Enemy(*level, spots[k].first, spots[k].second)->health = draw.Next(1, 25);
        }

        RangeModels models(*level);
        AgressiveBehavior behavior(models);
        // Every other position weighs its firing cells through the rules' targeting.
        behavior.SetCheckRulesTargeting(position % 2 == 1);
        behavior.SetUnit(unit);
        BrasskeepTest::ScopedRandom random;
        const std::string chosen = Describe(behavior.Think());

        std::vector<AbstractBehavior::Decision> full = behavior.AttackSomeoneFromCell(unit->GetCell());
        const bool killInPlace = std::ranges::any_of(full, [](const auto& d) { return d.weight > 1.0f; });
        if (!killInPlace && unit->GetActionPoints() >= 2) {
            std::vector<AbstractBehavior::Decision> moves = behavior.RunSomewhereToAttack();
            std::vector<AbstractBehavior::Decision> reloads = behavior.ReloadSomething(1.0f);
            std::ranges::move(moves, std::back_inserter(full));
            std::ranges::move(reloads, std::back_inserter(full));
        }
        if (full.empty()) {
            full = behavior.RunSomewhere();
            // Closing in: the contenders' choice is the full list's, outside a decision too.
            std::vector<AbstractBehavior::Decision> contenders = behavior.RunSomewhere(true);
            ASSERT_EQ(Heaviest(contenders), Heaviest(full)) << "position " << position << ":\n" << drawing;
            ++chosenKinds["closing in"];
        }
        ASSERT_EQ(chosen, Heaviest(full)) << "position " << position << ":\n" << drawing;
        ++chosenKinds[chosen.substr(0, chosen.find(' '))];
    }
    // Every kind of choice was met, so every leaving-out was put to the test.
    for (const char* kind : {"use", "move", "reload", "closing in"}) {
        EXPECT_GT(chosenKinds[kind], 0) << kind;
    }
}

TEST_F(BrainTest, MoveTowardsATargetThatScoresNothingIsStillTaken) {
    const auto level = MakeLevel("..........");
    ServerUnit* unit = Shooter(*level, 0, 0, 1, {Gun(1, 15, 5, 5, 0), Boots(2, 3)});
    Enemy(*level, 9, 0);
    EXPECT_EQ(Decide(*level, unit), "move slot 1 -> (3, 0) ap 1");
}

TEST_F(BrainTest, CardThatDoesNoDamageIsNoAttack) {
    CardData healCard = MakeCard(3, 50);
    healCard.selectionType = CardData::SelectionType::Unit;
    healCard.targetType = CardData::TargetType::Everyone;
    healCard.actionType = CardData::ActionType::Heal;
    const auto heal = std::make_shared<const CardData>(healCard);
    const auto level = MakeLevel("......");
    ServerUnit* unit = Shooter(*level, 0, 0, 2, {heal, Gun(1, 50, 5, 5)});
    Enemy(*level, 3, 0);
    // A heal in a usable slot is passed over rather than ending the evaluation.
    EXPECT_EQ(Decide(*level, unit), "use slot 1 -> (3, 0) ap 2");

    RangeModels models(*level);
    AgressiveBehavior behavior(models);
    behavior.SetUnit(unit);
    ServerUnit* bestEnemy = unit;
    try {
        behavior.CalculateCellWeightForAttack(unit->GetCell(), *heal, bestEnemy);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Card " + heal->ToString() + " not for attack!");
    }
    EXPECT_EQ(bestEnemy, nullptr);
}

TEST_F(BrainTest, FatalWoundPercentIsTheExpectedShareOfHealthLeft) {
    const auto level = MakeLevel("......");
    ServerUnit* unit = Shooter(*level, 0, 0, 2, {});
    ServerUnit* enemy = Enemy(*level, 3, 0);
    ServerUnit* ally = PlaceUnit(*level, 4, 0, 1);
    RangeModels models(*level);
    AgressiveBehavior behavior(models);
    behavior.SetUnit(unit);
    const auto gun = Gun(1, 50, 3, 4, 80);
    // (3 + 4) / 2 = 3; 3 x 0.5 x 0.8 / 10.
    EXPECT_FLOAT_EQ(behavior.GetFatalWoundPercent(*gun, enemy, 0.5f), 0.12f);
    enemy->health = 2;
    EXPECT_FLOAT_EQ(behavior.GetFatalWoundPercent(*gun, enemy, 1.0f), 1.2f);
    EXPECT_EQ(behavior.GetFatalWoundPercent(*gun, ally, 1.0f), 0.0f);
    EXPECT_EQ(behavior.GetFatalWoundPercent(*gun, nullptr, 1.0f), 0.0f);
    enemy->health = 0;
    EXPECT_EQ(behavior.GetFatalWoundPercent(*gun, enemy, 1.0f), 0.0f);
}

TEST_F(BrainTest, EnemiesOfANullUnitAreRefused) {
    try {
        AbstractBehavior::GetEnemies(nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "AbstractBehavior : Unit is null");
    }
}

}  // namespace
}  // namespace BrasskeepClient
