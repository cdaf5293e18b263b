// Wire round trip of a card-use-shaped record (ToData, then FromData into a fresh object) against
// the same data packed and unpacked by msgpack-cxx into the same object graph, and a memcpy of
// the packed bytes as the floor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <msgpack.hpp>
#include <vector>

#include "foundation/serializer/field_table.h"
#include "foundation/serializer/serializer.h"

namespace BrasskeepServer::Bench {

class Action : public Serializable {
    BK_SERIALIZABLE()
    std::vector<std::int32_t> parameters;
    std::int32_t targetId = 0;
    std::int32_t type = 0;
};

class DamageAction : public Action {
    BK_SERIALIZABLE()
    std::int32_t damage = 0;
    std::int32_t pierce = 0;
};

class UseCardProcessor : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t cardId = 0;
    std::int32_t unitId = 0;
    std::int32_t targetI = 0;
    std::int32_t targetJ = 0;
    std::vector<std::unique_ptr<Action>> actions;
};

class CardUsedRecord : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t eventId = 0;
    std::unique_ptr<UseCardProcessor> processor;
};

const ClassInfo& Action::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Action, parameters, {.code = 0}),
        BK_FIELD(Action, targetId, {.code = 1}),
        BK_FIELD(Action, type, {.code = 2}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<Action>("Action", "BrasskeepServer.Actions.Action", fields, SendableClassAttribute{});
    return info;
}
const ClassInfo& DamageAction::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(DamageAction, damage, {.code = 10}),
        BK_FIELD(DamageAction, pierce, {.code = 11}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<DamageAction, Action>("DamageAction", "BrasskeepServer.Actions.DamageAction", fields);
    return info;
}
BK_REGISTER_SENDABLE(DamageAction)
const ClassInfo& UseCardProcessor::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UseCardProcessor, cardId, {.code = 0}),  BK_FIELD(UseCardProcessor, unitId, {.code = 1}),
        BK_FIELD(UseCardProcessor, targetI, {.code = 2}), BK_FIELD(UseCardProcessor, targetJ, {.code = 3}),
        BK_FIELD(UseCardProcessor, actions, {.code = 4}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UseCardProcessor>(
        "UseCardProcessor", "BrasskeepServer.UseCardProcessor", fields, SendableClassAttribute{});
    return info;
}
const ClassInfo& CardUsedRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CardUsedRecord, eventId, {.code = 254}),
        BK_FIELD(CardUsedRecord, processor, {.code = 0}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<CardUsedRecord>("CardUsedRecord", "BrasskeepServer.Events.CardUsedRecord", fields);
    return info;
}

CardUsedRecord MakeRecord() {
    CardUsedRecord r;
    r.eventId = 23;
    r.processor = std::make_unique<UseCardProcessor>();
    r.processor->cardId = 1201;
    r.processor->unitId = 4;
    r.processor->targetI = 7;
    r.processor->targetJ = 9;
    for (int i = 0; i < 20; ++i) {
        auto a = std::make_unique<DamageAction>();
        a->parameters = {i, 100 + i, 3, 40, -5, 60000 + i};
        a->targetId = 10 + i;
        a->type = 6;
        a->damage = 25 + i;
        a->pierce = i % 3;
        r.processor->actions.push_back(std::move(a));
    }
    return r;
}

// The same graph for msgpack-cxx (positional arrays, its fastest form).
struct MAction {
    std::int32_t classId = 0;
    std::vector<std::int32_t> parameters;
    std::int32_t targetId = 0;
    std::int32_t type = 0;
    std::int32_t damage = 0;
    std::int32_t pierce = 0;
    MSGPACK_DEFINE(classId, parameters, targetId, type, damage, pierce)
};
struct MProcessor {
    std::int32_t cardId = 0;
    std::int32_t unitId = 0;
    std::int32_t targetI = 0;
    std::int32_t targetJ = 0;
    std::vector<std::unique_ptr<MAction>> actions;
    MSGPACK_DEFINE(cardId, unitId, targetI, targetJ, actions)
};
struct MRecord {
    std::int32_t eventId = 0;
    std::unique_ptr<MProcessor> processor;
    MSGPACK_DEFINE(eventId, processor)
};

MRecord MakeMRecord() {
    const CardUsedRecord source = MakeRecord();
    MRecord r;
    r.eventId = source.eventId;
    r.processor = std::make_unique<MProcessor>();
    r.processor->cardId = source.processor->cardId;
    r.processor->unitId = source.processor->unitId;
    r.processor->targetI = source.processor->targetI;
    r.processor->targetJ = source.processor->targetJ;
    for (const auto& a : source.processor->actions) {
        const auto& d = static_cast<const DamageAction&>(*a);
        auto m = std::make_unique<MAction>();
        *m = MAction{6, d.parameters, d.targetId, d.type, d.damage, d.pierce};
        r.processor->actions.push_back(std::move(m));
    }
    return r;
}

void WireRoundTripMoving(benchmark::State& state) {
    const CardUsedRecord record = MakeRecord();
    for (auto _ : state) {
        std::optional<DataDictionary> data = Serializer::ToData(record);
        CardUsedRecord copy;
        Serializer::FromData(std::move(data), copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(WireRoundTripMoving);

void WireRoundTripCopying(benchmark::State& state) {
    const CardUsedRecord record = MakeRecord();
    for (auto _ : state) {
        const std::optional<DataDictionary> data = Serializer::ToData(record);
        CardUsedRecord copy;
        Serializer::FromData(data, copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(WireRoundTripCopying);

void MsgpackRoundTrip(benchmark::State& state) {
    const MRecord record = MakeMRecord();
    msgpack::sbuffer buffer;
    for (auto _ : state) {
        buffer.clear();
        msgpack::pack(buffer, record);
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        MRecord copy;
        handle.get().convert(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(MsgpackRoundTrip);

void MemcpyOfPackedBytes(benchmark::State& state) {
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, MakeMRecord());
    std::vector<char> target(buffer.size());
    for (auto _ : state) {
        std::memcpy(target.data(), buffer.data(), buffer.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyOfPackedBytes);

}  // namespace BrasskeepServer::Bench
