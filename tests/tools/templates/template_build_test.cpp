/*
 * Checks object templates at both ends: those the build packaged must load into an engine, and
 * damaged ones must be refused by BuildTemplate with a message that names the file and the place
 * in it. RegisterTemplateTypes has to run on an engine before it loads or builds a template, since
 * component types are looked up by name. The tests keep their data in temporary folders, and the
 * one that builds templates also packages into such a folder.
 */
#include "tools/templates/template_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/data_paths.h"
#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/template_store.h"
#include "tests/support/error_of.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepTools {
namespace {

using BrasskeepTest::ErrorOf;

// Takes both folders as arguments because the tests differ in where the packaged content comes
// from.
Platform::EngineConfig ConfigFor(const std::filesystem::path& packaged, const std::filesystem::path& data) {
    Platform::EngineConfig config;
    config.packagedDir = packaged;
    config.dataDir = data;
    return config;
}

// Every template file of data/templates is in the packaged folder the build made, and the template
// store builds it with the game's types.
TEST(Templates, ThePackagedFolderHoldsEveryTemplateOfTheContent) {
    const BrasskeepTest::TempDir data;
    Platform::Engine engine(ConfigFor(Platform::DefaultPackagedDirectory(), data.Path()));
    RegisterTemplateTypes(engine);
    const std::filesystem::path root = std::filesystem::path(BRASSKEEP_SOURCE_DIR) / "data/templates";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        // Turns a file path into the store's name: data/templates/Units/BrassWarden.json becomes
        // Units/BrassWarden. generic_string below keeps forward slashes on every platform.
        std::filesystem::path name = entry.path().lexically_relative(root);
        name.replace_extension();
        EXPECT_NO_THROW(engine.templates().Load(name.generic_string())) << name;
        ++count;
    }
    // Guards against a loop that found few files or none and so passed without testing much.
    EXPECT_GE(count, 5);

    // Loading without an exception does not show that fields arrived, so two templates are
    // examined for nested children, shape, material and particle settings.
    const Platform::GameObject& warden = engine.templates().Load("Units/BrassWarden");
    const auto* body =
        warden.transform().Find("Mesh/Body")->gameObject().GetComponent<Platform::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->shape, Platform::PrimitiveShape::Capsule);
    EXPECT_EQ(body->sharedMaterial()->name, "WardenPlate");
    EXPECT_TRUE(body->sharedMaterial()->HasProperty("_CubeMask"));
    EXPECT_TRUE(body->sharedMaterial()->IsKeywordEnabled("METAL_COLOR_MUL_ON"));
    const auto* muzzle = engine.templates()
                             .Load("Weapons/RivetCarbine")
                             .transform()
                             .Find("Muzzle")
                             ->gameObject()
                             .GetComponent<Platform::ParticleSystem>();
    ASSERT_NE(muzzle, nullptr);
    EXPECT_FALSE(muzzle->loop);
}

// The photo rig's black camera sees the carbine's stock end-on in its wood colour.
TEST(Templates, ThePhotoRigPhotographsAWeaponTemplate) {
    const BrasskeepTest::TempDir data;
    Platform::Engine engine(ConfigFor(Platform::DefaultPackagedDirectory(), data.Path()));
    RegisterTemplateTypes(engine);
    Platform::GameObject& rig = engine.Instantiate(engine.templates().Load("Screens/WeaponPhoto"));
    // The carbine is created as a child of the rig's display point, so the rig has to exist first.
    engine.Instantiate(engine.templates().Load("Weapons/RivetCarbine"), rig.transform().Find("DisplayPoint"));
    const auto* camera = rig.transform().Find("BlackCamera")->gameObject().GetComponent<Platform::Camera>();
    Platform::Image photo(32, 32);
    camera->Render(photo);
    // Pixel (16, 16) is at the middle of the 32 by 32 image, where the weapon should be. The
    // comparison is exact, so shading or blending that changes the wood colour fails it.
    EXPECT_EQ(photo.GetPixel(16, 16), Platform::Rgba::FromColor({0.4f, 0.25f, 0.12f, 1.0f}));
    // Near the corner no weapon is expected, just the opaque black background.
    EXPECT_EQ(photo.GetPixel(2, 2), (Platform::Rgba{0, 0, 0, 255}));
}

TEST(Templates, ADamagedTemplateNamesTheFileAndTheFieldAndIsNotPackaged) {
    const BrasskeepTest::TempDir source;
    const BrasskeepTest::TempDir packaged;
    const BrasskeepTest::TempDir data;
    // The engine's packaged folder is the one BuildTemplate writes to, which lets the last step
    // load what was just built.
    Platform::Engine engine(ConfigFor(packaged.Path(), data.Path()));
    RegisterTemplateTypes(engine);
    struct Case {
        std::string text;
        std::string error;  // after "<file>: "
    };
    // The object path leads the message, so a fault in a child reads W/Body. Types are strict: 1
    // does not pass for true, and a colour needs 3 or 4 numbers, not a name.
    const std::vector<Case> cases = {
        {R"({"name": "W", "components": [{"type": "MeshRenderer", "colour": [1, 0, 0]}]})",
         "W: unknown field MeshRenderer.colour"},
        {R"({"name": "W", "children": [{"name": "Body", "components": [
             {"type": "SkinnedMeshRenderer", "materials": [{"color": "brass"}]}]}]})",
         "W/Body: SkinnedMeshRenderer.materials: color: expected an array of 3 to 4 numbers"},
        {R"({"name": "W", "components": [{"type": "ParticleSystem", "loop": 1}]})",
         "W: ParticleSystem.loop: expected true or false"},
        {R"({"name": "W", "components": [{"type": "Unit", "team": "red"}]})",
         "W: Unit.team: expected an integer"},
        {R"({"name": "W", "layer": "Nowhere"})", "W: unknown layer \"Nowhere\""},
        {R"({"name": "W", "components": [{"type": "Cannon"}]})", "W: unknown component type \"Cannon\""},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the packaged path checked below is the same one
        // throughout.
        source.Put("Units/Broken.json", c.text);
        const std::filesystem::path file = source.Path() / "Units/Broken.json";
        EXPECT_EQ(ErrorOf([&] { BuildTemplate(engine, source.Path(), file, packaged.Path()); }),
                  file.string() + ": " + c.error);
        // A refused template must leave nothing in the packaged folder, or the game could load a
        // half-checked file.
        EXPECT_FALSE(std::filesystem::exists(packaged.Path() / "Units/Broken.json")) << c.error;
    }
    source.Put("Units/Cut.json", std::string_view(R"({"name": "W", "components": [)"));
    // Compares the beginning alone, because the JSON parser's own description may follow.
    EXPECT_EQ(ErrorOf([&] {
                  BuildTemplate(engine, source.Path(), source.Path() / "Units/Cut.json", packaged.Path());
              }).rfind((source.Path() / "Units/Cut.json").string() + ": not valid JSON", 0),
              0u);
    // The name ends in .json but the path lies under the packaged folder, so it is the location
    // that is refused. The file does not exist either, yet the message is about where it lies.
    EXPECT_EQ(
        ErrorOf([&] { BuildTemplate(engine, source.Path(), packaged.Path() / "x.json", packaged.Path()); }),
        (packaged.Path() / "x.json").string() + ": a template is a .json file under " +
            source.Path().string());

    source.Put("Units/Good.json", std::string_view(R"({"name": "Good", "layer": "Units"})"));
    BuildTemplate(engine, source.Path(), source.Path() / "Units/Good.json", packaged.Path());
    // The layer is written by name and held as a number, so the loaded object must carry the
    // number this engine gives to "Units".
    EXPECT_EQ(engine.templates().Load("Units/Good").layer(), engine.layers().NameToLayer("Units"));
}

}  // namespace
}  // namespace BrasskeepTools
