#include "rules/level/level_compare.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/io/binary_writer.h"
#include "foundation/io/named_fields.h"
#include "foundation/io/record_io.h"
#include "rules/cells/cell_data.h"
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
    state.alwaysBusy = cell.alwaysBusy;
    for (const ServerUnit* occupant : cell.GetOccupants()) {
        state.occupants.push_back(occupant->id);
    }
    return state;
}

constexpr auto TRANSFER = [](auto& io, const auto& record) { Transfer(io, record); };
constexpr auto SAVED_TRANSFER = [](auto& io, const auto& record) { SavedGame::Transfer(io, record); };

template <class R, class TransferFn>
void WriteBytes(BinaryWriter& writer, const R& record, TransferFn&& transfer) {
    RecordWriter io(writer, LevelData::SAVE_VERSION);
    transfer(io, record);
}

// The grid as bytes: its size, then each position's presence and cell state.
std::vector<std::uint8_t> GridBytes(const LevelData& level) {
    BinaryWriter writer;
    writer.WriteInt32(level.map.cellNumI);
    writer.WriteInt32(level.map.cellNumJ);
    for (int i = 0; i < level.map.cellNumI; ++i) {
        for (int j = 0; j < level.map.cellNumJ; ++j) {
            const CellData* cell = level.GetCell(i, j);
            writer.WriteBoolean(cell != nullptr);
            if (cell != nullptr) {
                WriteBytes(writer, StateOf(*cell), TRANSFER);
            }
        }
    }
    return writer.Bytes();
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

const UnitSaveRecord* FindUnit(const LevelSaveBlock& block, std::int32_t id) {
    const auto it = std::ranges::find(block.units, id, &UnitSaveRecord::id);
    return it != block.units.end() ? &*it : nullptr;
}

std::optional<std::string> UnitsDifference(const LevelSaveBlock& authority, const LevelSaveBlock& replica,
                                           std::span<const std::string_view> ignored) {
    for (const UnitSaveRecord& unit : authority.units) {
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
    for (const UnitSaveRecord& unit : replica.units) {
        if (FindUnit(authority, unit.id) == nullptr) {
            return UnitName(unit) + ": only on the replica";
        }
    }
    const auto order = [](const LevelSaveBlock& block) {
        std::string ids;
        for (const UnitSaveRecord& unit : block.units) {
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
    const LevelSaveBlock a = authority.SaveBlock();
    const LevelSaveBlock r = replica.SaveBlock();
    if (RecordBytes(a, SAVED_TRANSFER) == RecordBytes(r, SAVED_TRANSFER) &&
        GridBytes(authority) == GridBytes(replica)) {
        return std::nullopt;
    }
    if (auto difference = UnitsDifference(a, r, ignoredFields)) {
        return difference;
    }
    // The units are compared above, by id; here only the block's own fields.
    LevelSaveBlock ownA = a;
    LevelSaveBlock ownR = r;
    ownA.units.clear();
    ownR.units.clear();
    if (auto difference =
            FirstDifference(NamedFields(ownA, LevelData::SAVE_VERSION, SAVED_TRANSFER),
                            NamedFields(ownR, LevelData::SAVE_VERSION, SAVED_TRANSFER), ignoredFields)) {
        return difference;
    }
    return GridDifference(authority, replica, ignoredFields);
}

}  // namespace BrasskeepServer
