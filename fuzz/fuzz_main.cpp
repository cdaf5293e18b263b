// libFuzzer's entry for the target named by BK_FUZZ_TARGET (one executable per target).

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

namespace {

const BrasskeepFuzz::FuzzTarget& Target() {
    static const BrasskeepFuzz::FuzzTarget* target = BrasskeepFuzz::FindFuzzTarget(BK_FUZZ_TARGET);
    if (target == nullptr) {
        std::fprintf(stderr, "No fuzz target named %s\n", BK_FUZZ_TARGET);
        std::abort();
    }
    return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Target().run(BrasskeepFuzz::Input(data, size));
    return 0;
}
