/*
 * Checks how QuestEventManager::Load() and Save() turn quest events into bytes and back, and what
 * a bad body leaves behind. Body writes a one-event body field by field, without using Save(), so
 * the tests can compare the two and damage single bytes at known offsets. The fixture's Load()
 * feeds the manager and checks where reading ended, while tests of failing input drive their own
 * BinaryReader. A test that needs a fresh start replaces the level first and then installs a
 * manager on the new one.
 */
#include "quests/quest_events_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"
#include "quests/quest_event_manager.h"
#include "rules/level/level_data.h"
#include "tests/quests/quest_test_support.h"
#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer::QuestEvents {
namespace {

using Bytes = std::vector<std::uint8_t>;
using RewardsType = QuestEventManager::CalculatedRewardsType;

// A hand-built body of one event in the layout of `version`: the event has a MissionStart
// condition and a SpawnUnits effect; parameters, the completed list and the rewards blocks are
// present where the version has them.
struct Body {
    int version = 18;
    std::int32_t activationTurn = 3;
    std::vector<std::pair<std::int32_t, std::int32_t>> extraEffectPairs;
    std::string parameterName = "frags";
    std::int32_t parameterValue = 4;
    std::int32_t completedIndex = 0;
    bool filledBlocks = true;      // false: the later blocks are there but empty
    bool accountTwice = false;     // the card-action block names account 78 twice
    bool emptyRewardItem = false;  // a challenge reward item record with no values

    Body& Version(int v) {
        version = v;
        return *this;
    }
    Body& Turn(std::int32_t t) {
        activationTurn = t;
        return *this;
    }
    Body& ExtraEffectPairs(std::vector<std::pair<std::int32_t, std::int32_t>> pairs) {
        extraEffectPairs = std::move(pairs);
        return *this;
    }
    Body& Parameter(std::string name, std::int32_t value) {
        parameterName = std::move(name);
        parameterValue = value;
        return *this;
    }
    Body& Completed(std::int32_t index) {
        completedIndex = index;
        return *this;
    }
    // Goes with version 18: from version 9 on, Build() then writes all four zero counts at once,
    // without looking at which blocks the version has.
    Body& EmptyBlocks() {
        filledBlocks = false;
        return *this;
    }

    // Writes the fields in file order. Everything up to the global parameters is the same for all
    // versions; then versions 9, 15, 17 and 18 each append one block. A field inserted before the
    // condition type would move the offsets that the damage test computes by hand.
    Bytes Build() const {
        BinaryWriter w;
        w.WriteByte(static_cast<std::uint8_t>(version));
        w.WriteInt32(1);
        w.WriteBoolean(true);  // isShowAsObjective
        w.WriteInt32(5);       // challengeId
        w.WriteString("first");
        w.WriteInt32(10);
        w.WriteBoolean(true);   // isActive
        w.WriteBoolean(false);  // isInfinite
        w.WriteInt32(1);
        w.WriteByte(2);  // MissionStart
        w.WriteInt32(0);
        w.WriteString("cond_text");
        w.WriteBoolean(false);
        w.WriteInt32(1);
        w.WriteByte(8);  // SpawnUnits
        // The count covers the fixed pair (2, 12) plus the extras: with four extra pairs it is 5,
        // and the reader has to consume them all, even those it drops.
        w.WriteInt32(1 + static_cast<std::int32_t>(extraEffectPairs.size()));
        w.WriteInt32(2);
        w.WriteInt32(12);
        for (const auto& [key, value] : extraEffectPairs) {
            w.WriteInt32(key);
            w.WriteInt32(value);
        }
        w.WriteSingle(0.5f);
        w.WriteString("objective");
        w.WriteBoolean(false);
        w.WriteInt32(activationTurn);
        w.WriteBoolean(false);
        if (version >= 9 && !filledBlocks) {
            w.WriteInt32(0);
            w.WriteInt32(0);
            w.WriteInt32(0);
            w.WriteInt32(0);
            return w.Take();
        }
        if (version >= 9) {
            w.WriteInt32(1);
            w.WriteString(parameterName);
            w.WriteInt32(parameterValue);
        }
        if (version >= 15) {
            w.WriteInt32(1);
            w.WriteInt32(completedIndex);
        }
        if (version >= 17) {
            w.WriteInt32(1);
            w.WriteInt32(77);  // account
            w.WriteInt32(1);
            w.WriteInt32(5);  // challenge id
            GameData::RewardItemData item;
            item.type = GameData::RewardType::Credits;
            item.value = 100;
            item.questId = "challenge five";
            if (emptyRewardItem) {
                w.WriteInt32(0);
            } else {
                Serializer::Save(item, w);
            }
        }
        if (version >= 18 && accountTwice) {
            w.WriteInt32(2);
            for (int n = 0; n < 2; ++n) {
                w.WriteInt32(78);
                w.WriteInt32(0);
            }
        } else if (version >= 18) {
            w.WriteInt32(0);
        }
        return w.Take();
    }
};

class QuestEventsFileTest : public ::testing::Test {
  protected:
    QuestEventsFileTest() : level(BrasskeepTest::MakeLevel("...")) {
        manager = &QuestEventManager::InstallOn(*level, nullptr);
    }

    // Loads the bytes followed by one byte of what comes next, and checks the body stops there.
    void Load(const Bytes& body) {
        // The extra byte catches a load that reads too far as well as one that stops early: the
        // position must equal body.size(), with 0xAB still unread.
        Bytes bytes = body;
        bytes.push_back(0xAB);
        BinaryReader reader(bytes);
        manager->Load(reader);
        EXPECT_EQ(reader.Position(), body.size());
    }

    Bytes Save() const {
        BinaryWriter writer;
        manager->Save(writer);
        return writer.Take();
    }

    std::unique_ptr<LevelData> level;
    // Refers to the manager installed on the current level; after assigning a new level, a test
    // must set this again before using it.
    QuestEventManager* manager = nullptr;
};

// The versions sit around the points where a block comes in: 8 has none, 14 is the last without
// the completed list, 16 the last without challenge rewards. Version 18 brings the card-action
// block, written here with no accounts, so 17 and 18 expect the same sizes.
TEST_F(QuestEventsFileTest, EachVersionReadsTheBlocksItHas) {
    struct Case {
        int version;
        std::size_t parameters;
        std::size_t completed;
        std::size_t challengeAccounts;
    };
    for (const Case& c :
         {Case{8, 0, 0, 0}, Case{14, 1, 0, 0}, Case{16, 1, 1, 0}, Case{17, 1, 1, 1}, Case{18, 1, 1, 1}}) {
        SCOPED_TRACE(c.version);
        level = BrasskeepTest::MakeLevel("...");
        manager = &QuestEventManager::InstallOn(*level, nullptr);

        Load(Body().Version(c.version).Build());

        EXPECT_EQ(manager->GetVersion(), c.version);
        ASSERT_EQ(manager->GetEvents().size(), 1u);
        const QuestEvent& e = *manager->GetEvents()[0];
        EXPECT_EQ(e.name, "first");
        EXPECT_EQ(e.challengeId, 5);
        EXPECT_EQ(e.GetTextId(), "objective");
        EXPECT_EQ(e.GetActivationTurn(), 3);
        EXPECT_EQ(e.GetConditions().at(0)->GetTextId(), "cond_text");
        EXPECT_EQ(e.GetEffects().at(0)->Get(QuestEffect::KEY_QUEST_OBJECT_ID), 12);
        EXPECT_EQ(e.GetEffects().at(0)->GetDelay(), 0.5f);
        EXPECT_EQ(manager->GetGlobalParameters().size(), c.parameters);
        EXPECT_EQ(manager->GetCompletedEventIndexes().size(), c.completed);
        EXPECT_EQ(manager->GetCalculatedRewards(RewardsType::Challenges).size(), c.challengeAccounts);
        EXPECT_TRUE(manager->GetCalculatedRewards(RewardsType::CardAction).empty());
    }
    // Uses the manager of the last case, so the list above must end with a version that carries
    // challenge rewards.
    const auto items = manager->GetCalculatedRewardsForUserAndKey(77, 5, RewardsType::Challenges);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value, 100);
}

// The first comparison alone would miss a mistake that Save() and Load() share, such as two
// swapped fields. Comparing with Build() as well ties both to the hand-written layout.
TEST_F(QuestEventsFileTest, SaveThenLoadGivesIdenticalBytes) {
    Load(Body().Build());
    const Bytes saved = Save();

    auto other = BrasskeepTest::MakeLevel("...");
    QuestEventManager& reloaded = QuestEventManager::InstallOn(*other, nullptr);
    Bytes withTail = saved;
    withTail.push_back(0xAB);
    BinaryReader reader(withTail);
    reloaded.Load(reader);
    BinaryWriter again;
    reloaded.Save(again);

    EXPECT_EQ(reader.Position(), saved.size());
    EXPECT_EQ(again.Bytes(), saved);
    EXPECT_EQ(saved, Body().Build());  // a version-18 body with defaults written back as it was
}

TEST_F(QuestEventsFileTest, AnOlderBodyIsWrittenBackAsVersion18WithTheBlocksItLacked) {
    Load(Body().Version(8).Turn(0).Build());

    // Activation turn 0 comes back as 1; the four later blocks are empty counts.
    EXPECT_EQ(Save(), Body().Version(18).Turn(1).EmptyBlocks().Build());
}

// The effect carries keys 2, 3, 15, -2 and -1, and only 2 and -1 remain. Load() also checks the
// end position, so the dropped pairs must have been consumed for the later fields to line up.
TEST_F(QuestEventsFileTest, EffectKeysOutsideTheValidOnesAreReadAndDropped) {
    Load(Body().ExtraEffectPairs({{3, 1}, {15, 2}, {-2, 3}, {-1, 4}}).Build());

    const QuestEffect& effect = *manager->GetEvents()[0]->GetEffects()[0];
    std::vector<std::int32_t> keys;
    for (const auto& [key, value] : effect.parameters) {
        keys.push_back(key);
    }
    // Order counts: -1 follows 2 as in the file, so parameters must keep arrival order and not
    // sort by key.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{2, -1}));
    EXPECT_EQ(effect.Get(-1), 4);
}

// Every prefix, from zero bytes to one short of complete, must throw. One manager takes all these
// failures and must still be empty, even when the cut lies in the last block and the event before
// it was readable: nothing may be installed until the whole body is parsed.
TEST_F(QuestEventsFileTest, ATruncatedBodyFailsClearlyAndCreatesNothing) {
    const Bytes body = Body().Build();
    for (std::size_t length = 0; length < body.size(); ++length) {
        const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
        BinaryReader reader(cut);
        EXPECT_ANY_THROW(manager->Load(reader)) << length;
    }
    EXPECT_TRUE(manager->GetEvents().empty());
    EXPECT_TRUE(manager->GetGlobalParameters().empty());

    // Counts are checked against the bytes left before anything is read; a field cut short is
    // the reader's end of stream.
    const std::vector<std::pair<std::size_t, std::string>> cuts = {
        {20, "Quest events file: event count 1 exceeds the 15 bytes left"},
        {body.size() - 2, "Unable to read beyond the end of the stream."},
    };
    // Length 20 less the version byte and the count leaves 15 bytes, so the check must weigh an
    // event at more than 15 bytes to refuse a count of 1. Two bytes short of the end, half of the
    // last count is missing, so there is no count to check yet.
    for (const auto& [length, message] : cuts) {
        const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
        BinaryReader reader(cut);
        try {
            manager->Load(reader);
            ADD_FAILURE() << length << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

// Each case breaks one thing in an otherwise valid body and expects the exact message. The last
// three are found only after the event has been read, so the empty event list at the end shows
// again that a load is all or nothing.
TEST_F(QuestEventsFileTest, DamagedCountsTypesAndIndexesAreRefused) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message;
    };
    Bytes hugeCount = Body().Build();
    hugeCount[1] = 0xFF;  // event count 255 in a short body
    Bytes negative = Body().Build();
    negative[1] = negative[2] = negative[3] = negative[4] = 0xFF;
    Bytes badType = Body().Build();
    // Version, event count, objective flag, challenge id, length byte, five letters, one int, two
    // flags and the condition count: 26 bytes. The check below stops the test if the layout has
    // moved.
    const std::size_t conditionType = 1 + 4 + 1 + 4 + 1 + 5 + 4 + 1 + 1 + 4;
    ASSERT_EQ(badType[conditionType], 2);
    badType[conditionType] = 16;
    Body accountTwice;
    accountTwice.accountTwice = true;
    Bytes badText = Body().Build();
    const std::size_t nameLength = 1 + 4 + 1 + 4;
    std::fill_n(badText.begin() + nameLength, 5, 0xFF);  // a length of more than five 7-bit bytes
    const std::vector<Case> cases = {
        {"count", hugeCount,
         "Quest events file: event count 255 exceeds the " + std::to_string(hugeCount.size() - 5) +
             " bytes left"},
        {"negative", negative, "Quest events file: negative event count -1"},
        {"type", badType, "Quest events file: unknown condition type 16"},
        {"text", badText,
         "Quest events file: damaged text length: Too many bytes in what should have been a 7 bit "
         "encoded Int32."},
        {"reward item",
         [] {
             Body body;
             body.emptyRewardItem = true;
             return body.Build();
         }(),
         "Quest events file: damaged reward item: Serializer.SetData(): Not found value for: reward_name, "
         "class: BrasskeepServer.GameData.RewardItemData"},
        {"completed", Body().Completed(1).Build(),
         "Quest events file: completed event 1 is outside the 1 events"},
        {"account twice", accountTwice.Build(),
         "Quest events file: account 78 appears twice in a rewards block"},
    };
    for (const Case& c : cases) {
        BinaryReader reader(c.bytes);
        // Only QuestEventsFileException is caught, so a reader or serializer error that escapes
        // unwrapped fails the test even if its text is right.
        try {
            manager->Load(reader);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const QuestEventsFileException& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
    EXPECT_TRUE(manager->GetEvents().empty());
}

// Name and stored value both decide: "Random" with 0 takes 321 from the source, "Random" with 7
// keeps 7, and "random" with 0 stays 0. The source answers -1 to other requests, so asking for the
// wrong parameter would show.
TEST_F(QuestEventsFileTest, RandomIsResolvedOnlyUnderItsExactNameAndOnlyWhenZero) {
    // The source is static and outlives this test, so the old one is kept and put back at the end.
    const auto previous = QuestEventManager::SetClientSpecialParameterSource(
        [](LevelData::SpecialParameters p) { return p == LevelData::SpecialParameters::Random ? 321 : -1; });
    struct Case {
        std::string name;
        std::int32_t stored;
        std::int32_t expected;
    };
    for (const Case& c : {Case{"Random", 0, 321}, Case{"Random", 7, 7}, Case{"random", 0, 0}}) {
        level = BrasskeepTest::MakeLevel("...");
        manager = &QuestEventManager::InstallOn(*level, nullptr);
        Load(Body().Parameter(c.name, c.stored).Build());
        EXPECT_EQ(manager->GetGlobalParameterValueByIndex(0), c.expected) << c.name << " " << c.stored;
    }
    QuestEventManager::SetClientSpecialParameterSource(previous);
}

// The second level starts unblocked and gets no MissionStart, so its cells can change only if
// Load() applies the completed event's effect again. Zone 40 covers (0, 0) and (1, 0); (2, 0) lies
// outside it and must stay free.
TEST_F(QuestEventsFileTest, ACompletedEventPutsItsZoneBackOnLoad) {
    auto source = BrasskeepTest::LevelWithZone();
    QuestEventManager& running = QuestEventManager::InstallOn(*source, nullptr);
    QuestEvent& block = BrasskeepTest::AddEvent(running, "block");
    block.AddEffect(
        BrasskeepTest::Effect(QuestEffect::Type::MakeTriggerZoneImpassable,
                              {{QuestEffect::KEY_QUEST_OBJECT_ID, 40}, {QuestEffect::KEY_VALUE, 2}}));
    source->SendGameEvent(std::make_shared<GameEvents::GameEvent>(GameEvents::GameEventType::MissionStart));
    BinaryWriter saved;
    running.Save(saved);

    level = BrasskeepTest::LevelWithZone();
    manager = &QuestEventManager::InstallOn(*level, nullptr);
    Load(saved.Bytes());

    EXPECT_TRUE(level->GetCell(0, 0)->IsBusy());
    EXPECT_EQ(level->GetCell(1, 0)->GetCoverType(), CoverType::High);
    EXPECT_FALSE(level->GetCell(2, 0)->IsBusy());
}

// The body marks the event active and gives it challenge 5; the account has finished 5, and that
// wins over the stored flag.
TEST_F(QuestEventsFileTest, ACompletedChallengeOfTheAccountLoadsInactive) {
    AccountData account;
    account.completedChallenges = {5};
    level = BrasskeepTest::MakeLevel("...");
    manager = &QuestEventManager::InstallOn(*level, &account);

    Load(Body().Build());

    EXPECT_FALSE(manager->GetEvents()[0]->IsActive());
}

}  // namespace
}  // namespace BrasskeepServer::QuestEvents
