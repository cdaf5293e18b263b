/*
 * Maps each target's name to its entry point in one constant table, which can be listed whole or
 * searched by name. A new entry point becomes reachable by name only once it has a row here.
 */
#include "fuzz/fuzz_target.h"

#include <algorithm>

namespace BrasskeepFuzz {

std::span<const FuzzTarget> FuzzTargets() {
    // The names are the corpus folders fuzz/corpus/<name>/ and the executables fuzz_<name>.
    static constexpr FuzzTarget targets[] = {
        {"account", FuzzAccountFile},
        {"android_manifest", FuzzAndroidManifest},
        {"animator", FuzzAnimatorController},
        {"buff", FuzzBuffSavedForm},
        {"counters", FuzzCountersFile},
        {"game_parameters", FuzzGameParameters},
        {"game_server", FuzzGameServer},
        {"level", FuzzLevelFile},
        {"level_save", FuzzLevelSave},
        {"loader", FuzzLoaderArchives},
        {"login_channel", FuzzLoginChannel},
        {"net_client", FuzzNetClient},
        {"net_frames", FuzzNetFrames},
        {"net_handshake", FuzzNetHandshake},
        {"net_peer", FuzzNetPeer},
        {"png", FuzzPngReader},
        {"protocol", FuzzProtocolMessages},
        {"quest_events", FuzzQuestEvents},
        {"saved_game", FuzzSavedGame},
        {"scene", FuzzSceneFormat},
        {"serializer_file", FuzzSerializerFile},
        {"serializer_wire", FuzzSerializerWire},
        {"sound_table", FuzzSoundTable},
        {"tables", FuzzTables},
        {"translation", FuzzTranslationFile},
        {"unit_save", FuzzUnitSaveRecord},
        {"wire_bytes", FuzzWireBytes},
        {"xml", FuzzXmlDocument},
        {"zip", FuzzZipReader},
    };
    // The table has static storage, so the span and any pointer into it stay valid for the whole
    // run.
    return targets;
}

// A linear search with an exact, case-sensitive match; the first row wins if a name is repeated.
// For example, "zip" finds FuzzZipReader's row, while "Zip" gives nullptr.
const FuzzTarget* FindFuzzTarget(std::string_view name) {
    const std::span<const FuzzTarget> targets = FuzzTargets();
    const auto it = std::find_if(targets.begin(), targets.end(),
                                 [name](const FuzzTarget& target) { return target.name == name; });
    // The address is that of the table's own element, not of the local span, so it may be kept
    // after the return.
    return it == targets.end() ? nullptr : &*it;
}

}  // namespace BrasskeepFuzz
