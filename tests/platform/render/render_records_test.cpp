/*
 * Checks rendering data in two ways: by setting it directly, and by building it from JSON text.
 * Materials and light probes are plain values that need no engine, while renderers and particle
 * systems are components, so their tests take an engine from the shared fixture. The JSON tests
 * send one object through the scene format's parse and build steps, first with fields that must
 * arrive in the components and then with damaged fields that must give an exact error text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/light_probes.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_process_layer.h"
#include "platform/render/renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene_format.h"
#include "tests/support/error_of.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using BrasskeepTest::ErrorOf;
using Platform::Material;

// Gives each test its own engine over an empty temporary directory, so files and objects from one
// test can't reach the next.
class RenderRecords : public ::testing::Test {
  protected:
    RenderRecords() : engine(Config()) {}
    // Runs while the engine member is being constructed, so it may read only members declared
    // before the engine. The data directory is placed inside the temporary one, which keeps a test
    // run out of the user's own data.
    Platform::EngineConfig Config() {
        Platform::EngineConfig config;
        config.packagedDir = dir.Path();
        config.dataDir = dir.Path() / "data";
        return config;
    }
    // Parses the text and builds the object from it in one go. The path is only a label here, as
    // no such file is written: it goes to both steps because either can fail, and the error tests
    // expect it at the front of the message. The caller owns the returned object.
    std::unique_ptr<Platform::GameObject> Build(const std::string& object) {
        return Platform::SceneFormat::BuildObject(
            engine, Platform::SceneFormat::Parse(object, "Units/Knight.json"), "Units/Knight.json");
    }
    // Must stay above the engine: members are constructed in order of declaration, and Config()
    // reads this directory to construct the engine. Destruction runs in reverse, so the engine is
    // gone before the directory object is.
    BrasskeepTest::TempDir dir;
    Platform::Engine engine;
};

TEST(Material, PropertiesKeywordsAndQueue) {
    Material m;
    m.properties = {"_BaseColor"};
    EXPECT_TRUE(m.HasProperty("_BaseColor"));
    // _Color counts as present although the list names only _BaseColor, because it is backed by
    // the color field, as the SetColor check below shows.
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_FALSE(m.HasProperty("_CubeMask"));
    // Setting a value is enough to make the property known; it need not be listed in properties
    // first.
    m.SetVector("_CubeMask", {0.5f, 0, 0, 0});
    EXPECT_TRUE(m.HasProperty("_CubeMask"));
    m.SetColor("_Color", Platform::Color::red());
    EXPECT_EQ(m.color, Platform::Color::red());
    // Reading a name that was never set gives a neutral value instead of an error: a clear colour,
    // 0 for a float, and a scale of (1, 1) for a texture.
    EXPECT_EQ(m.GetColor("_Missing"), Platform::Color::clear());
    EXPECT_EQ(m.GetFloat("Alpha"), 0.0f);
    m.SetTextureScale("_MainTex", {2, 3});
    EXPECT_EQ(m.GetTextureScale("_MainTex"), Platform::Vector2(2, 3));
    EXPECT_EQ(m.GetTextureScale("_Mask"), Platform::Vector2(1, 1));

    // The first keyword comes twice to show that enabling is idempotent: the list keeps one entry
    // for it, in the order of first enabling. Disabling an absent keyword changes nothing.
    for (const char* k : {"BASE_COLOR_MUL_ON", "METAL_COLOR_MUL_OFF", "BASE_COLOR_MUL_ON"}) {
        m.EnableKeyword(k);
    }
    m.DisableKeyword("ABSENT");
    EXPECT_EQ(m.shaderKeywords, (std::vector<std::string>{"BASE_COLOR_MUL_ON", "METAL_COLOR_MUL_OFF"}));
    m.DisableKeyword("BASE_COLOR_MUL_ON");
    EXPECT_FALSE(m.IsKeywordEnabled("BASE_COLOR_MUL_ON"));

    // With renderQueue untouched the effective queue falls back to 2000; a value set on the
    // material, such as 3100, takes its place.
    EXPECT_EQ(m.EffectiveRenderQueue(), 2000);
    m.renderQueue = 3100;
    EXPECT_EQ(m.EffectiveRenderQueue(), 3100);
}

TEST_F(RenderRecords, InstancedMaterialsAreCopiedOncePerSlotAndLeaveTheSharedOnesAlone) {
    auto shared = std::make_shared<Material>();
    auto& renderer = engine.CreateObject("Body").AddComponent<Platform::MeshRenderer>();
    auto& other = engine.CreateObject("Other").AddComponent<Platform::MeshRenderer>();
    // One material sits in two slots with an empty slot between them, so the test can tell a copy
    // per slot from a copy per distinct material.
    renderer.sharedMaterials = {shared, nullptr, shared};
    other.SetSharedMaterial(shared);

    const std::vector<std::shared_ptr<Material>> first = renderer.materials();
    ASSERT_EQ(first.size(), 3u);
    // Asking for materials() replaces each filled slot with a private copy. Slots 0 and 2 started
    // from the same material yet get different copies, and the empty slot stays null, so slot
    // indices don't shift.
    EXPECT_NE(first[0], shared);
    EXPECT_EQ(first[1], nullptr);
    EXPECT_NE(first[2], first[0]);
    EXPECT_EQ(renderer.materials(), first);  // asked again: the same instances
    EXPECT_EQ(renderer.sharedMaterials, first);
    // Writing to the copy must not show through the shared material, which the other renderer
    // still uses.
    first[0]->color = Platform::Color::blue();
    EXPECT_EQ(shared->color, Platform::Color::white());
    EXPECT_EQ(other.sharedMaterial(), shared);

    renderer.SetSharedMaterial(shared);  // a shared material again: the next ask copies it anew
    EXPECT_FALSE(renderer.OwnsMaterial(0));
    EXPECT_NE(renderer.material(), shared);
    EXPECT_TRUE(renderer.OwnsMaterial(0));
}

// A copied renderer starts out pointing at the source's instance but without owning it. Its first
// call to material() must therefore make a fresh copy, or a colour change on one object would show
// on both.
TEST_F(RenderRecords, ACopiedRendererOwnsNoneOfItsSourcesInstances) {
    auto& body = engine.CreateObject("Body");
    auto& renderer = body.AddComponent<Platform::MeshRenderer>();
    renderer.SetSharedMaterial(std::make_shared<Material>());
    const std::shared_ptr<Material> own = renderer.material();
    Platform::GameObject& copy = engine.Instantiate(body);
    auto* copied = copy.GetComponent<Platform::MeshRenderer>();
    EXPECT_EQ(copied->sharedMaterial(), own);
    EXPECT_NE(copied->material(), own);
}

TEST_F(RenderRecords, ParticleSystemsPlayEmitStopAndDie) {
    auto& root = engine.CreateObject("Sparks");
    auto& sparks = root.AddComponent<Platform::ParticleSystem>();
    sparks.playOnAwake = false;
    sparks.loop = false;
    sparks.duration = 1.0f;
    sparks.startLifetime = 0.5f;
    sparks.emission.rateOverTime = 10.0f;
    auto& smoke = root.AddChild("Smoke").AddComponent<Platform::ParticleSystem>();
    // Both systems are stopped before the run, so that the Play calls below start from a known
    // state. Passing false addresses the parent system alone.
    smoke.Stop();
    sparks.Stop(false);

    struct Step {
        const char* what;
        float dt;
        int count;
        bool playing, emitting, alive;
    };
    sparks.Play(false);
    // At 10 particles a second the first 0.25 s yields 2.5, so 2 appear and the half is carried
    // over: after 0.5 s there are 5. The 0.5 s step emits 5 more while the first 5 reach their
    // lifetime of 0.5 s, which leaves 5. Those are aged from the end of the step that emitted
    // them, so they survive another 0.25 s and are gone at 0.55 s.
    const std::vector<Step> steps = {
        {"a quarter second in", 0.25f, 2, true, true, true},
        {"half way", 0.25f, 5, true, true, true},
        {"the duration reached", 0.5f, 5, true, false, true},
        {"the last particles ageing", 0.25f, 5, true, false, true},
        {"the last particles gone", 0.3f, 0, false, false, false},
    };
    // The steps build on one another: each row continues from the state the row before left, so
    // their order and time steps can't be changed separately.
    for (const Step& s : steps) {
        sparks.Simulate(s.dt);
        EXPECT_EQ(sparks.particleCount(), s.count) << s.what;
        EXPECT_EQ(sparks.isPlaying(), s.playing) << s.what;
        EXPECT_EQ(sparks.isEmitting(), s.emitting) << s.what;
        EXPECT_EQ(sparks.IsAlive(), s.alive) << s.what;
    }
    EXPECT_TRUE(sparks.isStopped());

    sparks.Play();  // with its children
    EXPECT_TRUE(smoke.isPlaying());
    // The new run begins with no fraction left from the one before: 0.3 s at 10 a second gives
    // exactly 3 particles.
    sparks.Simulate(0.3f);
    EXPECT_EQ(sparks.particleCount(), 3);
    sparks.Stop(true);
    EXPECT_TRUE(sparks.IsAlive(false));  // stopped emitting, particles still alive
    EXPECT_FALSE(sparks.isEmitting());
    // Once emission has stopped, the remaining particles are all that keeps the system alive, so
    // clearing them ends it at once.
    sparks.Clear();
    EXPECT_FALSE(sparks.IsAlive());
    sparks.maxParticles = 4;
    // A direct Emit works on a stopped system too, but maxParticles still caps it: 10 are asked
    // for and 4 exist.
    sparks.Emit(10);
    EXPECT_EQ(sparks.particleCount(), 4);
    sparks.Stop(false, Platform::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(sparks.particleCount(), 0);
}

TEST(LightProbes, CoefficientsTwentySevenAProbe) {
    Platform::LightProbes probes;
    probes.positions = {{0, 0, 0}, {1, 0, 0}};
    // Two probes at 27 numbers each, 3 colour channels by 9 basis functions. Each number equals
    // its own index, so a value read back tells which position it came from.
    std::vector<float> all(54);
    for (std::size_t k = 0; k < all.size(); ++k) {
        all[k] = static_cast<float>(k);
    }
    probes.SetBakedCoefficients(all);
    EXPECT_EQ(probes.bakedProbes[1].at(2, 8), 53.0f);  // blue of the last basis of the second probe
    // This value settles the layout. The channels of one basis lie side by side, so channel 1 of
    // basis 1 is at 1 * 3 + 1 = 4; with the channels stored one after another it would be 10. The
    // check above can't tell the two apart, since both put its value at 53.
    EXPECT_EQ(probes.bakedProbes[0].at(1, 1), 4.0f);
    EXPECT_EQ(probes.BakedCoefficients(), all);
    EXPECT_EQ(ErrorOf([&] { probes.SetBakedCoefficients(std::vector<float>(27)); }),
              "2 light probes take 54 coefficients, not 27");
}

TEST_F(RenderRecords, TheSceneFormatSetsRenderersMaterialsParticlesProbesAndCameras) {
    std::string probe = "[";
    // Produces the array [0,1,...,26], one whole probe, to be spliced into the JSON below.
    for (int k = 0; k < 27; ++k) {
        probe += (k > 0 ? "," : "") + std::to_string(k);
    }
    probe += "]";
    const auto knight = Build(R"({"name": "Knight", "components": [
        {"type": "SkinnedMeshRenderer", "shape": "Capsule", "sortingOrder": 2, "materials": [
          {"name": "Plate", "shader": "Unit/Metal", "color": [0.5, 0.5, 0.5], "renderQueue": 2450,
           "properties": ["_BaseColor", "_CubeMask"], "colors": {"_BaseColor": [1, 0, 0]},
           "floats": {"Alpha": 0.25}, "vectors": {"_CubeMask": [1, 2, 3, 4]}, "keywords": ["BASE_COLOR_MUL_ON"],
           "mainTexture": {"name": "plate", "size": [64, 32], "mipMapBias": -0.5, "scale": [2, 2]},
           "textures": {"_Mask": {"size": [8, 8]}}}, null]},
        {"type": "ParticleSystem", "duration": 2, "loop": false, "rateOverTime": 30, "emissionEnabled": false},
        {"type": "LightProbeGroup", "positions": [[1, 2, 3]], "probes": [)" +
                              probe + R"(]},
        {"type": "Camera", "backgroundColor": [0, 0, 0], "clearFlags": "SolidColor", "farClipPlane": 2},
        {"type": "PostProcessLayer", "enabled": false}]})");
    const auto* r = knight->GetComponent<Platform::SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shape, Platform::PrimitiveShape::Capsule);
    EXPECT_EQ(r->sortingOrder, 2);
    ASSERT_EQ(r->sharedMaterials.size(), 2u);
    // A null in the list keeps its slot, so the material count is 2 and later slots would keep
    // their index.
    EXPECT_EQ(r->sharedMaterials[1], nullptr);
    const Material& m = *r->sharedMaterials[0];
    EXPECT_EQ(m.name, "Plate");
    EXPECT_EQ(m.shader, "Unit/Metal");
    EXPECT_EQ(m.renderQueue, 2450);
    EXPECT_EQ(m.GetColor("_BaseColor"), Platform::Color::red());
    EXPECT_EQ(m.GetFloat("Alpha"), 0.25f);
    EXPECT_EQ(m.GetVector("_CubeMask"), (Platform::Vector4{1, 2, 3, 4}));
    EXPECT_TRUE(m.IsKeywordEnabled("BASE_COLOR_MUL_ON"));
    ASSERT_NE(m.mainTexture, nullptr);
    EXPECT_EQ(m.mainTexture->mipMapBias, -0.5f);
    EXPECT_EQ(m.mainTexture->width(), 64);
    // The scale is written inside mainTexture but belongs to the material, where it is read back
    // under _MainTex.
    EXPECT_EQ(m.GetTextureScale("_MainTex"), Platform::Vector2(2, 2));
    EXPECT_EQ(m.GetTexture("_Mask")->height(), 8);

    const auto* p = knight->GetComponent<Platform::ParticleSystem>();
    EXPECT_EQ(p->duration, 2.0f);
    EXPECT_FALSE(p->loop);
    EXPECT_EQ(p->emission.rateOverTime, 30.0f);
    EXPECT_FALSE(p->emission.enabled);
    const auto& probes = *knight->GetComponent<Platform::LightProbeGroup>()->probes;
    EXPECT_EQ(probes.positions, (std::vector<Platform::Vector3>{{1, 2, 3}}));
    // The last number of the probe: basis 8, channel 2, at 8 * 3 + 2 = 26.
    EXPECT_EQ(probes.bakedProbes.at(0).at(2, 8), 26.0f);
    const auto* camera = knight->GetComponent<Platform::Camera>();
    EXPECT_EQ(camera->clearFlags, Platform::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor, Platform::Color::black());
    EXPECT_EQ(camera->farClipPlane, 2.0f);
    EXPECT_FALSE(knight->GetComponent<Platform::PostProcessLayer>()->enabled());
}

TEST_F(RenderRecords, ADamagedRenderingFieldNamesTheFileTheObjectAndTheField) {
    struct Case {
        std::string component;
        std::string error;
    };
    const std::string where = "Units/Knight.json: Knight: ";
    // Each text is well-formed JSON with a single wrong field, so the error must come from reading
    // that field. For nested data the message lists the keys on the way down, such as materials,
    // then vectors, then _CubeMask.
    const std::vector<Case> cases = {
        {R"({"type": "MeshRenderer", "shape": "Cube"})",
         "MeshRenderer.shape: expected one of None, Box, Sphere, Capsule, Quad"},
        {R"({"type": "MeshRenderer", "materials": [{"colour": [1, 0, 0]}]})",
         "MeshRenderer.materials: colour: unknown material key"},
        {R"({"type": "MeshRenderer", "materials": [{"renderQueue": 9000}]})",
         "MeshRenderer.materials: renderQueue: expected -1 (the shader's) or 0..5000"},
        {R"({"type": "MeshRenderer", "materials": [{"mainTexture": {"size": [0, 4]}}]})",
         "MeshRenderer.materials: mainTexture: size: expected [width, height] of at least 1"},
        {R"({"type": "MeshRenderer", "materials": [{"vectors": {"_CubeMask": [1, 2]}}]})",
         "MeshRenderer.materials: vectors: _CubeMask: expected an array of 4 numbers"},
        {R"({"type": "Camera", "clearFlags": 2})",
         "Camera.clearFlags: expected one of Skybox, SolidColor, Depth, Nothing"},
        {R"({"type": "LightProbeGroup", "positions": [[0, 0, 0]], "probes": [[1, 2]]})",
         "LightProbeGroup.probes: expected an array of 27 numbers"},
        {R"({"type": "LightProbeGroup", "positions": [[0, 0, 0]], "probes": []})",
         "LightProbeGroup.probes: expected one probe per position"},
        {R"({"type": "ParticleSystem", "rateOverTime": "fast"})",
         "ParticleSystem.rateOverTime: expected a number"},
    };
    for (const Case& c : cases) {
        // The whole message is compared, not a part of it, so rewording an error in the scene
        // format means changing the text here as well.
        EXPECT_EQ(ErrorOf([&] { Build(R"({"name": "Knight", "components": [)" + c.component + "]}"); }),
                  where + c.error)
            << c.component;
    }
}

}  // namespace
