#pragma once
// A small hierarchy shaped like the system's records, actions and events, for the serializer's
// tests. Classes that must travel with a class id take the names of the id table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/serializer/class_info.h"
#include "foundation/serializer/ordered_map.h"

namespace BrasskeepServer::SerializerTest {

enum class Color : std::int32_t { Red = 0, Green = 1, Blue = 2 };
std::string_view EnumName(Color c);

// Like the table records' base: its id comes last in the file form.
class RecordBase : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t id = 0;
};

class MissionRecord : public RecordBase {
    BK_SERIALIZABLE()
    std::int32_t level = 0;
    std::string title;
    bool isBoss = false;
    std::vector<std::int32_t> rewards;
    float chance = 0;
    Color color = Color::Red;
    std::int32_t wireOnly = 0;  // no file name

    std::int32_t Secret() const { return secret_; }
    void SetSecret(std::int32_t v) { secret_ = v; }

  private:
    std::int32_t secret_ = 0;  // not public: never in the file form
};

// Two members under one file name and one wire code, and one member with two marks.
class AliasRecord : public RecordBase {
    BK_SERIALIZABLE()
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t twice = 0;
};

// A file record whose member is none of the five file kinds.
class WideRecord : public RecordBase {
    BK_SERIALIZABLE()
    std::int64_t big = 0;
};

class NullableRecord : public RecordBase {
    BK_SERIALIZABLE()
    std::optional<std::string> note;
};

// ---- wire ----

class Action : public Serializable {
    BK_SERIALIZABLE()
    std::vector<std::int32_t> parameters;
    std::int32_t targetId = 0;
};

class DamageAction : public Action {
    BK_SERIALIZABLE()
    std::int32_t damage = 0;
};

class HealAction : public Action {
    BK_SERIALIZABLE()
    std::int32_t heal = 0;  // optional on the wire
};

// Derives from a sendable base but has no id in the table.
class OrphanAction : public Action {
    BK_SERIALIZABLE()
    std::int32_t x = 0;
};

// Uses the reserved key for a member.
class ReservedKeyAction : public Action {
    BK_SERIALIZABLE()
    std::int32_t x = 0;
};

class UseCardProcessor : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t cardId = 0;
    std::vector<std::unique_ptr<Action>> actions;
    std::optional<std::string> note;
};

class AbstractEvent : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t id = 0;
};

class CardUsedEvent : public AbstractEvent {
    BK_SERIALIZABLE()
    std::unique_ptr<UseCardProcessor> processor;
};

// Holds actions that other holders share too.
class SharedActions : public Serializable {
    BK_SERIALIZABLE()
    std::vector<std::shared_ptr<Action>> actions;
    std::shared_ptr<Action> last;
};

// Declares the mark itself and has only reference members: may travel as nothing at all.
class Note : public Serializable {
    BK_SERIALIZABLE()
    std::optional<std::string> text;
};

// Like a table object: no public named members at all.
class TableObject : public Serializable {
    BK_SERIALIZABLE()
};

class RewardItem : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t type = 0;
    std::int32_t value = 0;
};

// Not marked at all: travels with a logged error.
class Unmarked : public Serializable {
    BK_SERIALIZABLE()
    std::int32_t x = 0;
};

// Only optional reference members: may have no dictionary at all.
class EmptyableOperation : public Serializable {
    BK_SERIALIZABLE()
    std::optional<std::string> text;
    std::unique_ptr<UseCardProcessor> processor;
};

class UseCardResponse : public Serializable {
    BK_SERIALIZABLE()
    std::unique_ptr<UseCardProcessor> processor;
    OrderedMap<std::int32_t, std::int32_t> counts;
    OrderedMap<std::int32_t, std::vector<std::unique_ptr<RewardItem>>> rewards;
    OrderedMap<std::string, std::string> texts;
    std::int16_t small = 0;
    std::int64_t big = 0;
    std::uint8_t tiny = 0;
    double ratio = 0;
    float share = 0;
    bool flag = false;
    Color color = Color::Red;
    std::vector<Color> colors;
    std::vector<std::string> names;
    std::unique_ptr<Action> single;
    RewardItem held;
    std::unique_ptr<Unmarked> unmarked;
    std::unique_ptr<Note> note;
};

}  // namespace BrasskeepServer::SerializerTest
