/*
 * Moves a quest event manager between memory and its binary body, with one set of record functions
 * templated on an IO that either fills the fields or sends them out. Control goes from Read or
 * Write into Body, which walks the events with their conditions and effects, then the global
 * parameters, the completed indices and the two rewards blocks. The version byte comes first
 * because the reader decides from it which later blocks exist. Completed indices are checked
 * against the events already loaded, so the block order matters. A failed read throws midway and
 * leaves the manager partly filled.
 */
#include "quests/quest_events_file.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "account/account_data.h"
#include "foundation/serializer/serializer.h"
#include "quests/quest_event_manager.h"

namespace BrasskeepServer::QuestEvents {

namespace {

// Marked noreturn, so callers need no return value or fallback after a failed check.
[[noreturn]] void Fail(const std::string& message) {
    throw QuestEventsFileException("Quest events file: " + message);
}

// The two IOs the one description runs with. Counts are checked against the bytes left for their
// smallest element before anything is sized from them.
class BodyReader {
  public:
    static constexpr bool READS = true;
    BodyReader(BinaryReader& reader, int version) : reader_(reader), version_(version) {}

    // A version 15 body answers true for 9 and 15 but false for 17, so both rewards blocks are
    // skipped and the manager's own values for them stay.
    bool Since(int version) const { return version_ >= version; }
    int Version() const { return version_; }
    BinaryReader& Stream() { return reader_; }

    void Value(bool& v) { v = reader_.ReadBoolean(); }
    void Value(std::uint8_t& v) { v = reader_.ReadByte(); }
    void Value(std::int32_t& v) { v = reader_.ReadInt32(); }
    void Value(float& v) { v = reader_.ReadSingle(); }
    void Value(std::string& v) {
        // The stream's own error for a damaged length names no file.
        try {
            v = reader_.ReadString();
        } catch (const FormatException& error) {
            Fail(std::string("damaged text length: ") + error.what());
        }
    }

    // The first argument is the size a writer would send; it is ignored here so that both IOs can
    // be called in the same way.
    std::size_t Count(std::size_t, std::size_t minElementSize, const char* what) {
        const std::int32_t count = reader_.ReadInt32();
        if (count < 0) {
            Fail("negative " + std::string(what) + " count " + std::to_string(count));
        }
        // The product is taken in 64 bits so that a huge count cannot wrap to a small number. With
        // 7-byte conditions, a count of 10 needs 70 bytes and fails when 69 are left. This is a
        // lower bound only: longer records can still run out of bytes later.
        if (static_cast<std::uint64_t>(count) * minElementSize > reader_.Remaining()) {
            Fail(std::string(what) + " count " + std::to_string(count) + " exceeds the " +
                 std::to_string(reader_.Remaining()) + " bytes left");
        }
        return static_cast<std::size_t>(count);
    }

  private:
    BinaryReader& reader_;
    int version_;
};

class BodyWriter {
  public:
    static constexpr bool READS = false;
    explicit BodyWriter(BinaryWriter& writer) : writer_(writer) {}

    // Every optional block is written, which has to agree with the VERSION byte that Write puts in
    // front.
    bool Since(int) const { return true; }
    BinaryWriter& Stream() { return writer_; }

    void Value(bool v) { writer_.WriteBoolean(v); }
    void Value(std::uint8_t v) { writer_.WriteByte(v); }
    void Value(std::int32_t v) { writer_.WriteInt32(v); }
    void Value(float v) { writer_.WriteSingle(v); }
    void Value(const std::string& v) { writer_.WriteString(v); }

    // Returns the size it was given, so a loop after the call can run to the same count in both
    // directions.
    std::size_t Count(std::size_t size, std::size_t, const char*) {
        writer_.WriteInt32(static_cast<std::int32_t>(size));
        return size;
    }

  private:
    BinaryWriter& writer_;
};

// Records are mutable when read and const when written, so a write path that changed a field would
// not compile.
template <class IO, class T>
using Rec = std::conditional_t<IO::READS, T, const T>;

// Smallest records, for the count checks.
constexpr std::size_t CONDITION_SIZE = 1 + 4 + 1 + 1;
// Nine bytes: the type, an empty parameter count and the delay. A new field in Effect has to be
// added here as well, or the count check becomes looser.
constexpr std::size_t EFFECT_SIZE = 1 + 4 + 4;
// 27 bytes, in the order Event handles them. Each of the two texts counts as 1, the length byte of
// an empty string, and the two 4s in the middle are the condition and effect counts.
constexpr std::size_t EVENT_SIZE = 1 + 4 + 1 + 4 + 1 + 1 + 4 + 4 + 1 + 1 + 4 + 1;
constexpr std::size_t PAIR_SIZE = 4 + 4;
constexpr std::size_t STRING_PAIR_SIZE = 4 + 1;
constexpr std::size_t PARAMETER_SIZE = 1 + 4;
constexpr std::size_t ACCOUNT_SIZE = 4 + 4;
// A key and at least one byte of the item's record, whose real length only the serializer knows.
constexpr std::size_t REWARD_ITEM_SIZE = 4 + 1;

// A type byte, checked against its enumeration when read.
template <class IO, class E>
E TypeByte(IO& io, E current, int last, const char* what) {
    // A local byte is used because the field may be const when writing, and because the IOs take
    // bytes, not enumerations.
    auto value = static_cast<std::uint8_t>(static_cast<std::int32_t>(current));
    io.Value(value);
    if constexpr (IO::READS) {
        // Only the upper end needs a test, since an unsigned byte cannot be negative; `last`
        // itself is accepted.
        if (value > last) {
            Fail("unknown " + std::string(what) + " type " + std::to_string(value));
        }
    }
    return static_cast<E>(value);
}

// A count, then (key, value) pairs; a repeated key replaces the earlier value, and a key that
// `keep` refuses is read and dropped.
template <class IO, class M, class Fn, class Keep>
void Pairs(IO& io, M& map, std::size_t minPairSize, Fn&& value, Keep&& keep) {
    // The map is not cleared when reading: keys it already holds stay unless the stream names
    // them.
    const std::size_t count = io.Count(map.size(), minPairSize, "parameter");
    if constexpr (IO::READS) {
        for (std::size_t i = 0; i < count; ++i) {
            std::int32_t key = 0;
            io.Value(key);
            typename std::remove_cvref_t<M>::value_type::second_type v{};
            // The callback gets the key as well as the value, because for effects the key decides
            // how the value is stored.
            value(io, key, v);
            map[key] = std::move(v);
            // Asked only after the value has been read, so a refused pair still uses up its bytes
            // and the next key starts at the right place.
            if (!keep(key)) {
                map.erase(key);
            }
        }
    } else {
        for (const auto& [key, v] : map) {
            io.Value(key);
            value(io, key, v);
        }
    }
}

// A count, then records owned by unique_ptr; `make` creates each one before it is read.
template <class IO, class V, class Make, class Fn>
void Records(IO& io, V& records, std::size_t minSize, const char* what, Make&& make, Fn&& fn) {
    const std::size_t count = io.Count(records.size(), minSize, what);
    if constexpr (IO::READS) {
        // Unlike Pairs, reading here replaces the earlier content.
        records.clear();
        records.reserve(count);  // the count is checked against the bytes left
        for (std::size_t i = 0; i < count; ++i) {
            auto record = make();
            fn(io, *record);
            records.push_back(std::move(record));
        }
    } else {
        for (const auto& record : records) {
            fn(io, *record);
        }
    }
}

}  // namespace

// The functions keep nothing between calls apart from what the IO holds, so the order of the calls
// is the file layout. Swapping two lines changes the format for reading and writing alike.
struct QuestEventsFile {
    template <class IO>
    static void Condition(IO& io, Rec<IO, QuestCondition>& c) {
        // TypeByte only returns the value; on reading it reaches the condition through SetType,
        // before the parameters are filled in.
        const auto type = TypeByte(io, c._type, QuestCondition::TYPE_LAST, "condition");
        if constexpr (IO::READS) {
            c.SetType(type);
        }
        // Every key is kept here, while effects drop the keys that IsValidKey refuses.
        Pairs(
            io, c.parameters, PAIR_SIZE, [](auto& pio, std::int32_t, auto& v) { pio.Value(v); },
            [](std::int32_t) { return true; });
        io.Value(c._textId);
        io.Value(c._isComplete);
    }

    template <class IO>
    static void Effect(IO& io, Rec<IO, QuestEffect>& e) {
        const auto type = TypeByte(io, e._type, QuestEffect::TYPE_LAST, "effect");
        if constexpr (IO::READS) {
            e.SetType(type);
        }
        // The smallest pair is 5 bytes, a key and an empty text. Using the 8 bytes of a numeric
        // pair would wrongly refuse a list of short texts.
        Pairs(
            io, e.parameters, STRING_PAIR_SIZE,
            [](auto& pio, std::int32_t key, auto& v) {
                // The stream has no mark for text or number. The key alone decides, so both
                // directions have to ask IsStringKey.
                if constexpr (std::remove_cvref_t<decltype(pio)>::READS) {
                    if (QuestEffect::IsStringKey(key)) {
                        std::string text;
                        pio.Value(text);
                        v = std::move(text);
                    } else {
                        std::int32_t number = 0;
                        pio.Value(number);
                        v = number;
                    }
                } else if (QuestEffect::IsStringKey(key)) {
                    // A value of the wrong kind throws, because its bytes would be read back as
                    // the other kind and shift everything after them. What was written before it
                    // stays in the stream.
                    const auto* text = std::get_if<std::string>(&v);
                    if (text == nullptr) {
                        throw QuestEventsFileException("Quest events file: effect key " +
                                                       std::to_string(key) + " needs a text");
                    }
                    pio.Value(*text);
                } else {
                    const auto* number = std::get_if<std::int32_t>(&v);
                    if (number == nullptr) {
                        throw QuestEventsFileException("Quest events file: effect key " +
                                                       std::to_string(key) + " needs a number");
                    }
                    pio.Value(*number);
                }
            },
            [](std::int32_t key) { return QuestEffect::IsValidKey(key); });
        io.Value(e.delay_);
    }

    template <class IO>
    static void Event(IO& io, Rec<IO, QuestEvent>& e) {
        io.Value(e.isShowAsObjective);
        io.Value(e.challengeId);
        io.Value(e.name);
        io.Value(e._id);
        // A copy, so that writing leaves the const event alone and reading can hand the value to
        // SetActive.
        bool active = e._isActive;
        io.Value(active);
        if constexpr (IO::READS) {
            e.SetActive(active);  // no condition is read yet, so none is activated
        }
        io.Value(e.isInfinite);
        Records(
            io, e._conditions, CONDITION_SIZE, "condition", [] { return std::make_unique<QuestCondition>(); },
            [](IO& rio, auto& c) { Condition(rio, c); });
        Records(
            io, e._effects, EFFECT_SIZE, "effect", [] { return std::make_unique<QuestEffect>(); },
            [](IO& rio, auto& effect) { Effect(rio, effect); });
        // The owner is passed as a pointer to this event. It stays valid while the list of events
        // grows, because each event is held by unique_ptr and does not move.
        if constexpr (IO::READS) {
            for (const auto& c : e._conditions) {
                c->SetOwner(&e);
            }
            for (const auto& effect : e._effects) {
                effect->SetOwner(&e);
            }
        }
        io.Value(e._textId);
        io.Value(e._isComplete);
        std::int32_t turn = e._activationTurn;
        io.Value(turn);
        if constexpr (IO::READS) {
            // A stored 0 becomes turn 1, while 5 stays 5. Writing sends the field as it is.
            e._activationTurn = turn == 0 ? 1 : turn;
        }
        io.Value(e.isReusable);
    }

    // One rewards block: the writer groups an account's items by key, each item after its key.
    template <class IO>
    static void Rewards(IO& io, Rec<IO, QuestEventManager::RewardsByAccount>& rewards) {
        const std::size_t accounts = io.Count(rewards.size(), ACCOUNT_SIZE, "reward account");
        if constexpr (IO::READS) {
            for (std::size_t a = 0; a < accounts; ++a) {
                std::int32_t accountId = 0;
                io.Value(accountId);
                // The test looks at the map itself, so an account that was there before the read
                // is refused too.
                if (rewards.contains(accountId)) {
                    Fail("account " + std::to_string(accountId) + " appears twice in a rewards block");
                }
                QuestEventManager::RewardsByKey& byKey = rewards[accountId];
                // The 0 is a placeholder, since the reading Count ignores the size.
                const std::size_t items = io.Count(0, REWARD_ITEM_SIZE, "reward item");
                for (std::size_t n = 0; n < items; ++n) {
                    std::int32_t key = 0;
                    io.Value(key);
                    GameData::RewardItemData item;
                    // The record reader's own errors name no file.
                    try {
                        Serializer::Load(item, io.Stream());
                    } catch (const SerializationException& error) {
                        Fail(std::string("damaged reward item: ") + error.what());
                    } catch (const FormatException& error) {
                        Fail(std::string("damaged reward item: ") + error.what());
                    }
                    // Repeated keys are normal here and add up in file order: keys 3, 3, 5 give
                    // two items under 3 and one under 5.
                    byKey[key].push_back(std::move(item));
                }
            }
        } else {
            for (const auto& [accountId, byKey] : rewards) {
                io.Value(accountId);
                // The count covers all keys of the account together: two items under key 3 and one
                // under key 5 write a count of 3. A key with an empty list writes nothing and so
                // does not come back on reading.
                std::size_t items = 0;
                for (const auto& [key, list] : byKey) {
                    items += list.size();
                }
                io.Count(items, 0, "reward item");
                for (const auto& [key, list] : byKey) {
                    for (const GameData::RewardItemData& item : list) {
                        io.Value(key);
                        Serializer::Save(item, io.Stream());
                    }
                }
            }
        }
    }

    template <class IO>
    static void Body(IO& io, Rec<IO, QuestEventManager>& m) {
        Records(
            io, m._events, EVENT_SIZE, "event",
            [&m] { return std::make_unique<QuestEvent>(std::string(), 0, m._level); },
            [](IO& rio, auto& e) { Event(rio, e); });
        // Runs after the events' own flags are read, so the account's record of completed
        // challenges overrides an active flag from the file. It reads nothing from the stream.
        if constexpr (IO::READS) {
            for (const auto& e : m._events) {
                CheckChallenge(m, *e);
            }
        }
        // Names and values are two parallel lists; the count comes from the values, so there must
        // be at least as many names when writing.
        if (io.Since(9)) {
            const std::size_t count =
                io.Count(m._globalParameters.size(), PARAMETER_SIZE, "global parameter");
            if constexpr (IO::READS) {
                // Both lists get their full length first, because the loop fills them by index.
                m._globalParameterNames.resize(count);
                m._globalParameters.resize(count);
            }
            for (std::size_t n = 0; n < count; ++n) {
                io.Value(m._globalParameterNames[n]);
                io.Value(m._globalParameters[n]);
            }
        }
        if (io.Since(15)) {
            const std::size_t count = io.Count(m._completedEvents.size(), 4, "completed event");
            if constexpr (IO::READS) {
                m._completedEvents.resize(count);
            }
            for (std::size_t n = 0; n < count; ++n) {
                io.Value(m._completedEvents[n]);
                // Checked as each index arrives, so a bad one stops the read before the rest of
                // the list.
                if constexpr (IO::READS) {
                    CheckCompleted(m, n);
                }
            }
        }
        using Type = QuestEventManager::CalculatedRewardsType;
        if (io.Since(17)) {
            Rewards(io, m._calculatedRewards[static_cast<int>(Type::Challenges)]);
        }
        if (io.Since(18)) {
            Rewards(io, m._calculatedRewards[static_cast<int>(Type::CardAction)]);
        }
    }

    static void CheckChallenge(QuestEventManager& m, QuestEvent& e) {
        // Without an account nothing is known about completed challenges, and the events keep what
        // the file gave them.
        if (m._userAccount == nullptr) {
            return;
        }
        if (m._userAccount->IsChallengeCompleted(e)) {
            e._isActive = false;  // directly: no activation runs
        }
        // If several victory events have a challenge id of 1 or more, the last one in the list
        // decides the flag.
        if (e.IsVictoryQuest() && e.challengeId >= 1) {
            m.isVictoryChallengeCompletedOnInit = m._userAccount->IsChallengeCompleted(e.challengeId);
        }
    }

    static void CheckCompleted(const QuestEventManager& m, std::size_t n) {
        const std::int32_t index = m._completedEvents[n];
        // The negative test comes first, as the cast would turn -1 into a huge number. With 3
        // events, 0 to 2 are accepted.
        if (index < 0 || static_cast<std::size_t>(index) >= m._events.size()) {
            Fail("completed event " + std::to_string(index) + " is outside the " +
                 std::to_string(m._events.size()) + " events");
        }
        // Only the n entries before this one are searched. The slots after it still hold zeros
        // from the resize, which would make index 0 look repeated. For 4, 7, 4 the third entry
        // finds the first and fails.
        if (std::find(m._completedEvents.begin(), m._completedEvents.begin() + static_cast<std::ptrdiff_t>(n),
                      index) != m._completedEvents.begin() + static_cast<std::ptrdiff_t>(n)) {
            Fail("completed event " + std::to_string(index) + " is listed twice");
        }
    }

    static void Read(BinaryReader& reader, QuestEventManager& staging) {
        // Stored before any record is read, as the IO takes its version from here.
        staging._version = reader.ReadByte();
        BodyReader io(reader, staging._version);
        Body(io, staging);
    }

    static void Write(BinaryWriter& writer, const QuestEventManager& m) {
        // The constant, not the manager's own _version: a manager loaded from an older body is
        // written in the current layout.
        writer.WriteByte(QuestEventManager::VERSION);
        BodyWriter io(writer);
        Body(io, m);
    }
};

// Expects a freshly made manager, because parameter maps and rewards are added to what is there,
// not replaced.
void ReadQuestEventsBody(BinaryReader& reader, QuestEventManager& staging) {
    QuestEventsFile::Read(reader, staging);
}

void WriteQuestEventsBody(BinaryWriter& writer, const QuestEventManager& manager) {
    QuestEventsFile::Write(writer, manager);
}

}  // namespace BrasskeepServer::QuestEvents
