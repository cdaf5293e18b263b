// A buff's saved form through Buff::Load, for no owner and for a unit of the packaged scene (the
// first byte picks which). What the reader accepted must save and load back as the same bytes; a
// refused form leaves the buff as it was.

#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/core/format_exception.h"
#include "foundation/gamedata/framework/abstract_db.h"
#include "foundation/io/binary_reader.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "rules/buffs/buff.h"
#include "rules/level/level_data.h"

namespace BrasskeepFuzz {

using namespace BrasskeepServer;

void FuzzBuffSavedForm(Input input) {
    if (input.empty()) {
        return;
    }
    // The level is only looked at: a buff keeps its owner, never changes it on load.
    static const std::unique_ptr<LevelData> level = PackagedLevel(false);
    ServerUnit* owner = input[0] % 2 == 0 || level->GetUnits().empty() ? nullptr : level->GetUnits().front();
    Buff buff;
    const std::vector<std::uint8_t> fresh = SavedBytes(buff);
    bool accepted = false;
    AcceptOnly<EndOfStreamException, FormatException, GameData::RecordNotFoundException,
               std::invalid_argument>([&] {
        BinaryReader reader(input.subspan(1));
        buff.Load(reader, owner);
        accepted = true;
    });
    if (!accepted) {
        if (SavedBytes(buff) != fresh) {
            throw FuzzFinding("A refused buff form changed the buff");
        }
        return;
    }
    const std::vector<std::uint8_t> saved = SavedBytes(buff);
    Buff again;
    BinaryReader reader(saved);
    again.Load(reader, owner);
    if (!reader.AtEnd() || SavedBytes(again) != saved) {
        throw FuzzFinding("A saved buff form reads back differently");
    }
}

}  // namespace BrasskeepFuzz
