/*
 * Gives the serializer's tests their reflection tables: rows that tie a member to its wire code
 * and, in the record classes, usually to a file name. Each StaticClassInfo keeps its rows and the
 * ClassInfo built from them in static constexpr storage and returns a reference to that one
 * object. A derived class names its base as the second template argument of MakeClassInfo and
 * lists only its own members, so its codes have to be chosen with the base's codes in mind. Four
 * of the classes are also registered as sendable, unless the build switches that off.
 */
#include "tests/foundation/serializer/test_records.h"

#include "foundation/serializer/field_table.h"

// A binary that also links the real classes of these ids (the fuzz targets) leaves the test
// records unregistered, so each id names one class.
#ifdef BK_TEST_RECORDS_UNREGISTERED
#define BK_TEST_RECORD_SENDABLE(Class)
#else
// Uses of the macro carry no semicolon, so nothing at all is left at namespace scope when it
// expands to nothing.
#define BK_TEST_RECORD_SENDABLE(Class) BK_REGISTER_SENDABLE(Class)
#endif

namespace BrasskeepServer::SerializerTest {

// The returned views point at string literals, so they stay valid for the whole run. With no
// default case, a compiler that checks enum switches can point out an enumerator added without a
// name.
std::string_view EnumName(Color c) {
    switch (c) {
        case Color::Red:
            return "Red";
        case Color::Green:
            return "Green";
        case Color::Blue:
            return "Blue";
    }
    // Reached by a value outside the enumerators, such as 3 cast to Color; the caller gets an
    // empty view.
    return {};
}

const ClassInfo& RecordBase::StaticClassInfo() {
    // The rows are static so that a view of them kept by the static info below would never dangle.
    // The same holds in the other classes.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RecordBase, id, {.code = 0, .name = "id"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<RecordBase>("RecordBase", "BrasskeepServer.GameData.RecordBase", fields);
    return info;
}

// Codes start at 1 because the base already uses 0 for id. Rows differ in kind on purpose:
// wireOnly has a code but no file name, while secret_ has both and goes through BK_PRIVATE_FIELD,
// so a name alone does not make a member public.
const ClassInfo& MissionRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(MissionRecord, level, {.code = 1, .name = "level"}),
        BK_FIELD(MissionRecord, title, {.code = 2, .name = "title"}),
        BK_FIELD(MissionRecord, isBoss, {.code = 3, .name = "is_boss"}),
        BK_FIELD(MissionRecord, rewards, {.code = 4, .name = "rewards"}),
        BK_FIELD(MissionRecord, chance, {.code = 5, .name = "chance"}),
        BK_FIELD(MissionRecord, color, {.code = 6, .name = "color"}),
        BK_FIELD(MissionRecord, wireOnly, {.code = 7}),
        BK_PRIVATE_FIELD(MissionRecord, secret_, {.code = 8, .name = "secret"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<MissionRecord, RecordBase>(
        "MissionRecord", "BrasskeepServer.GameData.MissionRecord", fields);
    return info;
}

// Three members give four rows. Code that walks this table can't take a code, a name or a member
// to be unique: code 1 and "shared" come up twice with different members, and twice comes up under
// codes 3 and 4.
const ClassInfo& AliasRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AliasRecord, first, {.code = 1, .name = "shared"}),
        BK_FIELD(AliasRecord, second, {.code = 1, .name = "shared"}),
        BK_FIELD(AliasRecord, twice, {.code = 3, .name = "twice_a"}),
        BK_FIELD(AliasRecord, twice, {.code = 4, .name = "twice_b"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<AliasRecord, RecordBase>("AliasRecord", "BrasskeepServer.GameData.AliasRecord", fields);
    return info;
}

const ClassInfo& WideRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(WideRecord, big, {.code = 1, .name = "big"}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<WideRecord, RecordBase>("WideRecord", "BrasskeepServer.GameData.WideRecord", fields);
    return info;
}

// The member can be empty, yet its row does not set isOptional. The two are separate:
// HealAction::heal is the opposite case, a plain integer whose row is optional.
const ClassInfo& NullableRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(NullableRecord, note, {.code = 1, .name = "note"}),
    };
    static constexpr ClassInfo info = MakeClassInfo<NullableRecord, RecordBase>(
        "NullableRecord", "BrasskeepServer.GameData.NullableRecord", fields);
    return info;
}

// The sendable mark is given here, on the base, and the derived actions pass none of their own.
// Codes 0 and 1 are taken for all of them; their own members start at 10 or above, which leaves
// room for more base members.
const ClassInfo& Action::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Action, parameters, {.code = 0}),
        BK_FIELD(Action, targetId, {.code = 1}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<Action>("Action", "BrasskeepServer.Actions.Action", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& DamageAction::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(DamageAction, damage, {.code = 10}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<DamageAction, Action>("DamageAction", "BrasskeepServer.Actions.DamageAction", fields);
    return info;
}
// The base Action is not registered, only concrete actions are.
BK_TEST_RECORD_SENDABLE(DamageAction)

const ClassInfo& HealAction::StaticClassInfo() {
    // Code 10 is also DamageAction's. Siblings may share a code because no object holds the
    // members of both; only a clash along one line of inheritance would matter.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(HealAction, heal, {.code = 10, .isOptional = true}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<HealAction, Action>("HealAction", "BrasskeepServer.Actions.HealAction", fields);
    return info;
}
BK_TEST_RECORD_SENDABLE(HealAction)

const ClassInfo& OrphanAction::StaticClassInfo() {
    // Apart from names, this table matches DamageAction's. The difference is that no registration
    // follows it, in either build.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(OrphanAction, x, {.code = 10}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<OrphanAction, Action>("OrphanAction", "BrasskeepServer.Actions.OrphanAction", fields);
    return info;
}

const ClassInfo& ReservedKeyAction::StaticClassInfo() {
    // The code is the largest value that fits in one byte. It does not meet the base's codes 0 and
    // 1, so the reserved key is the only clash this class brings.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(ReservedKeyAction, x, {.code = 255}),
    };
    static constexpr ClassInfo info = MakeClassInfo<ReservedKeyAction, Action>(
        "ReservedKeyAction", "BrasskeepServer.Actions.ReservedKeyAction", fields);
    return info;
}

// The elements of actions are declared as Action, so the real class of one, such as DamageAction,
// can't be told from this table. Only cardId is required; the other two rows are optional.
const ClassInfo& UseCardProcessor::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UseCardProcessor, cardId, {.code = 0}),
        BK_FIELD(UseCardProcessor, actions, {.code = 1, .isOptional = true}),
        BK_FIELD(UseCardProcessor, note, {.code = 2, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UseCardProcessor>(
        "UseCardProcessor", "BrasskeepServer.UseCardProcessor", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& AbstractEvent::StaticClassInfo() {
    // A high code for the base's member leaves the low ones to derived events: CardUsedEvent
    // starts at 0 without a clash. It also stays one below 255, the key ReservedKeyAction uses.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(AbstractEvent, id, {.code = 254}),
    };
    static constexpr ClassInfo info = MakeClassInfo<AbstractEvent>(
        "AbstractEvent", "BrasskeepServer.Events.AbstractEvent", fields, SendableClassAttribute{});
    return info;
}
// Unlike Action, this base is registered itself, next to the event derived from it.
BK_TEST_RECORD_SENDABLE(AbstractEvent)

const ClassInfo& CardUsedEvent::StaticClassInfo() {
    // The pointer can be null in C++, but the row does not mark it optional.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(CardUsedEvent, processor, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<CardUsedEvent, AbstractEvent>(
        "CardUsedEvent", "BrasskeepServer.Events.CardUsedEvent", fields);
    return info;
}
BK_TEST_RECORD_SENDABLE(CardUsedEvent)

const ClassInfo& SharedActions::StaticClassInfo() {
    // Both members hold shared pointers, so last can refer to the very object that is also an
    // element of actions.
    static constexpr FieldInfo fields[] = {
        BK_FIELD(SharedActions, actions, {.code = 0}),
        BK_FIELD(SharedActions, last, {.code = 1, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<SharedActions>(
        "SharedActions", "BrasskeepServer.SharedActions", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& Note::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Note, text, {.code = 0, .isOptional = true}),
    };
    static constexpr ClassInfo info =
        MakeClassInfo<Note>("Note", "BrasskeepServer.Note", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& TableObject::StaticClassInfo() {
    // C++ has no arrays of length zero, so an empty span takes the place of the usual array and
    // gives a table with no rows.
    static constexpr std::span<const FieldInfo> fields{};
    static constexpr ClassInfo info =
        MakeClassInfo<TableObject>("TableObject", "BrasskeepServer.GameData.TableObject", fields);
    return info;
}

const ClassInfo& RewardItem::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(RewardItem, type, {.code = 0}),
        BK_FIELD(RewardItem, value, {.code = 1}),
    };
    static constexpr ClassInfo info = MakeClassInfo<RewardItem>(
        "RewardItem", "BrasskeepServer.GameData.RewardItem", fields, SendableClassAttribute{});
    return info;
}

// Neither this call nor a base passes a SendableClassAttribute; UseCardResponse::unmarked is the
// member that brings such an object into a message.
const ClassInfo& Unmarked::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(Unmarked, x, {.code = 0}),
    };
    static constexpr ClassInfo info = MakeClassInfo<Unmarked>("Unmarked", "BrasskeepServer.Unmarked", fields);
    return info;
}

const ClassInfo& EmptyableOperation::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(EmptyableOperation, text, {.code = 0, .isOptional = true}),
        BK_FIELD(EmptyableOperation, processor, {.code = 1, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<EmptyableOperation>(
        "EmptyableOperation", "BrasskeepServer.Operations.EmptyableOperation", fields);
    return info;
}

// The codes run from 0 to 16 without a gap, in the order the members are declared, and cover
// integers of several widths, both floating types, enums, maps and owned objects. Among the
// optional rows, held is the odd one: it is stored by value, so unlike the pointers beside it, it
// can't be null in memory.
const ClassInfo& UseCardResponse::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(UseCardResponse, processor, {.code = 0, .isOptional = true}),
        BK_FIELD(UseCardResponse, counts, {.code = 1}),
        BK_FIELD(UseCardResponse, rewards, {.code = 2}),
        BK_FIELD(UseCardResponse, texts, {.code = 3}),
        BK_FIELD(UseCardResponse, small, {.code = 4}),
        BK_FIELD(UseCardResponse, big, {.code = 5}),
        BK_FIELD(UseCardResponse, tiny, {.code = 6}),
        BK_FIELD(UseCardResponse, ratio, {.code = 7}),
        BK_FIELD(UseCardResponse, share, {.code = 8}),
        BK_FIELD(UseCardResponse, flag, {.code = 9}),
        BK_FIELD(UseCardResponse, color, {.code = 10}),
        BK_FIELD(UseCardResponse, colors, {.code = 11}),
        BK_FIELD(UseCardResponse, names, {.code = 12}),
        BK_FIELD(UseCardResponse, single, {.code = 13, .isOptional = true}),
        BK_FIELD(UseCardResponse, held, {.code = 14, .isOptional = true}),
        BK_FIELD(UseCardResponse, unmarked, {.code = 15, .isOptional = true}),
        BK_FIELD(UseCardResponse, note, {.code = 16, .isOptional = true}),
    };
    static constexpr ClassInfo info = MakeClassInfo<UseCardResponse>(
        "UseCardResponse", "BrasskeepServer.Operations.UseCardResponse", fields);
    return info;
}

}  // namespace BrasskeepServer::SerializerTest
