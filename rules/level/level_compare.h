#pragma once
// LevelDifference: whether two copies of one battle agree, and if not, the first thing they
// disagree on. Design note.
//
// Built on the saved game's level block (rules/level/level_save_block.h, without the quest state)
// and, for the cells, on the level file's cell record plus what only a live cell has (always busy,
// the occupants' ids from the bottom of the stack). A cheap pass comes first, as a check after
// every step of a battle needs: the block's fields less the ignored ones as words, and the cells
// side by side (skipped when neither map's CellChanges moved since the two grids last agreed);
// when those agree the levels are equal. Otherwise the fields are walked through the
// same descriptions (foundation/io/named_fields.h), so every field the block stores is compared and
// named without a list of its own. The first difference is looked for in this order, and named so:
//   - the units, matched by id in the authority's order: "unit 7 (team 1, data 3): health 12 != 9",
//     "unit 7 (team 1, data 3): only on the authority" (or "only on the replica");
//   - the order of the level's units: "unit order 1 2 3 != 1 3 2";
//   - the rest of the block: "next unit id 8 != 6", "grenade count 1 != 0";
//   - the grid: "map 12 x 12 != 10 x 10", then per cell in grid order
//     "cell (4 , 5): cover type Full != None", "cell (4 , 5): occupant[0] 7 != 9",
//     "cell (4 , 5): only on the authority".
// The values are the authority's first. `ignoredFields` leaves out top-level fields of the unit
// record, the block or the cell by their names as above ("next unit id", "deck", "occupant"):
// for a state the replica does not keep, such as the next unit id, which a replica that takes its
// spawned units' ids from the spawn reports never counts. Throws only what SaveBlock throws.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rules/level/level_data.h"

namespace BrasskeepServer {

std::optional<std::string> LevelDifference(const LevelData& authority, const LevelData& replica,
                                           std::span<const std::string_view> ignoredFields = {});

}  // namespace BrasskeepServer
