/*
 * Checks how LogicProcessor walks, fills and reorders its queue of actions, using scripted actions
 * that write their names into a string. Tests describe actions as Queued rows, Make turns each row
 * into an action with its flags set, and the processor takes ownership. After Update or an
 * insertion, two strings tell the result: the log gives which actions were updated and in what
 * order, and Names gives what is still queued and where.
 */
#include "battle/logic/logic_processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/battle/logic/fake_logic_host.h"

namespace {

using BrasskeepClient::AbstractGameAction;
using BrasskeepClient::LogicProcessor;

// An action that runs for a scripted number of updates and records each update by its name.
class ScriptedAction final : public AbstractGameAction {
  public:
    // Keeps a reference to the log, so the string has to outlive every update of the action.
    ScriptedAction(char name, int runs, std::string& log) : name_(name), runs_(runs), log_(log) {}
    char name() const { return name_; }

  protected:
    // Returns true while the action wants further updates. The name is logged before the counter
    // is tested, so the finishing update is recorded too: with runs 1 the first call returns true,
    // the second false, and the log reads "AA".
    bool OnUpdate() override {
        log_ += name_;
        return runs_-- > 0;
    }

  private:
    char name_;
    int runs_;
    std::string& log_;
};

// One queued action: its name, how many more updates it keeps running after this one (0: it
// finishes in the update that reaches it), and its flags.
struct Queued {
    char name;
    int runs;
    bool parallel = false;
    bool alwaysLast = false;
    bool passable = false;
};

// Far more updates than any test here performs, so such an action never finishes by itself.
constexpr int kRunning = 100;

std::unique_ptr<ScriptedAction> Make(const Queued& q, std::string& log) {
    auto action = std::make_unique<ScriptedAction>(q.name, q.runs, log);
    action->isParallel = q.parallel;
    action->alwaysLast = q.alwaysLast;
    action->SetPassable(q.passable);
    return action;
}

std::string Names(const LogicProcessor& processor) {
    std::string names;
    for (const std::unique_ptr<AbstractGameAction>& action : processor.GetGameActions()) {
        // The downcast holds because every action queued in these tests comes from Make.
        names += static_cast<const ScriptedAction&>(*action).name();
    }
    return names;
}

class LogicProcessorTest : public testing::Test {
  protected:
    // Declared before the processor, which is constructed from it; members are built in
    // declaration order.
    BrasskeepTest::FakeLogicHost host;
    LogicProcessor processor{host};
    std::string log;
};

TEST_F(LogicProcessorTest, OneFrameOfTheQueueWalkUpdatesWhatTheFlagsLetThrough) {
    struct Case {
        const char* what;
        std::vector<Queued> queue;
        std::string updated;
        std::string left;
    };
    // The braces give name, runs, parallel, alwaysLast, passable. In the last case B has 0 runs
    // and would finish as soon as it was reached, so its staying in the queue proves it was
    // skipped. The case before it gives L both flags: being parallel does not free an always-last
    // action from waiting.
    const std::vector<Case> cases = {
        {"a running action holds what follows", {{'A', kRunning}, {'B', kRunning}}, "A", "AB"},
        {"a running parallel action lets parallel ones run beside it",
         {{'A', kRunning, true}, {'B', kRunning}, {'C', kRunning, true}},
         "AC",
         "ABC"},
        {"finished actions fall through in one frame", {{'A', 0}, {'B', 0}, {'C', kRunning}}, "ABC", "C"},
        {"an always-last action waits while an earlier one runs",
         {{'A', kRunning}, {'L', kRunning, false, true}},
         "A",
         "AL"},
        {"an always-last action runs in the pass in which the earlier one ended",
         {{'A', 0}, {'L', kRunning, false, true}},
         "AL",
         "L"},
        {"an always-last action behind a parallel one waits",
         {{'A', kRunning, true}, {'L', kRunning, true, true}},
         "A",
         "AL"},
        {"a blocked action is skipped, not removed", {{'A', kRunning, true}, {'B', 0}}, "A", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicProcessor walked{host};
        std::string updated;
        for (const Queued& q : c.queue) {
            // The current size as position appends and keeps the row order. With -1, an action
            // following an always-last one would land in front of it.
            walked.AddGameAction(Make(q, updated), static_cast<std::int32_t>(walked.GetGameActions().size()));
        }
        // Every case leaves at least one action queued, so Update must not report an emptied
        // queue.
        EXPECT_FALSE(walked.Update());
        EXPECT_EQ(updated, c.updated);
        EXPECT_EQ(Names(walked), c.left);
    }
}

TEST_F(LogicProcessorTest, UpdateTellsOnceThatTheQueueEmptied) {
    EXPECT_FALSE(processor.Update());  // never anything queued
    // One more run after the first update: the action survives the first Update and ends in the
    // second, the only one that returns true.
    processor.AddGameAction(Make({'A', 1}, log), -1);
    EXPECT_FALSE(processor.Update());
    EXPECT_TRUE(processor.Update());
    EXPECT_FALSE(processor.Update());
    EXPECT_EQ(log, "AA");
}

TEST_F(LogicProcessorTest, InsertionLandsInFrontOfTrailingAlwaysLastActions) {
    struct Case {
        const char* what;
        std::vector<Queued> queue;
        int position;
        std::string order;
    };
    // Only an unbroken run of always-last actions at the tail moves the insertion point of -1. For
    // X, L, M it stops behind X and gives XNLM; for L, X the tail is X, so N goes to the very end.
    // Positions beyond the size append instead of failing.
    const std::vector<Case> cases = {
        {"at the end, in front of the always-last run",
         {{'X', kRunning}, {'L', kRunning, false, true}, {'M', kRunning, false, true}},
         -1,
         "XNLM"},
        {"at the end without such a run", {{'X', kRunning}, {'Y', kRunning}}, -1, "XYN"},
        {"an always-last action in the middle does not count",
         {{'L', kRunning, false, true}, {'X', kRunning}},
         -1,
         "LXN"},
        {"into an empty queue at 1", {}, 1, "N"},
        {"at 0 the new head", {{'X', kRunning}, {'Y', kRunning}}, 0, "NXY"},
        {"at 1 right behind the head", {{'X', kRunning}, {'Y', kRunning}}, 1, "XNY"},
        {"past the end appends", {{'X', kRunning}}, 5, "XN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogicProcessor queued{host};
        for (const Queued& q : c.queue) {
            queued.AddGameAction(Make(q, log), static_cast<std::int32_t>(queued.GetGameActions().size()));
        }
        queued.AddGameAction(Make({'N', kRunning}, log), c.position);
        EXPECT_EQ(Names(queued), c.order);
    }
}

TEST_F(LogicProcessorTest, AQueuedNullActionIsRefused) {
    EXPECT_THROW(processor.AddGameAction(nullptr, -1), std::invalid_argument);
}

// M moves behind the unbroken run of passable actions and stops at N, which is not passable: MPQN
// becomes PQMN. M also gets alwaysLast, which makes it wait for P and Q. Both end in their first
// update, so M runs in that same pass and, still running, holds N back.
TEST_F(LogicProcessorTest, PassingBackTheHeadLetsThePassableActionsBehindItPlayFirst) {
    processor.AddGameAction(Make({'M', kRunning}, log), -1);
    processor.AddGameAction(Make({'P', 0, false, false, true}, log), -1);
    processor.AddGameAction(Make({'Q', 0, false, false, true}, log), -1);
    processor.AddGameAction(Make({'N', kRunning}, log), -1);
    processor.PassBackCurrentGameAction();
    EXPECT_EQ(Names(processor), "PQMN");
    EXPECT_TRUE(processor.GetGameActions()[2]->alwaysLast);
    // The passed actions play; the head resumes in the pass in which they no longer run.
    processor.Update();
    EXPECT_EQ(log, "PQM");
}

// With nothing behind the head to pass, the flag must stay unset as well as the order.
TEST_F(LogicProcessorTest, PassingBackAloneInTheQueueChangesNothing) {
    processor.AddGameAction(Make({'M', kRunning}, log), -1);
    processor.PassBackCurrentGameAction();
    EXPECT_FALSE(processor.GetGameActions()[0]->alwaysLast);
}

}  // namespace
