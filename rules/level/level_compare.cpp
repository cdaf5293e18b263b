#include "rules/level/level_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/io/binary_writer.h"
#include "foundation/io/named_fields.h"
#include "foundation/io/record_io.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/cell_map_data.h"
#include "rules/level/level_file.h"
#include "rules/level/level_save_block.h"
#include "rules/units/unit_save_record.h"

namespace BrasskeepServer {

namespace {

// A live cell as the comparison sees it: its level file record, then what only the battle gives it.
struct CellState {
    LevelFile::Cell cell;
    bool alwaysBusy = false;
    std::vector<std::int32_t> occupants;  // bottom of the stack first
};

constexpr Field OCCUPANTS = {.label = "occupant"};

template <class IO>
void Transfer(IO& io, IoRecord<IO, CellState>& state) {
    LevelFileFormat::Transfer(io, state.cell);
    io.Value(state.alwaysBusy, {.label = "always busy"});
    io.List(state.occupants, OCCUPANTS, sizeof(std::int32_t), [](auto& idIo, auto& id) { idIo.Value(id); });
}

CellState StateOf(const CellData& cell) {
    CellState state;
    state.cell = {static_cast<std::uint8_t>(cell.i), static_cast<std::uint8_t>(cell.j), cell.IsBusy(),
                  cell.GetCoverType(), cell.CanJumpOver()};
    state.alwaysBusy = cell.IsAlwaysBusy();
    for (const ServerUnit* occupant : cell.GetOccupants()) {
        state.occupants.push_back(occupant->id);
    }
    return state;
}

constexpr auto TRANSFER = [](auto& io, const auto& record) { Transfer(io, record); };
constexpr auto SAVED_TRANSFER = [](auto& io, const auto& record) { SavedGame::Transfer(io, record); };

// Writes a record as RecordWriter does, less its ignored top-level fields, and with what the named
// fields tell apart and RecordWriter's bytes might not (an absent optional, an enumeration beyond a
// byte): two records whose words here are equal have no FirstDifference. One pass per level then
// proves most moments equal without naming a single field. Each value takes one 64-bit word, its
// bytes zero-extended: the stores then cannot alias the writer's own members, which the compiler
// would otherwise read again after every value.
class ComparableWriter {
  public:
    static constexpr bool READS = false;

    ComparableWriter(std::vector<std::uint64_t>& words, std::span<const std::string_view> ignored)
        : words_(words),
          data_(words.data()),
          capacity_(static_cast<std::uint32_t>(words.size())),
          ignored_(ignored) {
        for (const std::string_view name : ignored) {
            ignoredShapes_ |= std::uint64_t{1} << Shape(name);
        }
    }

    int Version() const { return LevelData::SAVE_VERSION; }
    bool Since(int version) const { return Version() >= version; }
    // The words written so far.
    std::size_t Written() const { return size_; }

    // In line, as Put and Kept: the call would cost more than the value.
    template <class T>
    [[gnu::always_inline]] void Value(const T& value, const Field& field = {}) {
        if (Kept(field)) {
            Put(value);
        }
    }
    template <class T>
    void Value(const std::optional<T>& value, const Field& field = {}) {
        if (Kept(field)) {
            Put(value.has_value());
            if (value) {
                Put(*value);
            }
        }
    }
    template <class E>
    void EnumAsByte(const E& value, const Field& field = {}) {
        Enum(value, field);
    }
    template <class E>
    void EnumAsInt32(const E& value, const Field& field = {}) {
        Enum(value, field);
    }
    template <class V, class Fn>
    void List(const V& values, const Field& field, std::size_t, Fn&& fn) {
        if (!Kept(field)) {
            return;
        }
        Put(static_cast<std::uint64_t>(values.size()));
        ++depth_;
        for (const auto& value : values) {
            fn(*this, value);
        }
        --depth_;
    }

  private:
    template <class E>
    void Enum(const E& value, const Field& field) {
        if (Kept(field)) {
            Put(static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value)));
        }
    }
    template <class T>
    [[gnu::always_inline]] void Put(const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            Put(static_cast<std::uint64_t>(value.size()));
            for (const char c : value) {
                Put(c);
            }
        } else {
            static_assert(std::is_arithmetic_v<T> && sizeof(T) <= sizeof(std::uint64_t),
                          "no comparable form for this type");
            std::uint64_t word = 0;
            std::memcpy(&word, &value, sizeof value);
            if (size_ == capacity_) [[unlikely]] {
                Grow();
            }
            data_[size_++] = word;
        }
    }
    void Grow() {
        words_.resize(2 * words_.size() + 64);
        data_ = words_.data();
        capacity_ = static_cast<std::uint32_t>(words_.size());
    }
    // Named fields ignore by the top-level field an entry belongs to, under its label, else its key.
    [[gnu::always_inline]] bool Kept(const Field& field) const {
        if (depth_ > 0) {
            return true;
        }
        const std::string_view name = !field.label.empty() ? field.label : field.key;
        if ((ignoredShapes_ >> Shape(name) & 1) == 0) {
            return true;  // no ignored name has its length and last character
        }
        return !Ignored(name);
    }
    static unsigned Shape(std::string_view name) {
        return name.empty()
                   ? 0
                   : static_cast<unsigned>(name.size() * 7 + static_cast<unsigned char>(name.back())) % 64;
    }
    bool Ignored(std::string_view name) const {
        for (const std::string_view ignored : ignored_) {
            if (ignored.size() == name.size() && std::memcmp(ignored.data(), name.data(), name.size()) == 0) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::uint64_t>& words_;  // sized ahead; the first size_ are written
    std::uint64_t* data_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_;
    std::span<const std::string_view> ignored_;
    std::uint64_t ignoredShapes_ = 0;  // bit n: some ignored name has Shape n
    int depth_ = 0;
};

// What LevelDifference compares of the block, as words: its own fields (`block` without its
// units), then each unit, each as the record it is compared as.
std::vector<std::uint64_t> Comparable(const LevelSaveBlock& block, std::span<const UnitSaveRecord> units,
                                      std::span<const std::string_view> ignored) {
    std::vector<std::uint64_t> words(1024);
    ComparableWriter io(words, ignored);
    SavedGame::Transfer(io, block);
    for (const UnitSaveRecord& unit : units) {
        SavedGame::Transfer(io, unit);
    }
    words.resize(io.Written());
    return words;
}

// Whether two cells have the same state, on everything StateOf reads (the raw positions, which is
// stricter): writing every cell's record would cost more than the rest of a checked battle. The
// grid is walked after every step of a battle, so the common case (no occupant, or the same
// ones) costs a few loads.
bool SameCell(const CellData& x, const CellData& y) {
    if (x.i != y.i || x.j != y.j || x.IsBusy() != y.IsBusy() || x.GetCoverType() != y.GetCoverType() ||
        x.CanJumpOver() != y.CanJumpOver() || x.IsAlwaysBusy() != y.IsAlwaysBusy()) {
        return false;
    }
    const std::vector<ServerUnit*>& a = x.GetOccupants();
    const std::vector<ServerUnit*>& b = y.GetOccupants();
    const std::size_t count = a.size();
    if (count != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (a[k]->id != b[k]->id) {
            return false;
        }
    }
    return true;
}

bool WalkedSameGrid(const CellMapData& a, const CellMapData& b);

// The last pair of grids found the same on this thread, with their change counts then. A map's id is
// never given again, so a pair read again unchanged is the same pair, still the same.
struct SameGrids {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint64_t changesA = 0;
    std::uint64_t changesB = 0;
};

bool SameGrid(const CellMapData& a, const CellMapData& b) {
    if (a.cellNumI != b.cellNumI || a.cellNumJ != b.cellNumJ || a.Slots().size() != b.Slots().size()) {
        return false;
    }
    thread_local SameGrids last;
    const SameGrids now{a.Id(), b.Id(), a.CellChanges(), b.CellChanges()};
    if (now.a == last.a && now.b == last.b && now.changesA == last.changesA &&
        now.changesB == last.changesB) {
        return true;
    }
    if (!WalkedSameGrid(a, b)) {
        return false;
    }
    last = now;
    return true;
}

bool WalkedSameGrid(const CellMapData& a, const CellMapData& b) {
    const CellData* const* x = a.Slots().data();
    const CellData* const* y = b.Slots().data();
    const std::size_t slots = a.Slots().size();
    for (std::size_t k = 0; k < slots; ++k) {
        const CellData* p = x[k];
        const CellData* q = y[k];
        if (p == nullptr || q == nullptr) {
            if (p != q) {
                return false;
            }
        } else if (!SameCell(*p, *q)) {
            return false;
        }
    }
    return true;
}

template <class R, class TransferFn>
void WriteBytes(BinaryWriter& writer, const R& record, TransferFn&& transfer) {
    RecordWriter io(writer, LevelData::SAVE_VERSION);
    transfer(io, record);
}

template <class R, class TransferFn>
std::vector<std::uint8_t> RecordBytes(const R& record, TransferFn&& transfer) {
    BinaryWriter writer;
    WriteBytes(writer, record, transfer);
    return writer.Bytes();
}

std::string UnitName(const UnitSaveRecord& unit) {
    return "unit " + std::to_string(unit.id) + " (team " + std::to_string(unit.team) + ", data " +
           std::to_string(unit.dataId) + ")";
}

const UnitSaveRecord* FindUnit(std::span<const UnitSaveRecord> units, std::int32_t id) {
    const auto it = std::ranges::find(units, id, &UnitSaveRecord::id);
    return it != units.end() ? &*it : nullptr;
}

std::optional<std::string> UnitsDifference(std::span<const UnitSaveRecord> authority,
                                           std::span<const UnitSaveRecord> replica,
                                           std::span<const std::string_view> ignored) {
    for (const UnitSaveRecord& unit : authority) {
        const UnitSaveRecord* other = FindUnit(replica, unit.id);
        if (other == nullptr) {
            return UnitName(unit) + ": only on the authority";
        }
        if (RecordBytes(unit, SAVED_TRANSFER) == RecordBytes(*other, SAVED_TRANSFER)) {
            continue;  // naming the fields is the slow part, and equal bytes have nothing to name
        }
        if (auto difference =
                FirstDifference(NamedFields(unit, LevelData::SAVE_VERSION, SAVED_TRANSFER),
                                NamedFields(*other, LevelData::SAVE_VERSION, SAVED_TRANSFER), ignored)) {
            return UnitName(unit) + ": " + *difference;
        }
    }
    for (const UnitSaveRecord& unit : replica) {
        if (FindUnit(authority, unit.id) == nullptr) {
            return UnitName(unit) + ": only on the replica";
        }
    }
    const auto order = [](std::span<const UnitSaveRecord> units) {
        std::string ids;
        for (const UnitSaveRecord& unit : units) {
            ids += (ids.empty() ? "" : " ") + std::to_string(unit.id);
        }
        return ids;
    };
    if (const std::string a = order(authority), r = order(replica); a != r) {
        return "unit order " + a + " != " + r;
    }
    return std::nullopt;
}

std::optional<std::string> GridDifference(const LevelData& authority, const LevelData& replica,
                                          std::span<const std::string_view> ignored) {
    const CellMapData& a = authority.map;
    const CellMapData& r = replica.map;
    if (a.cellNumI != r.cellNumI || a.cellNumJ != r.cellNumJ) {
        return "map " + std::to_string(a.cellNumI) + " x " + std::to_string(a.cellNumJ) +
               " != " + std::to_string(r.cellNumI) + " x " + std::to_string(r.cellNumJ);
    }
    for (int i = 0; i < a.cellNumI; ++i) {
        for (int j = 0; j < a.cellNumJ; ++j) {
            const CellData* x = authority.GetCell(i, j);
            const CellData* y = replica.GetCell(i, j);
            if (x == nullptr && y == nullptr) {
                continue;
            }
            const CellData& cell = x != nullptr ? *x : *y;
            if (x == nullptr || y == nullptr) {
                return "cell " + cell.ToString() + ": only on the " +
                       (x != nullptr ? "authority" : "replica");
            }
            const CellState stateX = StateOf(*x);
            const CellState stateY = StateOf(*y);
            if (RecordBytes(stateX, TRANSFER) == RecordBytes(stateY, TRANSFER)) {
                continue;
            }
            if (auto difference =
                    FirstDifference(NamedFields(stateX, LevelData::SAVE_VERSION, TRANSFER),
                                    NamedFields(stateY, LevelData::SAVE_VERSION, TRANSFER), ignored)) {
                return "cell " + cell.ToString() + ": " + *difference;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LevelDifference(const LevelData& authority, const LevelData& replica,
                                           std::span<const std::string_view> ignoredFields) {
    // The units are compared by id, apart from the block's own fields.
    LevelSaveBlock a = authority.SaveBlock();
    LevelSaveBlock r = replica.SaveBlock();
    const std::vector<UnitSaveRecord> unitsA = std::move(a.units);
    const std::vector<UnitSaveRecord> unitsR = std::move(r.units);
    a.units.clear();
    r.units.clear();
    if (unitsA.size() == unitsR.size() &&
        Comparable(a, unitsA, ignoredFields) == Comparable(r, unitsR, ignoredFields) &&
        SameGrid(authority.map, replica.map)) {
        return std::nullopt;
    }
    if (auto difference = UnitsDifference(unitsA, unitsR, ignoredFields)) {
        return difference;
    }
    if (auto difference =
            FirstDifference(NamedFields(a, LevelData::SAVE_VERSION, SAVED_TRANSFER),
                            NamedFields(r, LevelData::SAVE_VERSION, SAVED_TRANSFER), ignoredFields)) {
        return difference;
    }
    return GridDifference(authority, replica, ignoredFields);
}

}  // namespace BrasskeepServer
