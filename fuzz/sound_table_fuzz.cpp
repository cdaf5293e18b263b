// The sound table reader on any text: it refuses with its own error or gives ids that are plain
// element names, each with a path and a length of zero or more seconds.

#include <cmath>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "presentation/sound/sound_table.h"

namespace BrasskeepFuzz {

void FuzzSoundTable(Input input) {
    AcceptOnly<BrasskeepClient::SoundTableError>([&] {
        const BrasskeepClient::SoundTable table = BrasskeepClient::SoundTable::Parse(
            std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
        for (const auto& [id, entry] : table.entries()) {
            if (id.empty() || entry.path.empty() || !std::isfinite(entry.length) || entry.length < 0.0f) {
                throw FuzzFinding("An accepted table holds an entry it should have refused");
            }
            if (table.Find(id) != &entry) {
                throw FuzzFinding("An id of the table is not found by its own name");
            }
        }
    });
}

}  // namespace BrasskeepFuzz
