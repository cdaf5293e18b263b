/*
 * Turns battle events, log requests and button clicks into named analytics events with key and
 * value pairs. Battle events come in through the relay to OnGameEvent, and what is reported goes
 * through LogMessage to the debug log and then to the social SDK. The frag count is pushed in
 * separately by QuestChanged and read whenever an event needs it. Mission ends and the frame-rate
 * sample are not sent on arrival: they leave state behind that Update works off in later frames.
 */
#include "app/analytics/analytics_helper.h"

#include <charconv>
#include <cmath>
#include <string>

#include "app/quality/quality_manager.h"
#include "battle/driver/game_logic.h"
#include "battle/input/unit_turn_controller.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/battle/card_data.h"
#include "platform/core/engine.h"
#include "platform/social/social_sdk.h"
#include "rules/units/server_unit.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;
using BrasskeepServer::GameEvents::GameEventType;
namespace GameEvents = BrasskeepServer::GameEvents;

namespace {

constexpr std::int32_t kPlayerTeam = 0;
constexpr std::int32_t kReloadAction = 16;

std::string ControlsName(BrasskeepClient::EUnitInputType type) {
    return type == BrasskeepClient::EUnitInputType::Click ? "Click" : "Drag";
}

// The battle driver's current unit input type; Drag without a driver.
std::string CurrentControls() {
    // Tested before Instance() is used, since a mission end is sent from Update, when the driver
    // may be gone.
    if (!BrasskeepClient::GameLogic::IsExists()) {
        return ControlsName(BrasskeepClient::EUnitInputType::Drag);
    }
    const BrasskeepClient::UnitTurnController* controller =
        BrasskeepClient::GameLogic::Instance()->GetUnitTurnController();
    return ControlsName(controller != nullptr ? controller->GetCurrentInputType()
                                              : BrasskeepClient::EUnitInputType::Drag);
}

// The pairs of a parameter list, or why it has none.
bool CheckPairs(const char* owner, const AnalyticsParameters& parameters) {
    // An empty list passes. The even count is what lets the loops of both LogMessage methods read
    // parameters[k + 1] without a further check.
    if (parameters.size() % 2 != 0) {
        Log::Error(std::string(owner) + ": Can't use " + std::to_string(parameters.size()) +
                   " parameters! Count must be even!");
        return false;
    }
    for (std::size_t k = 0; k < parameters.size(); k += 2) {
        // Only the keys at even positions must be texts; a value may hold any type of the variant.
        if (!std::holds_alternative<std::string>(parameters[k])) {
            Log::Error(std::string(owner) + ": parameter key " + std::to_string(k) + " is not a text");
            return false;
        }
    }
    return true;
}

// The relay the battle driver sees: the analytics object of the engine the battle runs on.
class Relay final : public BrasskeepClient::ILevelEventRelay {
  public:
    // The instance is looked up on each call rather than stored, so the relay holds no pointer to
    // a helper that could be destroyed; without an instance the event is dropped.
    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override {
        if (AnalyticsHelper* helper = AnalyticsHelper::Instance()) {
            helper->OnGameEvent(e);
        }
    }
    BrasskeepServer::QuestEvents::QuestEventManager::IQuestListener* QuestListener() override {
        return AnalyticsHelper::Instance();
    }
};

// One object for the whole process: its address is what Uninstall compares, and it outlives every
// battle that was handed it.
Relay gRelay;

}  // namespace

void AnalyticsHelper::Install() {
    BrasskeepClient::SetLevelEventRelay(&gRelay);
}

void AnalyticsHelper::Uninstall() {
    // Clears the relay only while it is still this one, so a relay installed later by someone else
    // stays in place.
    if (BrasskeepClient::LevelEventRelay() == &gRelay) {
        BrasskeepClient::SetLevelEventRelay(nullptr);
    }
}

std::string AnalyticsHelper::Text(const AnalyticsValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? "True" : "False";
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char text[32];
        // to_chars writes the shortest text that reads back as the same double, at most 24
        // characters, and no terminating zero; hence the string is built from the range up to
        // `end`.
        const auto end = std::to_chars(text, text + sizeof text, *d).ptr;
        return std::string(text, end);
    }
    return std::get<std::string>(value);
}

void AnalyticsHelper::LogMessage(const std::string& message, const AnalyticsParameters& parameters) {
    // Checked before anything is written, so a refused list leaves neither a debug line nor an SDK
    // event.
    if (!CheckPairs("AnalyticsHelper", parameters)) {
        return;
    }
    std::string line = "LOG " + message;
    for (std::size_t k = 0; k < parameters.size(); k += 2) {
        // For example, the message enter_tutorial_zone with index 3 gives "LOG enter_tutorial_zone
        // index:3".
        line += " " + Text(parameters[k]) + ":" + Text(parameters[k + 1]);
    }
    Log::Debug(line);
    FBHelper::LogMessage(message, parameters);
}

void AnalyticsHelper::OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) {
    if (e == nullptr) {
        return;
    }
    switch (e->id) {
        case GameEventType::UnitDied: {
            const auto* died = e->As<GameEvents::GameUnitDiedEvent>();
            // A death counts only with a killer on the player's team and a weapon card; one
            // without a killer, or without a card to name, is not reported. The total is the count
            // last stored by QuestChanged, so a kill the quest manager has not announced yet is
            // not in it.
            if (died != nullptr && died->killer != nullptr && died->killer->team == kPlayerTeam &&
                died->weaponCard != nullptr) {
                LogMessage("unit_killed", {std::string("card_id"), std::int64_t{died->weaponCard->id},
                                           std::string("total"), std::int64_t{_fragsCounter}});
            }
            return;
        }
        case GameEventType::MissionStart:
            LogMessage("mission_start");
            return;
        case GameEventType::MissionWon:
        case GameEventType::MissionLose:
            // Queued for Update instead of sent here, so the frag count and the controls are read
            // at the time of sending, after quest changes that arrive in between.
            _delayedEventsQueue.push_back(e->id);
            return;
        case GameEventType::UnitUseCard: {
            const auto* use = e->As<GameEvents::GameUnitUseCardEvent>();
            if (use != nullptr && use->action == kReloadAction && use->unit != nullptr &&
                use->unit->team == kPlayerTeam) {
                LogMessage("gun_reloaded");
            }
            return;
        }
        case GameEventType::RestartLevel:
            LogMessage("restart_level");
            return;
        case GameEventType::GameLog:
            if (const auto* log = e->As<GameEvents::GameLogEvent>()) {
                OnGameLogEvent(log->logType, log->parameter);
            }
            return;
        default:
            return;
    }
}

void AnalyticsHelper::QuestChanged(BrasskeepServer::QuestEvents::QuestEventManager& manager) {
    _fragsCounter = manager.GetFragsCount();
}

void AnalyticsHelper::OnFeedbackClick() {
    LogMessage("feedback_click");
}

void AnalyticsHelper::OnSocialClick() {
    LogMessage("social_click");
}

void AnalyticsHelper::OnGameLogEvent(std::int32_t logType, std::int32_t parameter) {
    // A number outside the three log types matches no case and is ignored.
    switch (static_cast<LogType>(logType)) {
        case LogType::EnterTutorialZone:
            LogMessage("enter_tutorial_zone", {std::string("index"), std::int64_t{parameter}});
            return;
        case LogType::ShowGameMessage:
            LogMessage("show_game_message", {std::string("index"), std::int64_t{parameter}});
            return;
        case LogType::FPS:
            if (AnalyticsHelper* helper = Instance()) {
                // For this log type the parameter is the delay in seconds before sampling starts.
                helper->StartRoutine(helper->MeasureFPS(static_cast<float>(parameter)));
            }
            return;
    }
}

// Waits, makes sure the counter component exists, then arms the sample that Update collects. The
// totals are cleared here, so a second request during a running sample restarts it and the two
// together give one fps event.
Platform::Routine AnalyticsHelper::MeasureFPS(float delay) {
    co_await Platform::WaitForSeconds{delay};
    if (_fpsCounter == nullptr) {
        _fpsCounter = gameObject().GetComponent<FPSCounter>();
        if (_fpsCounter == nullptr) {
            _fpsCounter = &gameObject().AddComponent<FPSCounter>();
        }
    }
    _fpsCounter->SetEnabled(true);
    _fpsCollectTimer = FPS_COLLECT_SECONDS;
    _collectedFPS = 0;
    _fpsCount = 0;
}

void AnalyticsHelper::Update() {
    // A timer above zero marks a running sample; once it reaches zero or less, this block is
    // skipped until MeasureFPS arms it again.
    if (_fpsCounter != nullptr && _fpsCollectTimer > 0.0f) {
        // A reading is added only in frames where the counter reports a new one, so _fpsCount
        // counts readings, not frames.
        if (_fpsCounter->UpdateCounter()) {
            _collectedFPS += _fpsCounter->GetCurrentFPS();
            ++_fpsCount;
        }
        _fpsCollectTimer -= engine().time().deltaTime();
        if (_fpsCollectTimer <= 0.0f) {
            _fpsCounter->SetEnabled(false);
            // Without a reading there is no average: nothing is sent and the division by zero is
            // avoided.
            if (_fpsCount > 0) {
                const auto fps = static_cast<std::int64_t>(
                    std::ceil(static_cast<float>(_collectedFPS) / static_cast<float>(_fpsCount)));
                const auto level =
                    static_cast<QualityManager::EQualityLevel>(engine().quality().qualityLevel);
                LogMessage("fps", {std::string("device"), deviceModel, std::string("fps"), fps,
                                   std::string("quality"), std::string(EnumName(level))});
            }
        }
    }
    while (!_delayedEventsQueue.empty()) {
        const GameEventType id = _delayedEventsQueue.front();
        // Removed before sending, so each queued mission end is sent once, in order of arrival.
        _delayedEventsQueue.pop_front();
        SendMissionEnd(id);
    }
}

void AnalyticsHelper::SendMissionEnd(GameEventType id) {
    if (id != GameEventType::MissionWon && id != GameEventType::MissionLose) {
        return;
    }
    LogMessage(
        id == GameEventType::MissionWon ? "mission_won" : "mission_lose",
        {std::string("frags"), std::int64_t{_fragsCounter}, std::string("controls"), CurrentControls()});
}

void FBHelper::LogMessage(const std::string& message, const AnalyticsParameters& parameters) {
    Platform::SocialSdk& sdk = Platform::SocialSdk::Instance();
    // An SDK that is not up drops the event silently. The pairs are checked again because this
    // method is public and can be called without AnalyticsHelper.
    if (!sdk.IsInitialized() || !CheckPairs("FBHelper", parameters)) {
        return;
    }
    Platform::AppEventParameters values;
    for (std::size_t k = 0; k < parameters.size(); k += 2) {
        // Each value reaches the SDK in its own type, not as text. The std::get on the key would
        // throw for any other type, which CheckPairs has ruled out.
        std::visit(
            [&](const auto& v) { values.emplace_back("fb_" + std::get<std::string>(parameters[k]), v); },
            parameters[k + 1]);
    }
    sdk.LogAppEvent("fb_" + message, std::nullopt, values);
}

// Runs when SDK initialisation has finished. A failure is only logged: the game goes on to load
// either way, without SDK events.
void FBHelper::InitCallback() {
    Platform::SocialSdk& sdk = Platform::SocialSdk::Instance();
    if (sdk.IsInitialized()) {
        Log::Debug("FBHelper: the social SDK is initialised; app activated");
        sdk.ActivateApp();
    } else {
        Log::Error("FBHelper: the social SDK failed to initialise");
    }
    // Calling an empty std::function would throw, hence the test.
    if (loadGame) {
        loadGame();
    }
}

void FBHelper::OnHideUnity(bool isGameShown) {
    Log::Debug(std::string("FBHelper: the game is ") + (isGameShown ? "shown" : "hidden"));
    if (Platform::Engine::HasCurrent()) {
        // A scale of 0 stops scaled game time while the game is hidden; showing it sets 1,
        // whatever the scale was before.
        Platform::Engine::Current().time().SetTimeScale(isGameShown ? 1.0f : 0.0f);
    }
}

void FBHelper::Awake() {
    Platform::SocialSdk& sdk = Platform::SocialSdk::Instance();
    if (sdk.IsInitialized()) {
        Log::Debug("FBHelper: the social SDK is up; app activated");
        // With the SDK already up, Init is not called, so InitCallback and its loadGame do not run
        // from here.
        sdk.ActivateApp();
        return;
    }
    Log::Debug("FBHelper: initialising the social SDK");
    sdk.Init(&FBHelper::InitCallback, &FBHelper::OnHideUnity);
}

}  // namespace BrasskeepApp
