#pragma once
// Fixtures of the protocol tests: the session's current account, the scene's battle driver and a
// battle driver's pending events, each installed for the fixture's lifetime; a filled unit state.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "account/account_data.h"
#include "protocol/core/abstract_operation.h"
#include "protocol/core/i_game_server_logic.h"
#include "protocol/core/protocol_session.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/battle_responses.h"
#include "protocol/users/local_user.h"
#include "tests/support/error_of.h"

namespace BrasskeepTest {

// The dynamic type of an object, without an expression of side effects inside typeid.
template <typename T>
const std::type_info& TypeOf(const T& object) {
    return typeid(object);
}

// A unit state whose every member differs from a fresh one's.
inline BrasskeepServer::SyncGameResponse::UnitInfo FilledUnitInfo(std::int32_t id) {
    BrasskeepServer::SyncGameResponse::UnitInfo u;
    u.id = id;
    u.type = BrasskeepServer::UnitType::Turret;
    u.team = 1;
    u.health = 14;
    u.defence = 2;
    u.rage = 0.25f;
    u.cellI = 5;
    u.cellJ = 6;
    u.direction = BrasskeepServer::UnitDirection::Left;
    u.hand = std::vector<std::int32_t>{5600, 5610};
    u.slot1Card = 5620;
    u.slot1Ammo = 3;
    u.slot2Card = 5630;
    u.slot2Ammo = 1;
    return u;
}

// Makes `account` the session's current account (none for null); request ids start at 1 again.
class ScopedSession {
  public:
    explicit ScopedSession(BrasskeepServer::AccountData* account) {
        previous_ = BrasskeepServer::ProtocolSession::SetAccountSource([account] { return account; });
        BrasskeepServer::AbstractOperation::ResetRequestCounterForTests();
    }
    ~ScopedSession() { BrasskeepServer::ProtocolSession::SetAccountSource(std::move(previous_)); }
    ScopedSession(const ScopedSession&) = delete;
    ScopedSession& operator=(const ScopedSession&) = delete;

  private:
    BrasskeepServer::ProtocolSession::AccountSource previous_;
};

// A battle driver as the local user reaches it: keeps what it receives.
class RecordingEventReceiver final : public BrasskeepServer::IServerEventReceiver {
  public:
    void OnServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e) override {
        events.push_back(e);
    }

    std::vector<std::shared_ptr<BrasskeepServer::AbstractEvent>> events;
};

// Makes `driver` the current scene's battle driver (none for null).
class ScopedBattleDriver {
  public:
    explicit ScopedBattleDriver(BrasskeepServer::IServerEventReceiver* driver) {
        previous_ = BrasskeepServer::LocalUser::SetBattleDriverLookup([driver] { return driver; });
    }
    ~ScopedBattleDriver() { BrasskeepServer::LocalUser::SetBattleDriverLookup(std::move(previous_)); }
    ScopedBattleDriver(const ScopedBattleDriver&) = delete;
    ScopedBattleDriver& operator=(const ScopedBattleDriver&) = delete;

  private:
    BrasskeepServer::LocalUser::DriverLookup previous_;
};

// A battle's driver as an in-battle request sees it: hands out its pending events once and writes
// its calls down, e.g. "EndTurn 7 true".
class FakeServerLogic final : public BrasskeepServer::IGameServerLogic {
  public:
    BrasskeepServer::TriggeredEvents ProcessDelayedEvents() override {
        calls.push_back("ProcessDelayedEvents");
        return pending;
    }
    void ClearDelayedEvents(bool canSendGameEnded) override {
        calls.push_back(std::string("ClearDelayedEvents ") + (canSendGameEnded ? "true" : "false"));
        pending.reset();
    }
    void EndTurn(const BrasskeepServer::EndTurnRequest& request) override {
        calls.push_back("EndTurn " + std::to_string(request.unitId) +
                        (request.changeTeam ? " true" : " false"));
    }
    bool IsPvpGame() const override { return isPvp; }
    std::int32_t UnitTurnIndex() const override { return unitTurnIndex; }
    std::unique_ptr<BrasskeepServer::AbstractResponse> UseCard(
        const BrasskeepServer::UseCardRequest&) override {
        calls.push_back("UseCard");
        return nullptr;
    }
    void ChangeUnitDirection(const BrasskeepServer::ChangeUnitDirectionRequest&) override {
        calls.push_back("ChangeUnitDirection");
    }

    bool isPvp = false;
    std::int32_t unitTurnIndex = 0;
    BrasskeepServer::TriggeredEvents pending;
    std::vector<std::string> calls;
};

}  // namespace BrasskeepTest
