// An Android manifest through the build tool's reader and fixer; a damaged document fails with
// std::runtime_error, and a fixed one reads again to the same application id.

#include "app/shell/project_settings.h"
#include "fuzz/fuzz_target.h"

namespace BrasskeepFuzz {

void FuzzAndroidManifest(Input input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    AcceptOnly<std::runtime_error>([&] {
        std::string fixed;
        const std::string appId = BrasskeepApp::ProjectAndroidManifest::FixManifestText(text, "fuzz", fixed);
        if (!fixed.empty()) {
            std::string again;
            if (BrasskeepApp::ProjectAndroidManifest::FixManifestText(fixed, "fuzz", again) != appId) {
                throw FuzzFinding("the fixed manifest reads to another application id");
            }
        }
    });
}

}  // namespace BrasskeepFuzz
