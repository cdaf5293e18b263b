#pragma once
// The fuzz targets: one entry point per reader of outside input. Design note.
//
// - An entry point takes any bytes and hands them to the reader's public load function. It lets
//   through only the exceptions the reader documents for a damaged input; anything else (another
//   exception, a broken invariant as FuzzFinding, a sanitizer report) is a finding.
// - The same entry points serve libFuzzer (fuzz_main.cpp, one executable per target, built by
//   scripts/fuzz.sh with clang) and the corpus replay test of the ordinary build, which runs every
//   file of fuzz/corpus/<target>/ through its target.
// - Process-wide state a reader needs (the packaged tables, a scratch persistent directory, an
//   engine) is set up once by the first input and left as the packaged content after each input,
//   so an input means the same whatever ran before it.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace BrasskeepFuzz {

using Input = std::span<const std::uint8_t>;

struct FuzzTarget {
    std::string_view name;
    void (*run)(Input input);
};

// A broken invariant after a reader accepted or refused its input.
class FuzzFinding : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

std::span<const FuzzTarget> FuzzTargets();
// Nullptr when no target has that name.
const FuzzTarget* FindFuzzTarget(std::string_view name);

// Runs `body`, letting through only exceptions of the listed types.
template <class... Accepted, class Body>
void AcceptOnly(Body&& body);

// The entry points.
void FuzzAndroidManifest(Input input);
void FuzzAccountFile(Input input);
void FuzzAnimatorController(Input input);
void FuzzBuffSavedForm(Input input);
void FuzzCountersFile(Input input);
void FuzzGameParameters(Input input);
void FuzzGameServer(Input input);
void FuzzLevelFile(Input input);
void FuzzLevelSave(Input input);
void FuzzLoaderArchives(Input input);
void FuzzLoginChannel(Input input);
void FuzzNetClient(Input input);
void FuzzNetFrames(Input input);
void FuzzNetHandshake(Input input);
void FuzzNetPeer(Input input);
void FuzzPngReader(Input input);
void FuzzProtocolMessages(Input input);
void FuzzQuestEvents(Input input);
void FuzzSavedGame(Input input);
void FuzzSceneFormat(Input input);
void FuzzSerializerFile(Input input);
void FuzzSerializerWire(Input input);
void FuzzSoundTable(Input input);
void FuzzTables(Input input);
void FuzzTranslationFile(Input input);
void FuzzUnitSaveRecord(Input input);
void FuzzWireBytes(Input input);
void FuzzXmlDocument(Input input);
void FuzzZipReader(Input input);

namespace fuzz_target_detail {
template <class Body>
void Run(Body& body) {
    body();
}
template <class First, class... Rest, class Body>
void Run(Body& body) {
    try {
        Run<Rest...>(body);
    } catch (const First&) {
    }
}
}  // namespace fuzz_target_detail

template <class... Accepted, class Body>
void AcceptOnly(Body&& body) {
    fuzz_target_detail::Run<Accepted...>(body);
}

}  // namespace BrasskeepFuzz
