/*
 * Answers game clients over TCP: it binds each connection to a login, runs the requests that
 * arrive against that login's account or battle, and sends back responses and events. A request
 * goes from OnOperationRequest to Handle, which either authorizes the connection or hands a built
 * operation to Execute. Players are kept by login and outlive their connections, so a client that
 * returns finds its account, battle and recent answers. A finished battle is first moved to a
 * retired list and destroyed later, because the request that ended it may still be running inside
 * it. Service must be called regularly, as it drives the peer, the release of absent players and
 * the delayed authorizations.
 */
#include "servers/game_server.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "account/account_utils.h"
#include "account/rating_calculator.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/files/local_files.h"
#include "foundation/files/streams.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/serializer.h"
#include "foundation/serializer/wire_bytes.h"
#include "protocol/core/protocol_session.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/message_catalogue.h"
#include "protocol/requests/account_requests.h"
#include "protocol/requests/battle_requests.h"
#include "protocol/responses/account_responses.h"
#include "protocol/responses/battle_responses.h"
#include "protocol/users/abstract_user.h"
#include "rules/level/level_data.h"
#include "server/battle_quest_manager.h"
#include "server/server_game_logic.h"
#include "servers/request_factory.h"
#include "services/link/local_executions.h"
#include "services/link/photon_client.h"

namespace BrasskeepServer::Servers {

namespace Net = Platform::Net;
using C = OperationCodes;

// The login stays empty until Authorize sets it, and is emptied again when the connection changes
// its login or a newer one takes that login over. The message count serves the fault that drops a
// client after a number of requests.
struct GameServer::Connection {
    std::optional<std::string> login;
    std::int32_t messages = 0;
};

// One login held in memory, whether connected or not. An entry is made by the first authorization
// and erased by ReleaseDue once the login has been away long enough and no battle holds it.
struct GameServer::Player {
    // The answers kept for requests sent again: a request held by a client while its link was down
    // comes again after the reconnect, and may have run already.
    static constexpr std::size_t REMEMBERED_ANSWERS = 64;

    // Scans the kept answers, 64 at most. The pointer looks into the deque, so use it before the
    // next Remember or clear. A uid of 0 finds nothing, because Remember does not keep such
    // answers.
    const Net::OperationResponse* AnswerTo(std::int64_t requestUID) const {
        for (const auto& [uid, answer] : answered) {
            if (uid == requestUID) {
                return &answer;
            }
        }
        return nullptr;
    }
    void Remember(std::int64_t requestUID, Net::OperationResponse answer) {
        // 0 stands for a request without an id. Were it kept, the next request without an id would
        // be taken for a repeat and get this answer instead of being run.
        if (requestUID == 0) {
            return;
        }
        // The oldest answer goes first: storing the 65th drops the 1st, and a repeat of that first
        // request would then run again.
        answered.emplace_back(requestUID, std::move(answer));
        if (answered.size() > REMEMBERED_ANSWERS) {
            answered.pop_front();
        }
    }

    std::string login;
    std::unique_ptr<AccountData> account;
    // Empty while the login has no connection. It must agree with the login in the connection's
    // own entry: PlayerOf accepts a player when both sides name each other.
    std::optional<Net::ClientId> client;
    Battle* battle = nullptr;  // looks only: the server's list owns it
    // Set by StartBattle, and an index into the battle's logins and ready flags. It keeps its last
    // value after a battle, so test the battle pointer before using it, as TeamOf does.
    std::int32_t team = 0;
    std::deque<std::pair<std::int64_t, Net::OperationResponse>> answered;
    // The account's bytes as its file holds them (or as loaded): what is equal is not written again.
    std::vector<std::uint8_t> stored;
};

// Owned by the server's list while in use, then by the retired list until that is cleared. Players
// hold plain pointers to it, which RetireBattle resets.
struct GameServer::Battle {
    std::unique_ptr<ServerGameLogic> logic;
    bool pvp = false;
    std::vector<std::string> logins;  // by team; a campaign battle has its one player
    // One flag for each registered login, in team order. ClientReady reads them for rated matches;
    // a campaign battle starts without them.
    std::vector<bool> ready;
    // The result is settled, but the battle may still be in the list and its players may still
    // point to it. StartGame accepts a new game from here on, and retires the old battle first.
    bool ended = false;
};

// A player of a battle: events go to the connection the login is bound to at the moment, and
// are dropped while it has none (a player who comes back is sent the saved game instead).
class GameServer::RemoteUser final : public AbstractUser {
  public:
    // Holds the login and not a Player pointer: each call looks the player up again, so a player
    // erased meanwhile gives a null account or a dropped event, not a dangling pointer.
    RemoteUser(GameServer& server, std::string login) : server_(server), login_(std::move(login)) {}

    AccountData* GetAccountData() override {
        auto found = server_.players_.find(login_);
        return found != server_.players_.end() ? found->second->account.get() : nullptr;
    }
    void SendServerEvent(const std::shared_ptr<AbstractEvent>& e) override { server_.SendEvent(login_, e); }
    bool IsAi() const override { return false; }

  private:
    GameServer& server_;
    std::string login_;
};

// The process-wide rules state as the server runs a request for one player, put back after.
class GameServer::Scope {
  public:
    // Each setter hands back the source it replaces, which is kept for the destructor. The lambdas
    // hold the plain player pointer, so the player must outlive the scope; null is allowed and
    // means no account, no battle and local execution alone.
    Scope(GameServer& server, Player* player) {
        AccountData* account = player != nullptr ? player->account.get() : nullptr;
        account_ = ProtocolSession::SetAccountSource([account] { return account; });
        // This hook is the way into ExecuteOwn. What the server does not handle itself falls
        // through to the same LocalExecutions the client's side can use.
        execution_ = AbstractOperation::SetLocalExecution([&server, player](AbstractOperation& request) {
            if (player == nullptr || !server.ExecuteOwn(*player, request)) {
                LocalExecutions::Run(request);
            }
        });
        questScript_ = ServerGameLogic::SetQuestScriptFactory(BattleQuestManager::Factory());
        // Read at each call: a start made inside the scope makes the battle it asks about.
        pvp_ = LevelData::SetPvpSource(
            [player] { return player != nullptr && player->battle != nullptr && player->battle->pvp; });
        serverTime_ = GameUtils::SetServerTimeSource([] { return GameUtils::CurrentTime(); });
    }
    // Undoes the constructor in reverse order. It runs during an exception too, so a request that
    // throws does not leave its player's account as the process-wide one.
    ~Scope() {
        GameUtils::SetServerTimeSource(std::move(serverTime_));
        LevelData::SetPvpSource(std::move(pvp_));
        ServerGameLogic::SetQuestScriptFactory(std::move(questScript_));
        AbstractOperation::SetLocalExecution(std::move(execution_));
        ProtocolSession::SetAccountSource(std::move(account_));
    }
    // A copy would put the earlier sources back twice, the second time over whatever had been set
    // in between.
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    ProtocolSession::AccountSource account_;
    AbstractOperation::LocalExecution execution_;
    ServerGameLogic::QuestScriptFactory questScript_;
    std::function<bool()> pvp_;
    std::function<std::int64_t()> serverTime_;
};

namespace {

// Reads the id from the raw parameters, so a request can be refused or recognised as a repeat
// before it is built. A missing id, or one that is not a 64-bit integer, counts as 0.
std::int64_t RequestUIDOf(const DataDictionary& parameters) {
    if (const DataValue* value = parameters.Find(AbstractOperation::KEY_REQUEST_UID)) {
        if (const auto* uid = std::get_if<std::int64_t>(value)) {
            return *uid;
        }
    }
    return 0;
}

// A null stream becomes an empty vector, so callers test for emptiness alone: StartBattle treats
// it as an error for the level and as normal for the quests.
std::vector<std::uint8_t> ReadAll(std::unique_ptr<MemoryStream> stream) {
    return stream != nullptr ? std::move(*stream).Take() : std::vector<std::uint8_t>{};
}

// The text cut to `limit` bytes at most, on a character's boundary.
std::string Bounded(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    const std::string_view more = "...";
    // Room is left for the three dots, so the limit must be at least 3. With a limit of 10, a
    // 12-byte text keeps bytes 0 to 6 and comes out 10 bytes long.
    std::size_t end = limit - more.size();
    // A byte of the form 10xxxxxx continues a UTF-8 character. If the first byte cut off is one,
    // the cut moves back to that character's start: in the case above, a two-byte character at 6
    // and 7 is left out whole and the result has 9 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
        --end;
    }
    return std::string(text.substr(0, end)) + std::string(more);
}

// Decides whether Execute may run a request on the battle's logic. SyncGame is named separately
// because the comparison with the count does not cover it.
bool IsBattleRequest(std::uint8_t code) {
    return code < static_cast<std::uint8_t>(C::GAME_OPERATIONS_COUNT) ||
           code == static_cast<std::uint8_t>(C::SyncGame);
}

}  // namespace

// The other members are built from settings_, not from the parameter, which has been moved from.
// Members are initialised in the order the class declares them, so settings_ must stay declared
// before them, and store_ before writer_.
GameServer::GameServer(GameServerSettings settings)
    : settings_(std::move(settings)),
      store_(settings_.dataFolder),
      writer_(std::make_unique<AccountWriter>(store_, settings_.accountRetry)),
      peer_(std::make_unique<Net::PeerServer>(
          *this, Net::PeerServerSettings{.transport = Net::Transport::Tcp,
                                         .address = settings_.address,
                                         .port = settings_.port,
                                         .identity = settings_.identity,
                                         .applicationName = std::string(PhotonClient::TCP_APPLICATION)})) {}

GameServer::~GameServer() {
    // The peer first: no callback may reach a half-destroyed server.
    peer_.reset();
    // Any event an abort sends now finds peer_ null in SendEvent and goes to no client, while the
    // players it looks up still exist.
    for (auto& battle : battles_) {
        battle->logic->AbortGame();
    }
}

std::uint16_t GameServer::Port() const {
    return peer_->Port();
}
std::size_t GameServer::ClientCount() const {
    return peer_->ClientCount();
}

// Runs on the caller's thread: first the peer, then the releases that are due, then the
// authorizations whose delay has passed. Nothing else in the server runs those delayed
// authorizations.
void GameServer::Service() {
    peer_->Service();
    ReleaseDue();
    const auto now = std::chrono::steady_clock::now();
    std::vector<DelayedAuthorization> due;
    // Splits the list into those still waiting and those due, each in order of arrival. With now
    // at 10 and dues of 5, 20 and 8, the 20 stays and 5 and 8 run in that order. The due ones move
    // to a list of their own because Authorize can disconnect clients, and a disconnect erases
    // from the member list.
    auto split = std::stable_partition(delayedAuthorizations_.begin(), delayedAuthorizations_.end(),
                                       [&](const DelayedAuthorization& a) { return a.due > now; });
    std::move(split, delayedAuthorizations_.end(), std::back_inserter(due));
    delayedAuthorizations_.erase(split, delayedAuthorizations_.end());
    const ServerFaults faults = settings_.faults ? settings_.faults() : ServerFaults{};
    for (const DelayedAuthorization& a : due) {
        // An authorization run earlier in this loop may have cost this client its connection, and
        // OnClientDisconnected cannot reach the local list.
        if (connections_.contains(a.client)) {
            try {
                Authorize(a.client, WireBytes::Read(a.request.parameters), faults);
            } catch (const std::exception& e) {
                Log::Error("Game server: a delayed authorization failed: " +
                           Bounded(e.what(), MAX_REFUSAL_TEXT));
                // The id is sent as 0, since the failure may have come from reading the very
                // parameters that hold it.
                Refuse(a.client, a.request.code, 0, e.what());
            }
        }
    }
}

// Lets the caller sleep until a delayed authorization is due. With none waiting it gives the
// largest time point, not an empty value.
std::chrono::steady_clock::time_point GameServer::NextDue() const {
    auto due = std::chrono::steady_clock::time_point::max();
    for (const DelayedAuthorization& a : delayedAuthorizations_) {
        due = std::min(due, a.due);
    }
    return due;
}

// Gives a copy, so changes to it do not reach the server's account. A login that is not in memory
// gives nothing, even if the store has a file for it.
std::optional<AccountData> GameServer::AccountOf(const std::string& login) const {
    auto found = players_.find(login);
    if (found == players_.end()) {
        return std::nullopt;
    }
    return *found->second->account;
}

// The pointer is good until the battle is retired and cleared, so do not keep it across calls to
// Service. An ended battle that is not yet retired is still returned.
ServerGameLogic* GameServer::BattleOf(const std::string& login) const {
    auto found = players_.find(login);
    return found != players_.end() && found->second->battle != nullptr ? found->second->battle->logic.get()
                                                                       : nullptr;
}

// Empty means no battle, which a plain number could not tell from team 0.
std::optional<std::int32_t> GameServer::TeamOf(const std::string& login) const {
    auto found = players_.find(login);
    if (found == players_.end() || found->second->battle == nullptr) {
        return std::nullopt;
    }
    return found->second->team;
}

void GameServer::OnClientConnected(Net::ClientId client) {
    connections_[client] = Connection{};
}

void GameServer::OnClientDisconnected(Net::ClientId client, Net::StatusCode /*reason*/) {
    // The player is unbound before the connection is erased, because PlayerOf finds it through
    // that entry. A connection whose login was taken over finds no player here, so the newer
    // binding is left alone.
    if (Player* player = PlayerOf(client)) {
        Unbind(*player, false);
    }
    connections_.erase(client);
    std::erase_if(delayedAuthorizations_, [&](const DelayedAuthorization& a) { return a.client == client; });
}

// Cuts the tie to the connection and leaves the match queue, but keeps the player in memory with
// its battle and answers. The entry in releases_ has ReleaseDue look at the login later.
void GameServer::Unbind(Player& player, bool now) {
    player.client.reset();
    std::erase(matchQueue_, player.login);
    const auto when = std::chrono::steady_clock::now();
    releases_.emplace_back(now ? when - settings_.releaseAfter : when, player.login);
    if (now) {
        ReleaseDue();
    }
}

void GameServer::ReleaseDue() {
    // An entry is due when its stamp is at least releaseAfter old: with 60 seconds, one stamped at
    // second 100 is due from second 160.
    const auto limit = std::chrono::steady_clock::now() - settings_.releaseAfter;
    while (!releases_.empty() && releases_.front().first <= limit) {
        // The login is moved out before the entry is popped, as RetireBattle below may add entries
        // to the same queue.
        const std::string login = std::move(releases_.front().second);
        releases_.pop_front();
        auto found = players_.find(login);
        if (found == players_.end() || found->second->client) {
            continue;  // gone already, or bound again
        }
        // A running battle holds its players (a battle's retirement queues them again); an ended
        // one only while a player of it is still connected.
        if (Battle* battle = found->second->battle; battle != nullptr) {
            const bool anyConnected =
                std::any_of(battle->logins.begin(), battle->logins.end(), [&](const auto& l) {
                    const auto p = players_.find(l);
                    return p != players_.end() && p->second->client;
                });
            if (!battle->ended || anyConnected) {
                continue;
            }
            // This resets the battle pointer of all its players and queues those without a
            // connection again, this one included; that later entry finds the login gone and is
            // skipped. The retired list can be emptied at once, since ReleaseDue is reached from
            // Service and Authorize and not from within a battle's request.
            RetireBattle(*battle);
            retired_.clear();
        }
        players_.erase(login);
    }
}

bool GameServer::InMatchQueue(const std::string& login) const {
    return std::find(matchQueue_.begin(), matchQueue_.end(), login) != matchQueue_.end();
}

// Null before authorization, after a takeover, or when the player has since been bound to another
// client. Both directions are checked, so a stale connection cannot act for a login.
GameServer::Player* GameServer::PlayerOf(Net::ClientId client) {
    auto connection = connections_.find(client);
    if (connection == connections_.end() || !connection->second.login) {
        return nullptr;
    }
    auto player = players_.find(*connection->second.login);
    return player != players_.end() && player->second->client == client ? player->second.get() : nullptr;
}

void GameServer::OnOperationRequest(Net::ClientId client, const Net::OperationRequest& request) {
    ++requestsReceived_;
    // Faults are asked for again at each request, so a change to them takes effect without a
    // restart.
    const ServerFaults faults = settings_.faults ? settings_.faults() : ServerFaults{};
    auto connection = connections_.find(client);
    if (connection == connections_.end()) {
        return;
    }
    ++connection->second.messages;
    // The count includes the current request: with a limit of 3, three requests are handled and
    // the fourth drops the client.
    if (faults.dropAfterMessages && connection->second.messages > *faults.dropAfterMessages) {
        Log::Warning("Game server: dropping client " + std::to_string(client) + " after " +
                     std::to_string(*faults.dropAfterMessages) + " messages");
        peer_->DisconnectClient(client, Net::StatusCode::DisconnectedByServerLogic);
        return;
    }
    // The request is counted but neither run nor answered, so the client sees silence on an open
    // connection.
    if (faults.gameStopsAnswering) {
        return;
    }
    try {
        Handle(client, request, faults);
    } catch (const std::exception& e) {
        // What a client sends cannot stop the server: the request is refused.
        Log::Error("Game server: request " + std::to_string(request.code) +
                   " failed: " + Bounded(e.what(), MAX_REFUSAL_TEXT));
        // The parameters may be what could not be read, so no id is known here and 0 is sent.
        // Failures while an operation runs are caught in Execute, which does know the id.
        Refuse(client, request.code, 0, e.what());
    }
}

// Sorts a request by checks whose order matters: authorization comes first as it needs no player,
// then the player, then repeats, then the configured refusals, and the operation is built last.
void GameServer::Handle(Net::ClientId client, const Net::OperationRequest& request,
                        const ServerFaults& faults) {
    const DataDictionary parameters = WireBytes::Read(request.parameters);
    const std::int64_t uid = RequestUIDOf(parameters);
    if (request.code == static_cast<std::uint8_t>(C::Authorize)) {
        if (faults.authorizationDelay.count() > 0) {
            // The whole request is copied, because Service reads its parameters again when the
            // delay has passed.
            delayedAuthorizations_.push_back(
                {std::chrono::steady_clock::now() + faults.authorizationDelay, client, request});
            return;
        }
        Authorize(client, parameters, faults);
        return;
    }
    Player* player = PlayerOf(client);
    if (player == nullptr) {
        Refuse(client, request.code, uid, "Not authorized");
        return;
    }
    if (const Net::OperationResponse* again = player->AnswerTo(uid)) {
        // Run once: the answer goes again, nothing is paid or played twice.
        Log::Warning("Game server: request " + std::to_string(uid) + " of " +
                     AccountStore::Tag(player->login) + " came again; its answer is sent again");
        peer_->SendResponse(client, *again);
        return;
    }
    if (faults.errorResponses.contains(static_cast<OperationCodes>(request.code))) {
        // This refusal is not remembered, so the same request sent again is judged afresh and runs
        // if the fault has been lifted.
        Refuse(client, request.code, uid, "Refused by the server");
        return;
    }
    std::unique_ptr<AbstractOperation> operation;
    {
        // A request's constructor takes changed preference bytes from the current account: here
        // the player's, whose bytes the wire then overwrites.
        const Scope scope(*this, player);
        operation = ReadRequest(request.code, parameters);
    }
    Execute(*player, std::move(operation));
}

// Refuses or answers early for each failed check, and changes the bindings after all of them have
// passed. Then it binds the login to this connection, loading the account if needed, and answers
// with the account and any running battle.
void GameServer::Authorize(Net::ClientId client, const DataDictionary& parameters,
                           const ServerFaults& faults) {
    AuthorizationRequest request;
    Serializer::FromData(parameters, request);
    if (faults.refuseAuthorization) {
        Refuse(client, static_cast<std::uint8_t>(C::Authorize), request.requestUID, "Authorization refused");
        return;
    }
    auto response = std::make_unique<AuthorizationResponse>();
    response->requestUID = request.requestUID;
    // An outdated client gets a normal response with an error field, not a refusal, so it can tell
    // this case from the others.
    if (faults.outdatedClient) {
        response->error = AuthorizationResponse::AuthorizationError::ClientOutdated;
        SendResponse(client, *response);
        return;
    }
    if (request.login.empty()) {
        Refuse(client, static_cast<std::uint8_t>(C::Authorize), request.requestUID, "No login");
        return;
    }
    if (request.login.size() > MAX_LOGIN_BYTES) {
        Refuse(client, static_cast<std::uint8_t>(C::Authorize), request.requestUID, "Login too long");
        return;
    }
    // A connection that authorizes under another login must let go of the first one, or that
    // player would still name this client as its own.
    if (Player* earlier = PlayerOf(client); earlier != nullptr && earlier->login != request.login) {
        connections_[client].login.reset();
        Unbind(*earlier, true);
    }
    auto found = players_.find(request.login);
    // The store is read for a login not in memory. A player still held keeps its one AccountData,
    // which its battle may be using, along with its answers.
    if (found == players_.end()) {
        auto player = std::make_unique<Player>();
        player->login = request.login;
        player->account = store_.Load(request.login);
        player->stored = AccountStore::Bytes(*player->account);
        found = players_.emplace(request.login, std::move(player)).first;
    }
    Player& player = *found->second;
    if (player.client && *player.client != client) {
        // The newer connection takes the login over.
        const Net::ClientId previous = *player.client;
        // Emptied before the disconnect, so that OnClientDisconnected finds no player for the old
        // connection and does not unbind the login just being given to the new one.
        connections_[previous].login.reset();
        peer_->DisconnectClient(previous, Net::StatusCode::DisconnectedByServerLogic);
    }
    player.client = client;
    connections_[client].login = player.login;
    if (!request.isRecconecting) {
        // A new run numbers its requests from 1 again: the last run's answers are not its own.
        player.answered.clear();
    }
    if (player.battle == nullptr && player.account->savedMissionId != 0) {
        // The battle it names is gone (the server restarted): nothing to resume.
        player.account->savedMissionId = 0;
        SaveAccount(player);
    }
    // A player who returns to a running battle gets the event that announces it, made for that
    // player's team. Ended battles are left out, as there is nothing to play on.
    if (player.battle != nullptr && !player.battle->ended) {
        response->gameReadyEvent = player.battle->logic->CreateGameReadyEvent(player.team);
    }
    // Copied after savedMissionId has been settled above, so the client is not told of a battle
    // that no longer exists.
    response->account = std::make_unique<AccountData>(*player.account);
    response->enableAnalytics = false;
    response->dataBytes = settings_.authorizationData;
    Log::Debug("Game server: authorized " + AccountStore::Tag(player.login) +
               (request.isRecconecting ? " (reconnecting)" : ""));
    SendResponse(client, *response);
}

// Runs one operation to its end: execute, answer, remember the answer, destroy retired battles,
// check for a battle's end, save. The player must be connected on entry, which Handle ensures
// through PlayerOf. An exception becomes a refusal and restores the account.
void GameServer::Execute(Player& player, std::unique_ptr<AbstractOperation> request) {
    const Net::ClientId client = *player.client;
    const std::uint8_t code = static_cast<std::uint8_t>(request->operationCode);
    const std::int64_t uid = request->requestUID;
    // A full copy to go back to. It is assigned into the same object on failure, so pointers to
    // the account, such as the one Scope holds, stay valid.
    const AccountData before = *player.account;
    Battle* battle = player.battle;
    std::unique_ptr<AbstractResponse> response;
    try {
        const Scope scope(*this, &player);
        // Preferences of another length are ignored without an error. They are taken inside the
        // try, so a request that then fails takes them back as well.
        if (request->accountPrefs && request->accountPrefs->size() == player.account->prefs.size()) {
            player.account->prefs = *request->accountPrefs;
        }
        // A battle request runs on the logic when the player has a battle. A ReconnectGame that
        // does not take that branch is refused here, and the rest runs locally, where Scope's hook
        // offers it to ExecuteOwn.
        auto* inBattle = dynamic_cast<AbstractGameOperation*>(request.get());
        if (inBattle != nullptr && battle != nullptr && IsBattleRequest(code)) {
            // The sender is the connection's player, whatever the request names.
            inBattle->senderTeam = battle->pvp ? std::optional<std::int32_t>(player.team) : std::nullopt;
            response = inBattle->Execute(*battle->logic);
        } else if (code == static_cast<std::uint8_t>(C::ReconnectGame)) {
            throw std::runtime_error("No battle to reconnect to");
        } else {
            response = request->ExecuteLocal();
        }
    } catch (const std::exception& e) {
        // The call into the battle has unwound by now, so a battle it retired can be destroyed.
        retired_.clear();
        *player.account = before;
        Log::Error("Game server: " + std::string(request->GetClassInfo().shortName) + " of " +
                   AccountStore::Tag(player.login) + " failed: " + Bounded(e.what(), MAX_REFUSAL_TEXT));
        // The refusal is kept like any other answer: sent again, the request gets the same refusal
        // and is not tried a second time.
        player.Remember(uid, Refuse(client, code, uid, e.what()));
        return;
    }
    Net::OperationResponse answer = WireResponse(*response);
    // The binding may have changed while the request ran. The answer is then not sent but still
    // remembered, ready for when the client asks again.
    if (player.client == client) {
        peer_->SendResponse(client, answer);
    }
    // A request without an id is answered but not kept: nothing could ask for it again.
    player.Remember(uid, std::move(answer));
    if (battle != nullptr && !retired_.empty()) {
        battle = nullptr;  // the request ended its battle
    }
    // The first point after a successful request where nothing runs inside a retired battle any
    // more; RetireBattle counts on this.
    retired_.clear();
    // Checked after the response has gone out, so the client gets the answer to its last move
    // before the events that end a rated match.
    if (player.battle != nullptr) {
        CheckBattleEnd(*player.battle);
    }
    SaveAccount(player);
}

// Returns true when the server has handled the request, false to leave it to LocalExecutions.
// Cases with data to return put it in request.response, and a throw is turned into a refusal by
// Execute.
bool GameServer::ExecuteOwn(Player& player, AbstractOperation& request) {
    switch (request.operationCode) {
        case C::StartGame:
            StartGame(player, request);
            return true;
        case C::ClientReady:
            ClientReady(player);
            return true;
        case C::AbortMatchMaking:
            std::erase(matchQueue_, player.login);
            return true;
        case C::GetDailyReward: {
            // Granted and counted as taken on the server's account, as the client grants it on its
            // copy: the answer as the local one's, and never twice on a day.
            const std::optional<AccountUtils::TakenReward> taken =
                AccountUtils::TakeDailyReward(*player.account, {});
            // With no reward to take, no response is set but the request still counts as handled,
            // so the local version does not run after it.
            if (taken) {
                auto response = std::make_unique<GetDailyRewardResponse>();
                response->reward = taken->reward;
                request.response = std::move(response);
            }
            return true;
        }
        case C::AbortGame:
            AbortBattle(player, false);
            return true;
        case C::RestartGame:
            AbortBattle(player, true);
            return true;
        case C::ReviveMainHero:
            if (player.battle == nullptr) {
                throw std::logic_error("Not in a battle!");
            }
            player.battle->logic->ReviveHero();
            return true;
        case C::ReconnectGame: {
            if (player.battle == nullptr) {
                throw std::logic_error("No battle to reconnect to");
            }
            // The battle is saved at the moment of asking, so the bytes hold what the other side
            // did while this client was away.
            auto response = std::make_unique<ReconnectGameResponse>();
            BinaryWriter writer;
            player.battle->logic->Save(writer);
            response->savedGame = writer.Take();
            response->isPvp = player.battle->pvp;
            response->turnIndex = player.battle->logic->UnitTurnIndex();
            request.response = std::move(response);
            return true;
        }
        default:
            return false;
    }
}

// Checks everything before it changes anything: the request's class, a running battle, the input
// and the mission. A campaign starts at once, while a rated request waits in the queue until there
// are two players.
void GameServer::StartGame(Player& player, const AbstractOperation& request) {
    const auto* start = dynamic_cast<const StartGameRequest*>(&request);
    if (start == nullptr) {
        throw std::logic_error("StartGame given another request");
    }
    if (player.battle != nullptr && !player.battle->ended) {
        throw std::logic_error("A battle is already under way");
    }
    StartGameRequest::CheckInput(*player.account, start->missionId, start->selectedMates,
                                 start->selectedArmor, start->isPvp);
    auto mission = GameData::MissionsDB::GetShared(start->missionId);
    if (mission == nullptr) {
        throw std::invalid_argument("No mission " + std::to_string(start->missionId));
    }
    player.account->selectedArmor = start->selectedArmor;
    player.account->selectedMates = start->selectedMates;
    // Only an ended battle can be left here, as a running one was refused above.
    if (player.battle != nullptr) {
        RetireBattle(*player.battle);
    }
    if (!start->isPvp) {
        // A player who starts a campaign gives up a waiting rated request, so cannot be paired
        // while playing.
        std::erase(matchQueue_, player.login);
        StartBattle(mission, false, {&player});
        return;
    }
    // Asking again keeps the place in the queue. A second entry could pair the player with itself.
    if (std::find(matchQueue_.begin(), matchQueue_.end(), player.login) != matchQueue_.end()) {
        return;
    }
    matchQueue_.push_back(player.login);
    // Only players free to play are paired: one in a running battle, or gone, waits no more.
    std::erase_if(matchQueue_, [this](const std::string& login) {
        const auto found = players_.find(login);
        return found == players_.end() || !found->second->client ||
               (found->second->battle != nullptr && !found->second->battle->ended);
    });
    if (matchQueue_.size() < 2) {
        return;
    }
    // The two who have waited longest are paired. With A waiting and B asking, A is registered
    // first and B second.
    Player& first = *players_.at(matchQueue_[0]);
    Player& second = *players_.at(matchQueue_[1]);
    // Taken off before the battle is made, so a start that fails does not leave them queued.
    matchQueue_.erase(matchQueue_.begin(), matchQueue_.begin() + 2);
    StartBattle(mission, true, {&first, &second});
}

// Reads the level, registers the players, then initialises the logic. The level is read first so
// that a missing one throws before any player has been touched.
void GameServer::StartBattle(const std::shared_ptr<const GameData::MissionData>& mission, bool pvp,
                             const std::vector<Player*>& players) {
    const std::string levelPath = "/Export/" + mission->sceneName;
    const std::vector<std::uint8_t> levelBytes = ReadAll(Utils::LoadBinary(levelPath));
    if (levelBytes.empty()) {
        throw std::runtime_error("No level data found at " + levelPath);
    }
    // A scene named Forest is read from /Export/Forest and its quests from /Export/Forest_events.
    // Quests are optional: without them Init gets a null reader.
    const std::vector<std::uint8_t> questBytes = ReadAll(Utils::LoadBinary(levelPath + "_events"));

    auto battle = std::make_unique<Battle>();
    battle->pvp = pvp;
    battle->logic = std::make_unique<ServerGameLogic>(mission, pvp);
    for (Player* player : players) {
        // The team comes from the logic, while logins and ready are filled in registration order.
        // EndRatedMatch and ClientReady use the team as an index into them, so both orders must
        // agree.
        player->team = battle->logic->RegisterUser(std::make_unique<RemoteUser>(*this, player->login), true);
        player->battle = battle.get();
        player->account->savedMissionId = mission->id;
        battle->logins.push_back(player->login);
        battle->ready.push_back(false);
    }
    if (!pvp) {
        // The client's own computer player plays team 1, as offline.
        battle->logic->RegisterUser(std::make_unique<RemoteUser>(*this, players[0]->login), false);
    }
    battle->logic->EndRegistration();
    BinaryReader level(levelBytes);
    BinaryReader quests(questBytes);
    // Put in the list before Init, so that a failure can go through RetireBattle, which looks for
    // the battle there.
    Battle& kept = *battles_.emplace_back(std::move(battle));
    try {
        kept.logic->Init(level, questBytes.empty() ? nullptr : &quests, nullptr);
    } catch (...) {
        // Execute restores the account of the player who asked, but in a rated match the other
        // player's account is cleared here alone. The exception then goes on to become the
        // refusal.
        for (Player* player : players) {
            player->account->savedMissionId = 0;
        }
        RetireBattle(kept);
        throw;
    }
    // Saved once Init has succeeded, so no account file names a battle that failed to start.
    for (Player* player : players) {
        SaveAccount(*player);
    }
    Log::Debug("Game server: battle of mission " + std::to_string(mission->id) + (pvp ? " (rated)" : "") +
               " for " + std::to_string(players.size()) + " player(s)");
}

void GameServer::ClientReady(Player& player) {
    Battle* battle = player.battle;
    if (battle == nullptr) {
        throw std::logic_error("Not in a battle!");
    }
    if (battle->logic->IsStarted()) {
        return;  // a client back from a reconnect
    }
    if (!battle->pvp) {
        battle->logic->Start();
        return;
    }
    // A rated match starts when both flags are set: after the first player it is {true, false} and
    // waits. The same player reporting twice changes nothing.
    battle->ready[static_cast<std::size_t>(player.team)] = true;
    if (std::all_of(battle->ready.begin(), battle->ready.end(), [](bool ready) { return ready; })) {
        battle->logic->Start();
    }
}

// Without a battle this does nothing, so an abort sent late is no error. A rated match cannot be
// restarted, and the restart flag is ignored for it.
void GameServer::AbortBattle(Player& player, bool restart) {
    Battle* battle = player.battle;
    if (battle == nullptr) {
        return;
    }
    if (battle->pvp) {
        // Leaving a rated match gives it to the other side.
        if (!battle->ended) {
            // If team 0 leaves, team 1 wins, and the other way round. A match already ended is
            // just retired, so leaving afterwards does not change its result.
            EndRatedMatch(*battle, player.team == 0 ? 1 : 0);
        }
        RetireBattle(*battle);
        return;
    }
    std::shared_ptr<const GameData::MissionData> mission =
        GameData::MissionsDB::GetShared(battle->logic->GetMission()->id);
    RetireBattle(*battle);
    // On a restart, StartBattle sets this again for the new battle.
    player.account->savedMissionId = 0;
    if (restart) {
        StartBattle(mission, false, {&player});
    }
}

// Settles an end that the logic reports, once for each battle: without the test of the ended flag,
// a later request would change the ratings again.
void GameServer::CheckBattleEnd(Battle& battle) {
    if (battle.ended || !battle.logic->IsGameEnded()) {
        return;
    }
    const std::int32_t winner = battle.logic->GetWinnerTeam();
    if (battle.pvp) {
        EndRatedMatch(battle, winner);
        return;
    }
    // A campaign lost through the hero's death is left open, since the player may still revive the
    // hero or restart, and savedMissionId goes on naming it.
    if (!battle.logic->IsHeroDied()) {
        battle.ended = true;
        for (const std::string& login : battle.logins) {
            players_.at(login)->account->savedMissionId = 0;
        }
    }
}

// Marks the match ended, works out both rating changes, then tells and saves both players. Callers
// test the ended flag first. The lookups by login hold because ReleaseDue does not erase players
// of a running battle.
void GameServer::EndRatedMatch(Battle& battle, std::int32_t winnerTeam) {
    battle.ended = true;
    std::vector<Player*> players;
    for (const std::string& login : battle.logins) {
        players.push_back(players_.at(login).get());
        players.back()->account->savedMissionId = 0;
    }
    // Both changes stay 0 when the winner is neither team 0 nor team 1, as with a winner of -1.
    std::vector<std::int32_t> deltas(players.size(), 0);
    if (winnerTeam >= 0 && winnerTeam < static_cast<std::int32_t>(players.size()) && players.size() == 2) {
        const std::int32_t loserTeam = 1 - winnerTeam;
        const AccountData& winner = *players[static_cast<std::size_t>(winnerTeam)]->account;
        const AccountData& loser = *players[static_cast<std::size_t>(loserTeam)]->account;
        const RatingCalculator calculator;
        // Both changes are worked out before the loop below, because SendEvent grants the reward
        // there; computed inside it, the second would start from a rating already changed.
        deltas[static_cast<std::size_t>(winnerTeam)] =
            calculator.calcRatingDeltaForWinner(winner.pvpRating, loser.pvpRating, false);
        deltas[static_cast<std::size_t>(loserTeam)] =
            calculator.calcRatingDeltaForLoser(winner.pvpRating, loser.pvpRating, false);
    }
    for (std::size_t team = 0; team < players.size(); ++team) {
        MissionCompletedEvent::Reward reward;
        // The rating is not added to the account here: SendEvent does that when it passes the
        // completed event on. Adding it here too would count it twice.
        reward.ratingChange = deltas[team];
        SendEvent(players[team]->login, std::make_shared<MissionCompletedEvent>(reward, 0, 0, winnerTeam));
        // The driver tells no side of a rated match's end: the server does, after the ratings.
        SendEvent(players[team]->login, std::make_shared<GameEndedEvent>(winnerTeam));
        // SendEvent saves after a grant that succeeds. This call also stores the cleared
        // savedMissionId when the grant failed, and writes nothing if all is stored already.
        SaveAccount(*players[team]);
    }
    Log::Debug("Game server: rated match won by team " + std::to_string(winnerTeam));
}

// Detaches the players, aborts the logic and moves the battle to the retired list instead of
// destroying it, because the caller may be running inside that logic. Whoever starts the request
// clears the list afterwards.
void GameServer::RetireBattle(Battle& battle) {
    for (const std::string& login : battle.logins) {
        auto found = players_.find(login);
        // A player may have moved on to another battle, whose pointer must stay.
        if (found != players_.end() && found->second->battle == &battle) {
            found->second->battle = nullptr;
            if (!found->second->client) {
                // ReleaseDue dropped this player's earlier entry while the battle ran, so without
                // a new one the player would stay in memory. The wait starts afresh from now.
                releases_.emplace_back(std::chrono::steady_clock::now(), login);
            }
        }
    }
    auto owned =
        std::find_if(battles_.begin(), battles_.end(), [&](const auto& b) { return b.get() == &battle; });
    // No longer in the list means retired before, so a second call does not abort or move it
    // again.
    if (owned == battles_.end()) {
        return;
    }
    (*owned)->logic->AbortGame();
    retired_.push_back(std::move(*owned));
    battles_.erase(owned);
}

// Grants the reward before looking at the connection, so a player who is away when the mission
// completes still earns it, though the event itself is dropped.
void GameServer::SendEvent(const std::string& login, const std::shared_ptr<AbstractEvent>& e) {
    auto found = players_.find(login);
    if (found != players_.end() && e->id == EventId::MissionCompleted) {
        // The server's account earns what the client is told it earned: the same grant the
        // client makes on its own copy (experience, currency, cards, challenges, rating).
        if (const auto* completed = dynamic_cast<const MissionCompletedEvent*>(e.get())) {
            try {
                AccountUtils::GrantReward(*found->second->account, completed->reward);
                SaveAccount(*found->second);
            } catch (const std::exception& error) {
                Log::Error("Game server: the reward of " + AccountStore::Tag(login) +
                           " was not granted: " + error.what());
            }
        }
    }
    if (peer_ == nullptr || found == players_.end() || !found->second->client) {
        return;  // no connection, or the server is going
    }
    peer_->SendEvent(*found->second->client,
                     {.code = static_cast<std::uint8_t>(e->id),
                      .parameters = WireBytes::Write(MessageCatalogue::WriteEvent(*e))});
}

// Sends without remembering, which suits authorization: it runs before the check for repeats.
void GameServer::SendResponse(Net::ClientId client, const AbstractResponse& response) {
    peer_->SendResponse(client, WireResponse(response));
}

Net::OperationResponse GameServer::WireResponse(const AbstractResponse& response) {
    // The client reads a response in the class of its code: a plain answer to a code that has a
    // class of its own (a refused card use) goes as that class with its defaults, or the client
    // could not read it and would drop the connection.
    std::unique_ptr<AbstractResponse> typed;
    // The exact class is compared, since a response of a derived class already has the form its
    // code calls for.
    if (typeid(response) == typeid(AbstractResponse)) {
        typed = MessageCatalogue::CreateResponse(response.code);
        const AbstractResponse& created = *typed;
        if (typeid(created) != typeid(AbstractResponse)) {
            // These fields are carried over by hand. A field added to AbstractResponse must be
            // copied here as well, or it is lost when a plain answer is replaced.
            typed->triggeredEvents = response.triggeredEvents;
            typed->requestUID = response.requestUID;
            typed->serverTimestampUTC = response.serverTimestampUTC;
        } else {
            // The code has no class of its own, so the original is sent as it is.
            typed.reset();
        }
    }
    const std::optional<DataDictionary> parameters = Serializer::ToData(typed != nullptr ? *typed : response);
    return {.code = static_cast<std::uint8_t>(response.code),
            .returnCode = 0,
            .debugMessage = {},
            .parameters = parameters ? WireBytes::Write(*parameters) : Net::Bytes{}};
}

// Sends the refusal and returns it, so Execute can remember exactly what the client got. The
// reason reaches the client as the debug message, cut to the limit, and an id of 0 means the
// request's own was not known.
Net::OperationResponse GameServer::Refuse(Net::ClientId client, std::uint8_t code, std::int64_t requestUID,
                                          const std::string& why) {
    DataDictionary parameters;
    parameters.Set(AbstractOperation::KEY_REQUEST_UID, requestUID);
    Net::OperationResponse refusal{.code = code,
                                   .returnCode = REFUSED,
                                   .debugMessage = Bounded(why, MAX_REFUSAL_TEXT),
                                   .parameters = WireBytes::Write(parameters)};
    peer_->SendResponse(client, refusal);
    return refusal;
}

// Compares the account's bytes with those last handed over, so callers may call it freely after
// any change. The stored copy is updated when the bytes go to the writer, not when the write is
// done.
void GameServer::SaveAccount(Player& player) {
    std::vector<std::uint8_t> bytes = AccountStore::Bytes(*player.account);
    if (bytes == player.stored) {
        return;  // a write with a sync for nothing new
    }
    player.stored = bytes;
    writer_->Write(player.login, std::move(bytes));
}

}  // namespace BrasskeepServer::Servers
