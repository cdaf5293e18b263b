/*
 * Gives the serializer the field tables of the events outside the battle's progress and turns a
 * mission reward into log text. Each StaticClassInfo returns a constant description of keys and
 * names. The four events are also registered, while the two nested data classes are described
 * without a base and are given their sendable attribute directly. For the log, ToString calls the
 * cash printer and sends each other optional array through one helper.
 */
#include "protocol/events/lobby_events.h"

#include "foundation/core/array_utils.h"
#include "foundation/serializer/field_table.h"
#include "protocol/core/enum_names.h"

namespace BrasskeepServer {

// Names are indexed by the enum's number: ServerMaintenance is 0 and SystemMessage is 1. A new
// message type needs its name at the matching place.
std::string_view EnumName(MessageFromServerEvent::MessageType value) {
    static constexpr std::string_view names[] = {"ServerMaintenance", "SystemMessage"};
    return ProtocolNames::NameOf(names, value);
}

namespace {
// An absent array is passed as a null pointer, so it stays distinct from one that is present but
// empty. The pointer looks into the caller's optional, and nothing is copied for it.
std::string ArrayText(const std::optional<std::vector<std::int32_t>>& values) {
    return ArrayUtils::ToString(values ? &*values : nullptr);
}
}  // namespace

std::string MissionCompletedEvent::Reward::ToString() const {
    return "Reward(xp: " + std::to_string(xp) + "; " + GetCashArrayForLogging() + "; cards" +
           ArrayText(cards) + "; completedChallenges" + ArrayText(completedChallenges) +
           "; unlockedMissions" + ArrayText(unlockedMissions) +
           "; ratingChange: " + std::to_string(ratingChange) + ";)";
}

std::string MissionCompletedEvent::Reward::GetCashArrayForLogging() const {
    std::string text = "cash(";
    // The loop runs over the currency kinds, not over the array, so the array's length does not
    // matter. With cash {10, 0, -3} the result is cash(delta_cash0: 10; delta_cash1: 0;
    // delta_cash2: -3; delta_cash3: 0; delta_cash4: 0;).
    for (std::int32_t i = 0; i < CASH_KINDS; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // The test for a present array must come first, since its size may be asked only then.
        // Entries past the fifth are not shown.
        const std::int32_t amount = cash && index < cash->size() ? (*cash)[index] : 0;
        if (i > 0) {
            text += ' ';
        }
        text += "delta_cash" + std::to_string(i) + ": " + std::to_string(amount) + ";";
    }
    return text + ")";
}

const ClassInfo& GameReadyEvent::StaticClassInfo() {
    // randomNumber is marked optional though it is a plain Int32: it has no absent state of its
    // own, and a new event holds 0. The other three optional members are std::optional and can be
    // empty.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GameReadyEvent, missionId, {.code = 0}),
        BK_FIELD(GameReadyEvent, team, {.code = 1}),
        BK_FIELD(GameReadyEvent, teamsHumanity, {.code = 2}),
        BK_FIELD(GameReadyEvent, opponentData, {.code = 3, .isOptional = true}),
        BK_FIELD(GameReadyEvent, randomNumber, {.code = 4, .isOptional = true}),
        BK_FIELD(GameReadyEvent, precalculatedChallengeRewards, {.code = 5, .isOptional = true}),
        BK_FIELD(GameReadyEvent, calculatedCardActionRewards, {.code = 6, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GameReadyEvent, AbstractEvent>(
        "GameReadyEvent", "BrasskeepServer.Events.GameReadyEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(GameReadyEvent)

const ClassInfo& MessageFromServerEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MessageFromServerEvent, messageType, {.code = 0}),
        BK_FIELD(MessageFromServerEvent, data, {.code = 1}),
        BK_FIELD(MessageFromServerEvent, systemMessage, {.code = 2, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MessageFromServerEvent, AbstractEvent>(
        "MessageFromServerEvent", "BrasskeepServer.Events.MessageFromServerEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(MessageFromServerEvent)

const ClassInfo& MissionCompletedEvent::StaticClassInfo() {
    // Every key is optional. The reward can be absent as a value, while the places and the winner
    // team are plain numbers that start at 0.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MissionCompletedEvent, reward, {.code = 0, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent, legendaryLadderPlace, {.code = 1, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent, originalLadderPlace, {.code = 2, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent, winnerTeam, {.code = 3, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MissionCompletedEvent, AbstractEvent>(
        "MissionCompletedEvent", "BrasskeepServer.Events.MissionCompletedEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(MissionCompletedEvent)

const ClassInfo& AchievementEvent::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AchievementEvent, achievements, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AchievementEvent, AbstractEvent>(
        "AchievementEvent", "BrasskeepServer.Events.AchievementEvent", fields);
    return info;
}
BK_REGISTER_SENDABLE(AchievementEvent)

const ClassInfo& GameReadyEvent::OpponentData::StaticClassInfo() {
    // No key is optional. The class has no event base, so MakeClassInfo gets one type and the
    // sendable attribute as an argument.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(GameReadyEvent::OpponentData, name, {.code = 0}),
        BK_FIELD(GameReadyEvent::OpponentData, pvpRating, {.code = 1}),
        BK_FIELD(GameReadyEvent::OpponentData, selectedArmor, {.code = 2}),
        BK_FIELD(GameReadyEvent::OpponentData, upgrades, {.code = 3}),
        BK_FIELD(GameReadyEvent::OpponentData, deck, {.code = 4}),
        BK_FIELD(GameReadyEvent::OpponentData, legendaryPlace, {.code = 5}),
        BK_FIELD(GameReadyEvent::OpponentData, registrationDate, {.code = 6}),
    };
    static constexpr ClassInfo info = MakeClassInfo<GameReadyEvent::OpponentData>(
        "OpponentData", "BrasskeepServer.Events.GameReadyEvent.OpponentData", fields,
        SendableClassAttribute{});
    return info;
}

const ClassInfo& MissionCompletedEvent::Reward::StaticClassInfo() {
    // xp is the one required key. The arrays are std::optional, while ratingChange is a plain
    // number that starts at 0.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MissionCompletedEvent::Reward, xp, {.code = 0}),
        BK_FIELD(MissionCompletedEvent::Reward, cash, {.code = 1, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent::Reward, cards, {.code = 2, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent::Reward, completedChallenges, {.code = 3, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent::Reward, unlockedMissions, {.code = 4, .isOptional = true}),
        BK_FIELD(MissionCompletedEvent::Reward, ratingChange, {.code = 5, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MissionCompletedEvent::Reward>(
        "Reward", "BrasskeepServer.Events.MissionCompletedEvent.Reward", fields, SendableClassAttribute{});
    return info;
}

}  // namespace BrasskeepServer
