// Wire round trip of a card-use-shaped record: ToData, then FromData into a fresh object, moving
// out of the dropped dictionary or copying from a kept one. The same graph goes through
// - msgpack-cxx as a competent user writes it ("fast": the buffer and the unpack zone reused,
//   convert straight into the structs; "plain": a fresh zone per message, as before; "visitor":
//   the buffer reused and msgpack's parser handing each value to a visitor that writes it straight
//   into the record's fields, with no object tree in between),
// - flatbuffers' object API (the builder reused, Pack, then UnPackTo into a fresh object),
// - and a memcpy of msgpack's bytes as the floor.
// Until the networking codec lands our round trip ends at the dictionary, while the baselines
// include their bytes. Before timing, every contender's decoded record must equal the source.

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <msgpack.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/serializer/field_table.h"
#include "foundation/serializer/serializer.h"
#include "wire_record_generated.h"

namespace BrasskeepServer::Bench {

// The base type that UseCardProcessor::actions holds by pointer. MakeRecord stores DamageAction
// objects there, so a round trip has to keep the dynamic type as well as the field values.
class Action : public Serializable {
    BK_SERIALIZABLE()
    std::vector<std::int32_t> parameters;
    std::int32_t targetId = 0;
    std::int32_t type = 0;
};

// Adds two fields under codes 10 and 11, clear of the codes 0 to 2 that Action uses. ToPlain casts
// each decoded action to this type, so one rebuilt as a bare Action makes the check throw
// std::bad_cast.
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
    // The array above lists just the two new fields; parameters, targetId and type come in through
    // the base named here.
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
    // Codes need not follow member order: eventId is declared first but has code 254, while the
    // processor has code 0.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CardUsedRecord, eventId, {.code = 254}),
        BK_FIELD(CardUsedRecord, processor, {.code = 0}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<CardUsedRecord>("CardUsedRecord", "BrasskeepServer.Events.CardUsedRecord", fields);
    return info;
}

// Builds the graph all contenders start from: one record, one processor and twenty damage actions.
// It takes no input, so each call gives an equal record, which lets Checked compare against a new
// one.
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
        // The values differ in encoded size. In msgpack 3, 40, -5 and 100 + i (at most 119) take
        // one byte each, while 60000 + i (at most 60019) needs three. The -5 also takes the
        // visitor through visit_negative_integer.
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
    // Carries the class as an ordinary number, since this flat struct holds base and derived
    // fields together and has no dynamic type.
    std::int32_t classId = 0;
    std::vector<std::int32_t> parameters;
    std::int32_t targetId = 0;
    std::int32_t type = 0;
    std::int32_t damage = 0;
    std::int32_t pierce = 0;
    // The order here is the wire order, and MRecordVisitor finds the items by index: 0 is classId,
    // 1 the parameters array, 5 pierce. Moving or inserting a member needs the same change in its
    // start_array and Int.
    MSGPACK_DEFINE(classId, parameters, targetId, type, damage, pierce)
};
struct MProcessor {
    std::int32_t cardId = 0;
    std::int32_t unitId = 0;
    std::int32_t targetI = 0;
    std::int32_t targetJ = 0;
    std::vector<std::unique_ptr<MAction>> actions;
    // MRecordVisitor takes items 0 to 3 as integers and accepts the actions array at index 4 only.
    MSGPACK_DEFINE(cardId, unitId, targetI, targetJ, actions)
};
struct MRecord {
    std::int32_t eventId = 0;
    std::unique_ptr<MProcessor> processor;
    MSGPACK_DEFINE(eventId, processor)
};

// Every contender's record as one comparable value.
struct Plain {
    struct Action {
        std::int32_t classId;
        std::vector<std::int32_t> parameters;
        std::int32_t targetId, type, damage, pierce;
        // The defaulted comparison covers all members, and vectors compare by length and element
        // order, so a lost, added or swapped action or parameter counts as a difference.
        bool operator==(const Action&) const = default;
    };
    std::int32_t eventId = 0;
    std::int32_t cardId = 0, unitId = 0, targetI = 0, targetJ = 0;
    std::vector<Action> actions;
    bool operator==(const Plain&) const = default;
};

// Needs a non-null processor and non-null actions, as it dereferences them unchecked; the other
// two overloads do the same.
Plain ToPlain(const CardUsedRecord& r) {
    Plain p{r.eventId, r.processor->cardId, r.processor->unitId, r.processor->targetI, r.processor->targetJ,
            {}};
    for (const auto& a : r.processor->actions) {
        const auto& d = dynamic_cast<const DamageAction&>(*a);
        // The id comes from the object's own class info. The msgpack and flatbuffers sources are
        // filled from this value, so all decoded records can be compared on the same number.
        p.actions.push_back({static_cast<std::int32_t>(d.GetClassInfo().sendableId), d.parameters, d.targetId,
                             d.type, d.damage, d.pierce});
    }
    return p;
}

Plain ToPlain(const MRecord& r) {
    Plain p{r.eventId, r.processor->cardId, r.processor->unitId, r.processor->targetI, r.processor->targetJ,
            {}};
    for (const auto& a : r.processor->actions) {
        p.actions.push_back({a->classId, a->parameters, a->targetId, a->type, a->damage, a->pierce});
    }
    return p;
}

Plain ToPlain(const BrasskeepBench::FRecordT& r) {
    Plain p{
        r.event_id, r.processor->card_id, r.processor->unit_id, r.processor->target_i, r.processor->target_j,
        {}};
    for (const auto& a : r.processor->actions) {
        p.actions.push_back({a->class_id, a->parameters, a->target_id, a->type, a->damage, a->pierce});
    }
    return p;
}

MRecord MakeMRecord(const Plain& source) {
    MRecord r;
    r.eventId = source.eventId;
    r.processor = std::make_unique<MProcessor>();
    *r.processor = MProcessor{source.cardId, source.unitId, source.targetI, source.targetJ, {}};
    for (const Plain::Action& a : source.actions) {
        r.processor->actions.push_back(std::make_unique<MAction>(
            MAction{a.classId, a.parameters, a.targetId, a.type, a.damage, a.pierce}));
    }
    return r;
}

BrasskeepBench::FRecordT MakeFRecord(const Plain& source) {
    BrasskeepBench::FRecordT r;
    r.event_id = source.eventId;
    r.processor = std::make_unique<BrasskeepBench::FProcessorT>();
    r.processor->card_id = source.cardId;
    r.processor->unit_id = source.unitId;
    r.processor->target_i = source.targetI;
    r.processor->target_j = source.targetJ;
    for (const Plain::Action& a : source.actions) {
        auto f = std::make_unique<BrasskeepBench::FActionT>();
        f->class_id = a.classId;
        f->parameters = a.parameters;
        f->target_id = a.targetId;
        f->type = a.type;
        f->damage = a.damage;
        f->pierce = a.pierce;
        r.processor->actions.push_back(std::move(f));
    }
    return r;
}

// One round trip of each contender, its decoded record kept for the check.
struct Ours {
    CardUsedRecord source = MakeRecord();
    CardUsedRecord Moving() const {
        std::optional<DataDictionary> data = Serializer::ToData(source);
        CardUsedRecord copy;
        // The move lets FromData take contents out of the dictionary, which is not used again
        // afterwards.
        Serializer::FromData(std::move(data), copy);
        return copy;
    }
    CardUsedRecord Copying() const {
        // Being const, the dictionary cannot be moved from, so its contents have to be copied into
        // the record.
        const std::optional<DataDictionary> data = Serializer::ToData(source);
        CardUsedRecord copy;
        Serializer::FromData(data, copy);
        return copy;
    }
};

struct MsgpackFast {
    MRecord source = MakeMRecord(ToPlain(MakeRecord()));
    msgpack::sbuffer buffer;
    msgpack::zone zone;
    MRecord RoundTrip() {
        // Clearing drops the contents but keeps the allocation, so later messages of the same size
        // are packed without growing the buffer.
        buffer.clear();
        msgpack::pack(buffer, source);
        // The unpacked tree lives in the zone, so the zone may be cleared only when nothing uses
        // the previous tree. That holds because each call converts its tree into a copy that owns
        // its data before returning.
        zone.clear();
        const msgpack::object object = msgpack::unpack(zone, buffer.data(), buffer.size());
        MRecord copy;
        object.convert(copy);
        return copy;
    }
};

// Reads the positional arrays of an MRecord straight into one: each frame is an array being read,
// with the index of the item it is on. Anything else than the record's shape stops the parse.
class MRecordVisitor : public msgpack::null_visitor {
  public:
    // Keeps a reference, so the record must outlive the visitor.
    explicit MRecordVisitor(MRecord& record) : record_(record) {}

    // Uses the enclosing frame and its item index to decide what the new array is, prepares the
    // target and pushes a frame. The sample opens the record, the processor at index 1, the
    // actions at index 4, then one array per action with its parameters at index 1. An array
    // elsewhere returns false, which ends the parse.
    bool start_array(std::uint32_t count) {
        Kind kind = Kind::Record;
        if (depth_ > 0) {
            const Frame& at = frames_[depth_ - 1];
            if (at.kind == Kind::Record && at.index == 1) {
                record_.processor = std::make_unique<MProcessor>();
                kind = Kind::Processor;
            } else if (at.kind == Kind::Processor && at.index == 4) {
                record_.processor->actions.reserve(count);
                kind = Kind::Actions;
            } else if (at.kind == Kind::Actions) {
                // The raw pointer survives growth of the vector, because only the owning pointers
                // move and not the MAction itself. It is set before the action's first item is
                // visited.
                action_ = record_.processor->actions.emplace_back(std::make_unique<MAction>()).get();
                kind = Kind::Action;
            } else if (at.kind == Kind::Action && at.index == 1) {
                action_->parameters.reserve(count);
                kind = Kind::Parameters;
            } else {
                return false;
            }
        }
        // The deepest valid nesting is Record, Processor, Actions, Action, Parameters: five
        // frames, the size of frames_. The test keeps the write below inside the array.
        if (depth_ == frames_.size()) {
            return false;
        }
        frames_[depth_++] = {kind, 0};
        return true;
    }
    // Called after each item, nested arrays included; end_array has by then popped the nested
    // frame, so the parent's index advances. After 23 is stored as eventId at index 0, the next
    // item is seen at index 1 and taken as the processor.
    bool end_array_item() {
        ++frames_[depth_ - 1].index;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    // The range test must come before the cast, which would change a larger value: 2147483647 is
    // stored, 2147483648 ends the parse.
    bool visit_positive_integer(std::uint64_t value) {
        return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) &&
               Int(static_cast<std::int32_t>(value));
    }
    bool visit_negative_integer(std::int64_t value) {
        return value >= std::numeric_limits<std::int32_t>::min() && Int(static_cast<std::int32_t>(value));
    }
    // msgpack::null_visitor accepts values of these types by default, so these overrides are what
    // makes a foreign type fail the parse. The parser is a template calling the visitor by name,
    // so the signatures have to fit its calls without help from virtual dispatch.
    bool visit_nil() { return false; }
    bool visit_boolean(bool) { return false; }
    bool visit_float32(float) { return false; }
    bool visit_float64(double) { return false; }
    bool visit_str(const char*, std::uint32_t) { return false; }
    bool visit_bin(const char*, std::uint32_t) { return false; }
    bool visit_ext(const char*, std::uint32_t) { return false; }
    bool start_map(std::uint32_t) { return false; }

  private:
    enum class Kind : std::uint8_t { Record, Processor, Actions, Action, Parameters };
    struct Frame {
        Kind kind;
        std::uint32_t index;
    };

    // Stores an integer in the field picked by the innermost frame and its index. It returns false
    // where no integer belongs, including one outside any array.
    bool Int(std::int32_t value) {
        if (depth_ == 0) {
            return false;
        }
        const Frame& at = frames_[depth_ - 1];
        switch (at.kind) {
            case Kind::Record:
                // The comma expression assigns and then yields true; with a wrong index nothing is
                // written and the result is false.
                return at.index == 0 && (record_.eventId = value, true);
            case Kind::Processor: {
                // The processor exists here, since start_array creates it before pushing a
                // Processor frame.
                std::int32_t* fields[] = {&record_.processor->cardId, &record_.processor->unitId,
                                          &record_.processor->targetI, &record_.processor->targetJ};
                return at.index < 4 && (*fields[at.index] = value, true);
            }
            case Kind::Action: {
                // The slots follow the order of MAction's MSGPACK_DEFINE. Slot 1 is null because
                // that item is the parameters array, so an integer there is refused. The index
                // bound is tested before the table is read.
                std::int32_t* fields[] = {&action_->classId, nullptr,          &action_->targetId,
                                          &action_->type,    &action_->damage, &action_->pierce};
                return at.index < 6 && fields[at.index] != nullptr && (*fields[at.index] = value, true);
            }
            case Kind::Parameters:
                action_->parameters.push_back(value);
                return true;
            case Kind::Actions:
                return false;
        }
        return false;
    }

    MRecord& record_;
    MAction* action_ = nullptr;
    std::array<Frame, 5> frames_{};
    // Number of open arrays, the innermost being frames_[depth_ - 1]. It is back at zero after a
    // complete message.
    std::size_t depth_ = 0;
};

struct MsgpackVisitor {
    MRecord source = MakeMRecord(ToPlain(MakeRecord()));
    msgpack::sbuffer buffer;
    MRecord RoundTrip() {
        buffer.clear();
        msgpack::pack(buffer, source);
        MRecord copy;
        // A new visitor for each message starts with no open frames; a parse that stopped early
        // would leave some behind.
        MRecordVisitor visitor(copy);
        if (!msgpack::parse(buffer.data(), buffer.size(), visitor)) {
            throw std::runtime_error("msgpack visitor: the bytes are no record");
        }
        return copy;
    }
};

struct MsgpackPlain {
    MRecord source = MakeMRecord(ToPlain(MakeRecord()));
    msgpack::sbuffer buffer;
    MRecord RoundTrip() {
        buffer.clear();
        msgpack::pack(buffer, source);
        // The handle owns the zone holding the tree, so it has to live until convert is done.
        const msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        MRecord copy;
        handle.get().convert(copy);
        return copy;
    }
};

struct FlatbuffersObjectApi {
    BrasskeepBench::FRecordT source = MakeFRecord(ToPlain(MakeRecord()));
    flatbuffers::FlatBufferBuilder builder{1024};
    BrasskeepBench::FRecordT RoundTrip() {
        builder.Clear();
        builder.Finish(BrasskeepBench::FRecord::Pack(builder, &source));
        BrasskeepBench::FRecordT copy;
        // The root is read in place from the builder's memory. UnPackTo fills objects that own
        // their data, so the result stays valid after the next Clear.
        BrasskeepBench::GetFRecord(builder.GetBufferPointer())->UnPackTo(&copy);
        return copy;
    }
};

template <typename Fixture>
Fixture* Checked(Fixture* fixture, const Plain& decoded) {
    // Compares with a newly built record and not with the fixture's source, so a value lost while
    // converting the source is caught too.
    if (decoded != ToPlain(MakeRecord())) {
        throw std::logic_error("a round trip changed the record");
    }
    return fixture;
}

// Fixtures live as long as the binary; each is checked once, when first used.
template <typename Fixture>
Fixture& Shared() {
    // There is one instance per fixture type: both Ours contenders share one, and the memcpy
    // baseline uses the buffer of the MsgpackFast one.
    static Fixture fixture;
    return fixture;
}

// One contender: its round trip checked once, then one per iteration.
template <typename Fixture, auto RoundTrip>
void RegisterRoundTrip(const std::string& name) {
    // The member pointer is an auto parameter so that it fits both the const methods of Ours and
    // the non-const ones of the others. The return type of the round trip selects the ToPlain
    // overload.
    BenchSupport::Register(
        name, [] { return Checked(&Shared<Fixture>(), ToPlain((Shared<Fixture>().*RoundTrip)())); },
        [](Fixture* f) {
            // The returned record is a temporary destroyed at the end of this statement, so
            // freeing it is part of each contender's call.
            benchmark::DoNotOptimize((f->*RoundTrip)());
            return std::int64_t{1};
        });
}

// The lambda runs while this constant is initialised, so the contenders are registered without any
// call from main.
const bool registered = [] {
    using BenchSupport::Register;
    RegisterRoundTrip<Ours, &Ours::Moving>("WireRoundTrip/ours_moving");
    RegisterRoundTrip<Ours, &Ours::Copying>("WireRoundTrip/ours_copying");
    RegisterRoundTrip<MsgpackFast, &MsgpackFast::RoundTrip>("WireRoundTrip/msgpack_fast");
    RegisterRoundTrip<MsgpackPlain, &MsgpackPlain::RoundTrip>("WireRoundTrip/msgpack_plain");
    RegisterRoundTrip<MsgpackVisitor, &MsgpackVisitor::RoundTrip>("WireRoundTrip/msgpack_visitor");
    RegisterRoundTrip<FlatbuffersObjectApi, &FlatbuffersObjectApi::RoundTrip>(
        "WireRoundTrip/flatbuffers_object_api");
    Register(
        "WireRoundTrip/memcpy_of_msgpack_bytes",
        [] {
            MsgpackFast& m = Shared<MsgpackFast>();
            // The buffer is empty until a round trip has packed into it. The bytes are then copied
            // out, so later use of the shared fixture cannot change them.
            m.RoundTrip();
            return std::vector<char>(m.buffer.data(), m.buffer.data() + m.buffer.size());
        },
        [](std::vector<char>& bytes) {
            // Sized on the first call only; this works because the bytes come from the same fixed
            // record and keep their length.
            static std::vector<char> target(bytes.size());
            std::memcpy(target.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(target.data());
            // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy.
            benchmark::ClobberMemory();
            return std::int64_t{1};
        });
    return true;
}();

}  // namespace BrasskeepServer::Bench
