/*
 * Exercises the wire form, in which ToData turns an object into a DataDictionary keyed by byte
 * codes and FromData sets an object from one. Nested objects become dictionaries inside it, and
 * key 255 holds a class id where the reader must pick a derived class. Failures come in two sorts:
 * some exceptions reach the caller, while a member whose value can't be taken is logged and
 * skipped, which the tests observe through CaptureLog. The later tests cover member offsets, the
 * class id table and the debug texts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/serializer/field_table.h"
#include "foundation/serializer/serializer.h"
#include "tests/foundation/serializer/test_records.h"
#include "tests/support/capture_log.h"
#include "tests/support/round_trip.h"

namespace BrasskeepServer::SerializerTest {
namespace {

std::unique_ptr<DamageAction> Damage(std::int32_t damage, std::vector<std::int32_t> parameters,
                                     std::int32_t target) {
    auto a = std::make_unique<DamageAction>();
    a->damage = damage;
    a->parameters = std::move(parameters);
    a->targetId = target;
    return a;
}

// Tests rely on the order here: the DamageAction is element 0 and the HealAction element 1. The
// HealAction's base members stay at their defaults.
std::unique_ptr<UseCardProcessor> Processor() {
    auto p = std::make_unique<UseCardProcessor>();
    p->cardId = 12;
    p->actions.push_back(Damage(7, {1, 2}, 3));
    auto heal = std::make_unique<HealAction>();
    heal->heal = 5;
    p->actions.push_back(std::move(heal));
    return p;
}

// Takes the entries by value so that each value can be moved on. Entries keep the order given, and
// a repeated key would overwrite the earlier value in its place.
DataDictionary Dict(std::vector<DataEntry> entries) {
    DataDictionary d;
    for (DataEntry& e : entries) {
        d.Set(e.key, std::move(e.value));
    }
    return d;
}

// Gives the keys in stored order, so comparing the result checks the order of writing as well as
// the set of codes.
std::vector<std::uint8_t> Keys(const DataDictionary& d) {
    std::vector<std::uint8_t> keys;
    for (const DataEntry& e : d.Entries()) {
        keys.push_back(e.key);
    }
    return keys;
}

// Returns the text of whatever std::exception the call throws, or "no error". Something thrown
// that is not a std::exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(SerializerWire, DerivedActionInListCarriesClassIdAndReadsBackAsDerived) {
    const auto processor = Processor();
    const std::optional<DataDictionary> data = Serializer::ToData(*processor);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->Contains(Serializer::KEY_TYPE));  // the top level carries no class id
    const auto& actions = std::get<ObjectArray>(*data->Find(1));
    ASSERT_EQ(actions.size(), 2u);
    const auto& damage = std::get<DataDictionary>(actions[0]);
    // 10 is damage, 0 is parameters and 1 is targetId; the class id is added after all members.
    EXPECT_EQ(Keys(damage),
              (std::vector<std::uint8_t>{10, 0, 1, 255}));  // own members first, then the base's
    EXPECT_EQ(*damage.Find(255), DataValue(std::int32_t{6}));
    EXPECT_EQ(*damage.Find(0), DataValue(std::vector<std::int32_t>{1, 2}));
    // The two elements carry different ids, 6 and 14, although the list declares one element type;
    // the reader has nothing else to tell the classes apart by.
    EXPECT_EQ(*std::get<DataDictionary>(actions[1]).Find(255), DataValue(std::int32_t{14}));

    const UseCardProcessor copy = BrasskeepTest::WireRoundTrip(*processor);
    ASSERT_EQ(copy.actions.size(), 2u);
    // The list holds pointers to the base, so a wrongly chosen class would still fill an element;
    // the cast is what proves the derived type.
    const auto* readDamage = dynamic_cast<const DamageAction*>(copy.actions[0].get());
    ASSERT_NE(readDamage, nullptr);
    EXPECT_EQ(readDamage->damage, 7);
    EXPECT_EQ(readDamage->parameters, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(readDamage->targetId, 3);
    EXPECT_NE(dynamic_cast<const HealAction*>(copy.actions[1].get()), nullptr);
}

TEST(SerializerWire, SharedObjectTravelsAsItsClassAndReadsBackUnshared) {
    SharedActions holder;
    const std::shared_ptr<Action> damage = Damage(7, {1}, 3);
    // One object is referenced three times. Each reference is written out in full, because the
    // wire form has no way to say that two values are the same object.
    holder.actions = {damage, damage};
    holder.last = damage;
    const auto data = Serializer::ToData(holder);
    const auto& actions = std::get<ObjectArray>(*data->Find(0));
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(*std::get<DataDictionary>(actions[1]).Find(255), DataValue(std::int32_t{6}));

    const SharedActions copy = BrasskeepTest::WireRoundTrip(holder);
    ASSERT_EQ(copy.actions.size(), 2u);
    EXPECT_NE(dynamic_cast<const DamageAction*>(copy.actions[0].get()), nullptr);
    EXPECT_NE(copy.actions[0], copy.actions[1]);  // each element is an object of its own
    EXPECT_NE(copy.last, nullptr);

    holder.last.reset();
    // An empty pointer leaves its code out of the dictionary. Reading that gap clears the member,
    // so the pointer that target held before is gone below.
    EXPECT_FALSE(Serializer::ToData(holder)->Contains(1));
    SharedActions target;
    target.last = damage;
    Serializer::FromData(Serializer::ToData(holder), target);
    EXPECT_EQ(target.last, nullptr);
}

TEST(SerializerWire, SharedObjectReadOnOneThreadIsDroppedOnAnother) {
    SharedActions holder;
    holder.last = Damage(7, {1}, 3);
    SharedActions copy = BrasskeepTest::WireRoundTrip(holder);
    std::shared_ptr<Action> last = std::move(copy.last);
    ASSERT_NE(last, nullptr);
    const std::weak_ptr<Action> watch = last;
    // The move leaves last empty and makes the lambda's capture the sole owner, so the reset
    // destroys the object on the second thread. The lambda is mutable because reset changes the
    // capture. A reference kept anywhere else would keep watch from expiring.
    std::thread([kept = std::move(last)]() mutable { kept.reset(); }).join();
    EXPECT_TRUE(watch.expired());
}

TEST(SerializerWire, OwnMarkTravelsWithoutClassIdAndAllAbsentNestedTravelsAsAbsent) {
    UseCardResponse response;
    response.processor = Processor();
    response.note = std::make_unique<Note>();  // every member absent
    const auto data = Serializer::ToData(response);
    ASSERT_TRUE(data);
    // The processor's class id is left out here, yet the object can still be read back below.
    EXPECT_FALSE(std::get<DataDictionary>(*data->Find(0)).Contains(255));
    EXPECT_FALSE(data->Contains(16));

    UseCardResponse copy;
    // Starts with a note so that the null afterwards shows a reset, not a member that was never
    // touched. An object with nothing to write and a null pointer thus look the same to the
    // reader.
    copy.note = std::make_unique<Note>();
    Serializer::FromData(data, copy);
    EXPECT_EQ(copy.note, nullptr);
    ASSERT_NE(copy.processor, nullptr);
    EXPECT_EQ(copy.processor->cardId, 12);
}

TEST(SerializerWire, ObjectWithoutValuesHasNoDictionaryAndAbsentDictionaryChangesNothing) {
    EmptyableOperation empty;
    EXPECT_FALSE(Serializer::ToData(empty).has_value());
    EmptyableOperation target;
    target.text = "kept";
    // ToData gave no dictionary, so FromData returns with the target unchanged. That differs from
    // a dictionary that is present but lacks an optional code, which resets the member.
    Serializer::FromData(Serializer::ToData(empty), target);
    EXPECT_EQ(target.text, "kept");
    EXPECT_EQ(ErrorOf([] { Serializer::ToData(nullptr); }), "Source is null");
}

TEST(SerializerWire, MissingRequiredCodeFailsNamingFieldAndCode) {
    DamageAction target;
    // Codes 10 and 0 are given and 1 is not. The derived class's own members are read first, so
    // damage is set by the time the base's targetId is missed. A missing required code stops the
    // whole read; it is not logged and skipped.
    const DataDictionary data = Dict({{10, std::int32_t{5}}, {0, std::vector<std::int32_t>{}}});
    EXPECT_EQ(ErrorOf([&] { Serializer::FromData(data, target); }),
              "Recieved data does not contain required field: targetId(Code=1)");
    EXPECT_EQ(target.damage, 5);  // read before the failure
}

TEST(SerializerWire, MissingOptionalCodeResetsToZeroOrAbsent) {
    HealAction heal;
    heal.heal = 9;
    // Both of the base's required codes are supplied, so the one gap is the optional heal.
    Serializer::FromData(Dict({{0, std::vector<std::int32_t>{}}, {1, std::int32_t{2}}}), heal);
    EXPECT_EQ(heal.heal, 0);

    UseCardResponse response;
    response.processor = Processor();
    response.single = Damage(1, {}, 1);
    // A default response still has values to write, so a dictionary exists, but its null pointers
    // have no codes in it. With no dictionary at all, the two members below would keep their
    // objects.
    const auto data = Serializer::ToData(UseCardResponse{});
    Serializer::FromData(data, response);
    EXPECT_EQ(response.processor, nullptr);
    EXPECT_EQ(response.single, nullptr);
}

TEST(SerializerWire, DictionariesAndWidthsTravelAsThePeerExpects) {
    UseCardResponse r;
    r.counts[3] = 30;
    r.counts[1] = 10;
    auto reward = std::make_unique<RewardItem>();
    reward->type = 1;
    reward->value = 2;
    r.rewards[5].push_back(std::move(reward));
    r.texts["b"] = "x";
    r.small = -3;
    // This needs more than 32 bits, and the 200 below is above the signed byte range, so a value
    // sent in too narrow or a signed type would come back changed.
    r.big = 1LL << 40;
    r.tiny = 200;
    r.ratio = 0.5;
    r.share = 0.25f;
    r.colors = {Color::Green, Color::Blue};
    r.names = {"a", "b"};
    const auto data = Serializer::ToData(r);
    ASSERT_TRUE(data);

    const auto& counts = std::get<SimpleDictionary>(*data->Find(1));
    // The key kind is stored beside the entries, so it is known even for a dictionary that has
    // none.
    EXPECT_EQ(counts.keyKind, DataKind::Int32);
    ASSERT_EQ(counts.entries.size(), 2u);
    EXPECT_EQ(counts.entries[0].key, DataValue(std::int32_t{3}));  // insertion order
    EXPECT_EQ(counts.entries[0].value, DataValue(std::int32_t{30}));

    const auto& rewards = std::get<ObjectArray>(*data->Find(2));
    // A dictionary whose values are not simple is flattened into one array of alternating keys and
    // values: the single entry for 5 becomes the elements 5 and [reward].
    ASSERT_EQ(rewards.size(), 2u);  // key, value
    EXPECT_EQ(rewards[0], DataValue(std::int32_t{5}));
    EXPECT_EQ(std::get<ObjectArray>(rewards[1]).size(), 1u);

    // The peer tells values apart by exact kind, so each width must be kept. Enumerations go as
    // Int32 and a list of them as Int32Array, while a list of strings goes as a general
    // ObjectArray.
    const std::vector<std::pair<std::uint8_t, DataKind>> kinds = {
        {3, DataKind::Dictionary},   {4, DataKind::Int16},           {5, DataKind::Int64},
        {6, DataKind::Byte},         {7, DataKind::Double},          {8, DataKind::Single},
        {9, DataKind::Bool},         {10, DataKind::Int32},          {11, DataKind::Int32Array},
        {12, DataKind::ObjectArray}, {14, DataKind::DataDictionary},
    };
    for (const auto& [code, kind] : kinds) {
        ASSERT_NE(data->Find(code), nullptr) << int(code);
        EXPECT_EQ(data->Find(code)->Kind(), kind) << int(code);
    }

    const UseCardResponse copy = BrasskeepTest::WireRoundTrip(r);
    EXPECT_EQ(copy.small, -3);
    EXPECT_EQ(copy.big, 1LL << 40);
    EXPECT_EQ(copy.rewards.find(5)->at(0)->value, 2);
    EXPECT_EQ(copy.colors, r.colors);
}

TEST(SerializerWire, OddTrailingElementOfDictionaryArrayIsIgnored) {
    auto data = Serializer::ToData(UseCardResponse{});
    // Read in pairs, this is the entry 5 with an empty list, then a key 6 that has no value.
    // Stepping two at a time without checking for the second element would read past the end.
    ObjectArray pairs = {std::int32_t{5}, ObjectArray{}, std::int32_t{6}};
    data->Set(2, pairs);
    UseCardResponse r;
    Serializer::FromData(data, r);
    EXPECT_EQ(r.rewards.size(), 1u);
    EXPECT_TRUE(r.rewards.contains(5));
}

TEST(SerializerWire, ReservedKeyAndMissingIdFailTheWrite) {
    UseCardProcessor p;
    // The faulty object is nested in a list, and its error still reaches the caller of ToData.
    // Writing has no counterpart to the log-and-skip that reading does for members.
    p.actions.push_back(std::make_unique<ReservedKeyAction>());
    EXPECT_EQ(ErrorOf([&] { Serializer::ToData(p); }),
              "Serializer: Class ReservedKeyAction is using reserved data key: 255");
    p.actions[0] = std::make_unique<OrphanAction>();
    EXPECT_EQ(
        ErrorOf([&] { Serializer::ToData(p); }),
        "Not found id for class BrasskeepServer.Actions.OrphanAction, check Serializer static constructor!");
}

TEST(SerializerWire, ClassIdMustNameTheDeclaredClassOrADerivedOne) {
    struct Case {
        DataValue id;
        std::string error;
    };
    // The ids fail in different ways: 23 is a registered class that is not an Action, 1 is a known
    // id with no class registered for it, 99 and 0 have no class, and the last one is not an
    // integer.
    const std::vector<Case> cases = {
        {std::int32_t{23},
         "Serializer: Received class CardUsedEvent (id 23) where BrasskeepServer.Actions.Action is "
         "expected"},
        {std::int32_t{1}, "Serializer: Class AddActionPointsAction (id 1) is not registered"},
        {std::int32_t{99}, "Serializer: Not found class for id 99"},
        {std::int32_t{0}, "Serializer: Not found class for id 0"},
        {std::string("6"), "Serializer: Unexpected value type String, expected Int32"},
    };
    for (const Case& c : cases) {
        // All of DamageAction's codes are present, so the class id is the one thing that can be
        // refused.
        DataValue element = Dict(
            {{10, std::int32_t{1}}, {0, std::vector<std::int32_t>{}}, {1, std::int32_t{0}}, {255, c.id}});
        // Called directly, DeserializeValue throws; there is no enclosing member for the error to
        // be logged against.
        EXPECT_EQ(ErrorOf([&] { Serializer::DeserializeValue<std::unique_ptr<Action>>(element); }), c.error);
    }

    // Inside an object the refused member is logged and keeps its value; the read goes on.
    BrasskeepTest::CaptureLog log;
    UseCardProcessor target;
    target.actions.push_back(Damage(1, {}, 1));
    DataDictionary hostile = Dict(
        {{0, std::int32_t{4}}, {1, ObjectArray{Dict({{254, std::int32_t{1}}, {255, std::int32_t{23}}})}}});
    Serializer::FromData(hostile, target);
    EXPECT_EQ(target.cardId, 4);
    // The old list is intact, neither emptied nor partly filled: the new list has to be complete
    // before it replaces the member.
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_NE(dynamic_cast<DamageAction*>(target.actions[0].get()), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(
        log.Errors()[0],
        "Unable to set deserialized value: class=UseCardProcessor, field=actions, value=System.Object[]. "
        "Data(0: 4 (Int32); 1: System.Object[] (Object[]); );\n"
        "BrasskeepServer::SerializationException: Serializer: Received class CardUsedEvent (id 23) where "
        "BrasskeepServer.Actions.Action is expected");
}

TEST(SerializerWire, EventDictionaryPicksItsClassByKeyType) {
    const DataDictionary processor = *Serializer::ToData(*Processor());
    // 254 is the event's own id and 255 picks the class, so the numbers 8 and 23 must not be mixed
    // up.
    const DataValue event = Dict({{254, std::int32_t{8}}, {0, processor}, {255, std::int32_t{23}}});
    const auto read = Serializer::DeserializeValue<std::unique_ptr<AbstractEvent>>(event);
    const auto* used = dynamic_cast<const CardUsedEvent*>(read.get());
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->id, 8);
    EXPECT_EQ(used->processor->actions.size(), 2u);

    // Without key 255 the declared class itself is created.
    const auto bare =
        Serializer::DeserializeValue<std::unique_ptr<AbstractEvent>>(Dict({{254, std::int32_t{3}}}));
    // typeid on a reference to a polymorphic object gives the class of the object, so a derived
    // event would be noticed here.
    const AbstractEvent& bareEvent = *bare;
    EXPECT_EQ(typeid(bareEvent), typeid(AbstractEvent));
    EXPECT_EQ(ErrorOf([] {
                  Serializer::DeserializeValue<std::unique_ptr<AbstractEvent>>(DataValue(std::int32_t{1}));
              }),
              "Serializer: Unexpected value type Int32, expected AbstractEvent");
}

TEST(SerializerWire, WrongKindIsLoggedAndTheReadGoesOn) {
    BrasskeepTest::CaptureLog log;
    DamageAction target;
    target.damage = 3;
    Serializer::FromData(
        Dict({{10, std::string("str")}, {0, std::vector<std::int32_t>{7}}, {1, std::int32_t{4}}}), target);
    // damage keeps its 3, where a missing optional code would have reset its member to zero. The
    // members after it are still read.
    EXPECT_EQ(target.damage, 3);
    EXPECT_EQ(target.parameters, std::vector<std::int32_t>{7});
    EXPECT_EQ(target.targetId, 4);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(
        log.Errors()[0],
        "Unable to set deserialized value: class=DamageAction, field=damage, value=str. "
        "Data(10: str (String); 0: System.Int32[] (Int32[]); 1: 4 (Int32); );\n"
        "BrasskeepServer::SerializationException: Serializer: Unexpected value type String, expected Int32");

    // The kinds of a simple dictionary must match too, even when it is empty.
    log.Clear();
    auto data = Serializer::ToData(UseCardResponse{});
    // counts holds Int32 values, so declaring Int64 is a mismatch although there are no entries to
    // convert.
    data->Set(1, SimpleDictionary{DataKind::Int32, DataKind::Int64, {}});
    data->Set(4, std::int32_t{1});  // an int16 member does not take an int32
    UseCardResponse r;
    r.small = 2;
    Serializer::FromData(data, r);
    // One error for the dictionary under code 1 and one for small under code 4; the first does not
    // stop the read from reaching the second.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(r.small, 2);
}

TEST(SerializerWire, UnmarkedNestedClassIsLoggedBothWays) {
    BrasskeepTest::CaptureLog log;
    UseCardResponse r;
    r.unmarked = std::make_unique<Unmarked>();
    r.unmarked->x = 4;
    // The round trip writes and then reads, so it gives both messages. They are warnings about the
    // class: the value still gets across.
    const UseCardResponse copy = BrasskeepTest::WireRoundTrip(r);
    EXPECT_EQ(copy.unmarked->x, 4);
    EXPECT_TRUE(
        log.Contains("Class Unmarked is serialized, but is not marked as 'Sendable'. Are you sure you have "
                     "marked all required fields for serialization?"));
    EXPECT_TRUE(
        log.Contains("Class Unmarked is deserialized, but is not marked as 'Sendable'. Are you sure you "
                     "have marked all required fields for serialization?"));
}

TEST(SerializerWire, LaterEqualCodeOverwritesInPlaceAndFeedsBothMembers) {
    AliasRecord a;
    a.first = 10;
    a.second = 20;
    const auto data = Serializer::ToData(a);
    // first and second share code 1, so the dictionary has one entry for the two. It keeps the
    // place that first opened and holds second's 20.
    EXPECT_EQ(Keys(*data), (std::vector<std::uint8_t>{1, 3, 4, 0}));
    EXPECT_EQ(*data->Find(1), DataValue(std::int32_t{20}));
    AliasRecord moved;
    // The copy makes a temporary, which selects the overload that may move values out, and leaves
    // data itself whole.
    Serializer::FromData(DataDictionary(*data), moved);  // the moving reader copies a code read twice
    EXPECT_EQ(moved.first, 20);
    EXPECT_EQ(moved.second, 20);
}

TEST(SerializerWire, MovingReaderGivesTheSameObject) {
    UseCardResponse r;
    r.processor = Processor();
    r.names = {"long enough to live on the heap, not in the string"};
    r.counts[1] = 2;
    UseCardResponse moved;
    // Dereferencing the temporary optional gives an rvalue, so this takes the moving overload too.
    // The long string above owns heap memory, so a value moved from too early would come back
    // empty.
    Serializer::FromData(*Serializer::ToData(r), moved);
    // Comparing the debug texts takes in the nested processor and its actions with one check.
    EXPECT_EQ(Serializer::SerializableObjectToString(moved), Serializer::SerializableObjectToString(r));
}

// Integer members are read and written in place once their offset is known; an object whose
// Serializable part is not its first base, and a derived class reading its base's members, must
// find them where they are.
struct Leading {
    virtual ~Leading() = default;
    // Places data ahead of the Serializable part, so an offset measured from the wrong base would
    // land here or miss its member. The -1 values make a stray write visible.
    std::int64_t padding[3] = {-1, -1, -1};
};

class OffsetRecord : public Leading, public Serializable {
    BK_SERIALIZABLE()
    std::int32_t first = 0;
    Color color = Color::Red;
    // Not an integer, so it doesn't take the in-place path, and it keeps last from lying right
    // behind color.
    std::vector<std::int32_t> between;
    std::int32_t last = 0;
};

class DerivedOffsetRecord : public OffsetRecord {
    BK_SERIALIZABLE()
    std::int32_t own = 0;
};

// Codes 0 to 3 here and 4 in the derived class have to differ, since both tables feed one
// dictionary and an equal code would overwrite the earlier value.
const ClassInfo& OffsetRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {
        BK_FIELD(OffsetRecord, first, {.code = 0}),
        BK_FIELD(OffsetRecord, color, {.code = 1}),
        BK_FIELD(OffsetRecord, between, {.code = 2}),
        BK_FIELD(OffsetRecord, last, {.code = 3}),
    };
    static constexpr ClassInfo info = MakeClassInfo<OffsetRecord>(
        "OffsetRecord", "BrasskeepServer.OffsetRecord", fields, SendableClassAttribute{});
    return info;
}

const ClassInfo& DerivedOffsetRecord::StaticClassInfo() {
    static constexpr FieldInfo fields[] = {BK_FIELD(DerivedOffsetRecord, own, {.code = 4})};
    // Naming OffsetRecord as the base joins its fields to this class's walk; a DerivedOffsetRecord
    // then writes and reads codes 0 to 4.
    static constexpr ClassInfo info = MakeClassInfo<DerivedOffsetRecord, OffsetRecord>(
        "DerivedOffsetRecord", "BrasskeepServer.DerivedOffsetRecord", fields);
    return info;
}

TEST(SerializerWire, IntegerMembersAreFoundWhereverTheyLie) {
    // Later rounds go through the learned offsets. The values change each time, from 10, -20 and
    // 30 to 12, -22 and 32, so a number left over from an earlier round can't pass for a correct
    // one.
    for (int round = 0; round < 3; ++round) {  // the first round learns the offsets
        DerivedOffsetRecord source;
        source.first = 10 + round;
        source.color = Color::Blue;
        source.between = {round};
        source.last = -20 - round;
        source.own = 30 + round;
        const std::optional<DataDictionary> data = Serializer::ToData(source);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data->Find(0), DataValue(std::int32_t{10 + round}));
        EXPECT_EQ(*data->Find(1), DataValue(std::int32_t{2}));
        EXPECT_EQ(*data->Find(3), DataValue(std::int32_t{-20 - round}));
        EXPECT_EQ(*data->Find(4), DataValue(std::int32_t{30 + round}));

        DerivedOffsetRecord copy;
        Serializer::FromData(*data, copy);
        EXPECT_EQ(copy.first, 10 + round);
        EXPECT_EQ(copy.color, Color::Blue);
        EXPECT_EQ(copy.between, std::vector<std::int32_t>{round});
        EXPECT_EQ(copy.last, -20 - round);
        EXPECT_EQ(copy.own, 30 + round);
        // The first and last guard values are unchanged, so no member was written into the leading
        // base.
        EXPECT_EQ(copy.padding[0], -1);
        EXPECT_EQ(copy.padding[2], -1);

        OffsetRecord base;
        // The dictionary also holds the derived class's code 4, which the base has no member for
        // and passes over. Offsets learned while walking the derived class must also hold for a
        // plain base object.
        Serializer::FromData(*data, base);  // the base's own walk, the same members
        EXPECT_EQ(base.first, 10 + round);
        EXPECT_EQ(base.last, -20 - round);
    }
}

TEST(SerializerWire, ClassIdTableMapsBothWays) {
    EXPECT_EQ(DamageAction::StaticClassInfo().sendableId, SendableClassId::DamageAction);
    EXPECT_EQ(&Serializer::GetClassTypeById(6), &DamageAction::StaticClassInfo());
    EXPECT_EQ(&Serializer::GetClassTypeById(39), &AbstractEvent::StaticClassInfo());
    EXPECT_EQ(OrphanAction::StaticClassInfo().sendableId, SendableClassId::None);
    // A class without an id can't be entered in the table, since nothing could look it up.
    // Registering a known class again is accepted, so repeated registration does no harm.
    EXPECT_THROW(RegisterSendableClass(OrphanAction::StaticClassInfo()), std::logic_error);
    EXPECT_TRUE(RegisterSendableClass(DamageAction::StaticClassInfo()));  // again, same class: fine
    // This decides the form a map takes on the wire: with simple values it can travel as a
    // SimpleDictionary, while a map to vectors has to be flattened into an array. A vector is not
    // simple itself, even one of integers.
    static_assert(Serializer::IsSimpleType<OrderedMap<std::int32_t, std::string>>());
    static_assert(!Serializer::IsSimpleType<std::vector<std::int32_t>>());
    static_assert(!Serializer::IsSimpleType<OrderedMap<std::int32_t, std::vector<std::int32_t>>>());
}

TEST(SerializerText, DataToStringListsEntriesInOrder) {
    DataDictionary d = Dict({{1, std::int32_t{5}},
                             {2, true},
                             {3, std::string("abc")},
                             {4, 1.5f},
                             {5, std::vector<std::int32_t>{1}},
                             {6, std::monostate{}},
                             {7, SimpleDictionary{DataKind::Int32, DataKind::String, {}}},
                             {8, Dict({})},
                             {9, std::int16_t{-2}},
                             {10, 0.1}});
    // The entry stays first in the text although its kind changes from Int32 to Int64.
    d.Set(1, std::int64_t{7});  // replaced in place
    // Arrays and nested dictionaries appear as type names without their contents, so the text
    // stays short however large the values are. An absent value prints as [null] with no known
    // type.
    EXPECT_EQ(
        Serializer::DataToString(d),
        "Data(1: 7 (Int64); 2: True (Boolean); 3: abc (String); 4: 1.5 (Single); 5: System.Int32[] "
        "(Int32[]); "
        "6: [null] (unknown type); 7: System.Collections.Generic.Dictionary`2[System.Int32,System.String] "
        "(Dictionary`2); 8: BrasskeepServer.DataDictionary (DataDictionary); 9: -2 (Int16); 10: 0.1 "
        "(Double); );");
    EXPECT_EQ(Serializer::DataToString(nullptr), "[null]");
}

TEST(SerializerText, DebugTextIndentsNestedObjectsListsAndDictionaries) {
    auto p = std::make_unique<UseCardProcessor>();
    p->cardId = 12;
    p->actions.push_back(Damage(7, {1, 2}, 3));
    // Each level adds four spaces. Integer lists stay on one line, while lists of objects put each
    // element on lines of its own, and the closing brace follows the last member directly.
    EXPECT_EQ(Serializer::SerializableObjectToString(*p),
              "UseCardProcessor{\n"
              "cardId=12,\n"
              "actions=[\n"
              "    DamageAction{\n"
              "        damage=7,\n"
              "        parameters=[1,2],\n"
              "        targetId=3}\n"
              "    ],\n"
              "note=null}");

    UseCardResponse r;
    r.counts[3] = 30;
    r.counts[1] = 10;
    r.texts["k"] = "v";
    r.share = 0.25f;
    r.flag = true;
    r.color = Color::Blue;
    r.colors = {Color::Green};
    const std::string text = Serializer::SerializableObjectToString(r);
    // The leading line break ties each match to the start of an unindented line, so a nested
    // member of the same name can't satisfy it. The first entry shares the line with the brace and
    // later ones get their own, in insertion order.
    EXPECT_NE(text.find("\ncounts={3:30,\n    1:10\n    },"), std::string::npos) << text;
    EXPECT_NE(text.find("\ntexts={'k':'v'\n    },"), std::string::npos) << text;
    EXPECT_NE(text.find("\nrewards={\n    },"), std::string::npos) << text;
    // Enumerations print by name here, although they travel as integers.
    EXPECT_NE(text.find("\nshare=0.25,\nflag=True,\ncolor=Blue,\ncolors=[Green],"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nheld=RewardItem{\n    type=0,\n    value=0},"), std::string::npos) << text;
    // An empty list of strings still prints one indented blank line, unlike the empty rewards
    // dictionary above.
    EXPECT_NE(text.find("\nnames=[\n    \n    ],"), std::string::npos) << text;
    EXPECT_EQ(Serializer::MakeSpaces(2), "        ");
    // A negative level gives an empty string, not an error.
    EXPECT_EQ(Serializer::MakeSpaces(-1), "");
}

}  // namespace
}  // namespace BrasskeepServer::SerializerTest
