/*
 * Pins the defaults, wire form and execution of battle requests. The earlier tests build requests
 * and compare their fields, serialized text or parameter count; the last runs an end-turn request
 * against a fake battle driver and compares the calls it wrote down. Each test opens its own
 * session first, which restarts request ids, so the expected text does not depend on which tests
 * ran before.
 */
#include "protocol/requests/battle_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/serializer/serializer.h"
#include "tests/protocol/protocol_fixtures.h"

namespace BrasskeepServer {
namespace {

TEST(BattleRequests, UseCardStartsWithOnePointAndNoDirectionCardOrUnit) {
    const BrasskeepTest::ScopedSession session(nullptr);
    const UseCardRequest request;
    EXPECT_EQ(request.operationCode, OperationCodes::UseCard);
    EXPECT_EQ(request.actionPoints, 1);
    EXPECT_EQ(request.moveDirection, -1);
    EXPECT_EQ(request.cardId, -1);
    EXPECT_EQ(request.unitId, -1);
    EXPECT_EQ(request.equipSlot, 0);
    const auto wire = request.ToClientRequest();
    EXPECT_EQ(wire.operationCode, 10);
    EXPECT_EQ(*wire.parameters->Find(0), DataValue(std::uint8_t{0}));  // the action travels as a byte
}

TEST(BattleRequests, UseCardKeepsItsWireKeys) {
    const BrasskeepTest::ScopedSession session(nullptr);
    UseCardRequest request;
    request.action = UseCardRequest::ACTION_MOVE;
    request.cardIndex = 2;
    request.equipSlot = 1;
    request.targetCellI = 7;
    request.targetCellJ = 8;
    request.moveDirection = 3;
    request.cardId = 5600;
    request.unitId = 4;
    request.unitTurnIndex = 6;
    // Comparing the whole text fixes the order of the keys and the integer type of each value too.
    // actionPoints is not set above, yet its default 1 is still sent.
    EXPECT_EQ(Serializer::DataToString(request.ToClientRequest().parameters),
              "Data(0: 2 (Byte); 1: 2 (Int32); 2: 1 (Int32); 3: 1 (Int32); 4: 7 (Int32); 5: 8 (Int32); "
              "6: 3 (Int32); 7: 5600 (Int32); 8: 4 (Int32); 253: 6 (Int32); 250: 1 (Int64); );");
}

TEST(BattleRequests, ReadyForTurnTakesTheClientsTime) {
    const BrasskeepTest::ScopedSession session(nullptr);
    // The value is far beyond 32 bits, so a narrowed field would fail here.
    EXPECT_EQ(PlayerReadyForTurn(63'800'000'000'123).clientTime, 63'800'000'000'123);
    EXPECT_EQ(PlayerReadyForTurn().clientTime, 0);
    const SyncGameRequest sync;
    EXPECT_FALSE(sync.units);
    EXPECT_EQ(sync.ToClientRequest().parameters->Size(), 1u);  // not an in-battle request: no 253
}

TEST(BattleRequests, EndTurnPassesTheTurnUnlessARatedMatchSeesAStaleIndex) {
    const BrasskeepTest::ScopedSession session(nullptr);
    struct Case {
        bool isPvp;
        std::int32_t battleIndex;
        std::int32_t requestIndex;
        std::vector<std::string> calls;
    };
    // The order counts: the turn ends before events are collected, and clearing comes last because
    // it resets what the fake hands out.
    const std::vector<std::string> passed = {"EndTurn 4 true", "ProcessDelayedEvents",
                                             "ClearDelayedEvents true"};
    const std::vector<std::string> ignored = {"ProcessDelayedEvents", "ClearDelayedEvents true"};
    // Indexes 0 and 3 differ in the first two cases, but only the PvP one drops EndTurn; the third
    // is PvP with 3 on both sides, so the turn passes.
    for (const Case& c : {Case{false, 0, 3, passed}, Case{true, 0, 3, ignored}, Case{true, 3, 3, passed}}) {
        BrasskeepTest::FakeServerLogic logic;
        logic.isPvp = c.isPvp;
        logic.unitTurnIndex = c.battleIndex;
        EndTurnRequest request;
        request.unitId = 4;
        request.changeTeam = true;
        request.unitTurnIndex = c.requestIndex;
        const auto response = request.Execute(logic);
        EXPECT_EQ(response->code, OperationCodes::EndTurn);
        EXPECT_EQ(logic.calls, c.calls) << c.isPvp << " " << c.battleIndex << " " << c.requestIndex;
    }
    // Execute without a driver has no battle to act on and reports it as an error.
    EXPECT_EQ(BrasskeepTest::ErrorOf([] { EndTurnRequest().Execute(); }),
              "EndTurnRequest: executed without a battle");
}

}  // namespace
}  // namespace BrasskeepServer
