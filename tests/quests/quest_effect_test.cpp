/*
 * Checks quest effects by building one, applying it to a level and reading what comes out. An
 * effect is a type plus a map of keyed parameters; for the sending types Apply turns these into a
 * level event, which the fixture's driver listener records as a text line in driver.lines and as
 * an object in driver.events. Zone effects are checked on the cells of a separate level. The last
 * two tests run the manager's script check instead, which throws a message naming the event, the
 * effect and the bad id.
 */
#include "quests/quest_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quests/quest_event.h"
#include "rules/gameevents/game_event.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/error_of.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using BrasskeepTest::AddEvent;
using BrasskeepTest::Effect;
using BrasskeepTest::RecordingEvents;
using GameEvents::GameEventType;
using Type = QuestEffect::Type;
using Lines = std::vector<std::string>;

// The effects' rules part reaches the battle driver as level events: the driver stand-in here is
// the bus listener after the quest manager.
using QuestEffectTest = BrasskeepTest::QuestLevelTest;

// A type's defaults in table order; text keys start as empty texts, other keys as numbers.
TEST_F(QuestEffectTest, DefaultsFollowTheType) {
    using E = QuestEffect;
    using Pairs = std::vector<std::pair<std::int32_t, E::Value>>;
    // Copies the pairs in iteration order, so one comparison covers the keys, their order, their
    // values and whether a value is held as a number or a text.
    const auto listed = [](const QuestEffect& effect) {
        return Pairs(effect.parameters.begin(), effect.parameters.end());
    };
    EXPECT_EQ(listed(QuestEffect(Type::GameMessage)),
              (Pairs{{E::KEY_CHARACTER_ID, 0}, {E::KEY_STR_TEXT, std::string()}}));
    EXPECT_EQ(listed(QuestEffect(Type::Reward)), (Pairs{{E::KEY_STR_REWARD_ID, std::string()}}));
    EXPECT_EQ(listed(QuestEffect(Type::SetUnitStatsWithQuestObjectId)), (Pairs{{E::KEY_QUEST_OBJECT_ID, 0},
                                                                               {E::KEY_HP, -1},
                                                                               {E::KEY_EFFORT, -1},
                                                                               {E::KEY_DEFENCE, -1},
                                                                               {E::KEY_RAGE, -1},
                                                                               {E::KEY_VALUE, -1},
                                                                               {E::KEY_CREEP_GROUP, -1},
                                                                               {E::KEY_VISIBILITY_RANGE, -1},
                                                                               {E::KEY_DEATH_CARD_ID, -1}}));

    QuestEffect effect(Type::AddToGlobalParameterByMod);
    effect.Set(E::KEY_VALUE, 5);
    effect.SetType(Type::AddToGlobalParameterByMod);  // the same type keeps what was set
    EXPECT_EQ(effect.Get(E::KEY_VALUE), 5);
    // A change to another type throws the old map away: the 5 under KEY_VALUE is gone and only the
    // new type's default text is left.
    effect.SetType(Type::PopupMessage);
    EXPECT_EQ(listed(effect), (Pairs{{E::KEY_STR_TEXT, std::string()}}));
}

TEST_F(QuestEffectTest, SpawnUnitsSendsItsDelay) {
    auto effect = Effect(Type::SpawnUnits, {{QuestEffect::KEY_QUEST_OBJECT_ID, 12}});
    effect->SetDelay(1.5f);

    effect->Apply(level.get());

    // This has to be an ASSERT, because the next line indexes events[0] and would read past an
    // empty vector if nothing had been sent.
    ASSERT_EQ(driver.lines, (Lines{"SpawnUnits"}));
    const auto* spawn = driver.events[0]->As<GameEvents::GameQuestObjectEvent>();
    ASSERT_NE(spawn, nullptr);
    // 1.5 has an exact binary form, so the floats can be compared with plain equality.
    EXPECT_EQ(spawn->GetDelay(), 1.5f);
    EXPECT_EQ(spawn->questObjectId, 12);
    // The effect was given only an object id; the event then carries -1 for both numbers, not 0.
    EXPECT_EQ(spawn->value, -1);
    EXPECT_EQ(spawn->secondValue, -1);
}

TEST_F(QuestEffectTest, AGameMessageTakesNoDelay) {
    auto effect = Effect(Type::GameMessage, {{QuestEffect::KEY_STR_TEXT, "Hello"}});
    effect->SetDelay(2.0f);

    effect->Apply(level.get());

    // The effect itself reports no delay although 2.0 was set, so neither it nor the event it
    // sends can hold the message back.
    EXPECT_EQ(effect->GetDelay(), 0.0f);
    const auto* message = driver.events.at(0)->As<GameEvents::GameMessageEvent>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetDelay(), 0.0f);
    EXPECT_EQ(message->text, "Hello");
}

TEST_F(QuestEffectTest, ApplyWithoutLevelLogsAndSendsNothing) {
    BrasskeepTest::CaptureLog log;

    // A null level is not an exception: Apply logs one error and returns, so a caller sees the
    // failure only in the log.
    Effect(Type::SpawnUnits)->Apply(nullptr);

    EXPECT_EQ(log.Errors(), (Lines{"QuestEffect: Level not provided"}));
    EXPECT_TRUE(driver.lines.empty());
}

TEST_F(QuestEffectTest, EachSendingTypeRaisesItsEvent) {
    struct Case {
        Type type;
        GameEventType expected;
    };
    // The event's name often equals the effect's, but not always: ChangeRatingById raises
    // ChangeAccountRating, for example. ShowTutorial and HideTutorial raise the same event id, so
    // this table cannot tell them apart; their show flag is compared in a test of its own.
    const std::vector<Case> cases = {
        {Type::ActivateQuestObject, GameEventType::ActivateQuestObject},
        {Type::DeactivateQuestObject, GameEventType::DeactivateQuestObject},
        {Type::KillUnitsInTriggerZone, GameEventType::KillUnitsInTriggerZone},
        {Type::KillUnitsWithQuestObjectId, GameEventType::KillUnitsWithQuestObjectId},
        {Type::KillUnitsInTriggerZoneNoRevive, GameEventType::KillUnitsInTriggerZoneNoRevive},
        {Type::KillUnitsInTriggerZoneInstantly, GameEventType::KillUnitsInTriggerZoneInstantly},
        {Type::KillUnitsWithQuestObjectIdNoRevive, GameEventType::KillUnitsWithQuestObjectIdNoRevive},
        {Type::DamageUnitsWithQuestObjectId, GameEventType::DamageUnitsWithQuestObjectId},
        {Type::DamageUnitsInTriggerZone, GameEventType::DamageUnitsInTriggerZone},
        {Type::InsertCardInDeckInTriggerZone, GameEventType::InsertCardInDeckInTriggerZone},
        {Type::KillUnitsWithQuestObjectIdInstantly, GameEventType::KillUnitsWithQuestObjectIdInstantly},
        {Type::InsertCardInDeckWithObjectId, GameEventType::InsertCardInDeckWithObjectId},
        {Type::EquipCardWithObjectId, GameEventType::EquipCardWithObjectId},
        {Type::ChangeRatingById, GameEventType::ChangeAccountRating},
        {Type::ClientLog, GameEventType::GameLog},
        {Type::PopupMessage, GameEventType::GamePopupMessage},
        {Type::PopupWaveCounter, GameEventType::GameCurrentWaveMessage},
        {Type::TestRestartLevel, GameEventType::RestartLevel},
        {Type::ShowTutorial, GameEventType::ShowTutorial},
        {Type::HideTutorial, GameEventType::ShowTutorial},
        {Type::LoseMission, GameEventType::MissionLose},
    };
    for (const Case& c : cases) {
        // Both records are emptied for each case, so the size of 1 below counts the events of this
        // type alone.
        driver.lines.clear();
        driver.events.clear();
        Effect(c.type)->Apply(level.get());
        // A failed ASSERT leaves the whole test, so events[0] is read only when it exists; the
        // streamed name tells which type failed.
        ASSERT_EQ(driver.events.size(), 1u) << EnumName(c.type);
        EXPECT_EQ(driver.events[0]->id, c.expected) << EnumName(c.type);
    }
}

TEST_F(QuestEffectTest, TheRewardAndPlaceholderTypesChangeNothing) {
    // Applying these raises no event. Reward effects do their work elsewhere: the manager reads
    // their reward ids when it rolls the challenge rewards.
    for (const Type type : {Type::Reward, Type::SetMovesGlobalParameter, Type::AddSkulls, Type::None}) {
        Effect(type)->Apply(level.get());
    }
    EXPECT_TRUE(driver.lines.empty());
}

TEST_F(QuestEffectTest, EquipCardReadsItsSlotFromKeyMinusOne) {
    Effect(Type::EquipCardWithObjectId, {{QuestEffect::KEY_QUEST_OBJECT_ID, 3},
                                         {QuestEffect::KEY_VALUE, 44},
                                         {QuestEffect::KEY_EQUIPMENT_SLOT_ID, 2}})
        ->Apply(level.get());

    const auto* equip = driver.events.at(0)->As<GameEvents::GameQuestObjectEvent>();
    ASSERT_NE(equip, nullptr);
    // The three inputs differ (3, 44 and 2), so a mix-up of the keys would show. The slot has no
    // field of its own in the event and travels as secondValue.
    EXPECT_EQ(equip->questObjectId, 3);
    EXPECT_EQ(equip->value, 44);
    EXPECT_EQ(equip->secondValue, 2);
}

TEST_F(QuestEffectTest, ShowAndHideTutorialDifferOnlyInShow) {
    // The named list keeps its array alive until the end of the test, so both effects can be built
    // from the same pairs.
    const std::initializer_list<std::pair<int, QuestEffect::Value>> pairs = {
        {QuestEffect::KEY_EVENT_ID, 4},
        {QuestEffect::KEY_QUEST_OBJECT_ID, 7},
        {QuestEffect::KEY_VALUE, 2},
        {QuestEffect::KEY_HP, 9}};
    Effect(Type::ShowTutorial, pairs)->Apply(level.get());
    Effect(Type::HideTutorial, pairs)->Apply(level.get());

    const auto* show = driver.events.at(0)->As<GameEvents::GameTutorialEvent>();
    const auto* hide = driver.events.at(1)->As<GameEvents::GameTutorialEvent>();
    ASSERT_TRUE(show != nullptr && hide != nullptr);
    EXPECT_TRUE(show->show);
    EXPECT_FALSE(hide->show);
    for (const auto* e : {show, hide}) {
        // The effect reuses general keys for the tutorial: KEY_EVENT_ID 4 becomes the tutorial
        // type, KEY_QUEST_OBJECT_ID 7 the unit, KEY_VALUE 2 cellI and KEY_HP 9 cellJ.
        EXPECT_EQ((std::vector<int>{e->tutorialType, e->unitId, e->cellI, e->cellJ}),
                  (std::vector<int>{4, 7, 2, 9}));
    }
}

TEST_F(QuestEffectTest, AMissingKeyFailsAndATextWhereANumberBelongsFailsTheCast) {
    QuestEffect effect(Type::SpawnUnits);
    // The constructor fills in a default for this key, so it must be erased to reach the
    // missing-key case.
    effect.parameters.erase(QuestEffect::KEY_QUEST_OBJECT_ID);
    EXPECT_THROW(effect.Apply(level.get()), std::out_of_range);

    // Set puts the erased key back, now holding a text. The exception type differs on purpose:
    // std::out_of_range is a logic_error, so neither expectation could be met by the other
    // failure.
    effect.Set(QuestEffect::KEY_QUEST_OBJECT_ID, std::string("zone"));
    EXPECT_THROW(effect.Apply(level.get()), std::runtime_error);
}

TEST_F(QuestEffectTest, ImpassableZoneCellsAreBusyAndPassableOnesFreeUnlessOccupied) {
    auto zoned = BrasskeepTest::LevelWithZone();
    CellData* first = zoned->GetCell(0, 0);
    CellData* second = zoned->GetCell(1, 0);

    Effect(Type::MakeTriggerZoneImpassable, {{QuestEffect::KEY_QUEST_OBJECT_ID, 40}})->Apply(zoned.get());

    // Blocking a zone marks its cells as busy without making them cover, and they can still be
    // jumped over.
    for (const CellData* cell : {first, second}) {
        EXPECT_TRUE(cell->IsAlwaysBusy());
        EXPECT_TRUE(cell->IsBusy());
        EXPECT_EQ(cell->GetCoverType(), CoverType::None);
        EXPECT_TRUE(cell->CanJumpOver());
    }
    // The cell next to the pair stays free, so the effect is bound to the cells of zone 40.
    EXPECT_FALSE(zoned->GetCell(2, 0)->IsBusy());

    Effect(Type::MakeTriggerZonePassable, {{QuestEffect::KEY_QUEST_OBJECT_ID, 40}})->Apply(zoned.get());

    EXPECT_FALSE(first->IsAlwaysBusy());
    EXPECT_FALSE(first->IsBusy());
}

TEST_F(QuestEffectTest, TemplateCloneClearsKeyZero) {
    // The source effect is a temporary that dies at the end of this statement, so the clone has to
    // own its parameters.
    const auto activate = Effect(Type::ActivateQuestEvent, {{QuestEffect::KEY_EVENT_ID, 4}})->TemplateClone();
    const auto rating = Effect(Type::ChangeRatingById, {{QuestEffect::KEY_EVENT_ID, 2}})->TemplateClone();

    EXPECT_EQ(activate->Get(QuestEffect::KEY_EVENT_ID), -1);
    // The key is cleared whatever the type uses it for: the rating effect's 2 becomes -1 just like
    // the event index 4, and has to be filled in again after cloning.
    EXPECT_EQ(rating->Get(QuestEffect::KEY_EVENT_ID), -1);
}

TEST_F(QuestEffectTest, TheScriptCheckNamesTheMissingSpawner) {
    QuestEvent& e = AddEvent(*manager, "spawn");
    e.AddEffect(Effect(Type::SpawnUnits, {{QuestEffect::KEY_QUEST_OBJECT_ID, 9}}));

    try {
        manager->CheckForPossibleErrors();
        // FAIL records the failure and returns, so a check that throws nothing cannot pass this
        // test unnoticed.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "QuestEvent name: spawn effect: SpawnUnits : missing spawner with id: 9");
    }
}

// Only the client's battle scene knows its quest objects; where no scene answers, the check
// cannot tell and lets the id through.
TEST_F(QuestEffectTest, TheScriptCheckAsksTheSceneForItsQuestObjects) {
    using Ids = std::optional<std::vector<std::int32_t>>;
    struct Case {
        std::int32_t id;
        Ids scene;
        std::string error;
    };
    // Id 13 fails against a scene holding 11 and 12 but passes when no scene answers. Id 0 fails
    // even then, because it is refused before any scene is needed. "no error" is the text ErrorOf
    // gives when nothing was thrown.
    const Case cases[] = {
        {12, Ids{{11, 12}}, "no error"},
        {13, Ids{{11, 12}},
         "QuestEvent name: object effect: DeactivateQuestObject : missing questObject with id: 13"},
        {13, std::nullopt, "no error"},
        {0, std::nullopt, "QuestEvent name: object effect: DeactivateQuestObject : missing questObjectId: 0"},
    };
    QuestEvent& e = AddEvent(*manager, "object");
    e.AddEffect(Effect(Type::DeactivateQuestObject));
    for (const Case& c : cases) {
        e.GetEffects()[0]->Set(QuestEffect::KEY_QUEST_OBJECT_ID, c.id);
        // The source is static and so shared by all effects, and the lambda refers to this test's
        // local data. The earlier source is kept so that it can be put back.
        const QuestEffect::QuestObjectsSource previous =
            QuestEffect::SetQuestObjectsSource([&c] { return c.scene; });
        EXPECT_EQ(BrasskeepTest::ErrorOf([this] { manager->CheckForPossibleErrors(); }), c.error) << c.id;
        // Reached even after a mismatch, since EXPECT_EQ does not leave the loop; otherwise later
        // tests would call a lambda whose data is gone.
        QuestEffect::SetQuestObjectsSource(previous);
    }
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
