/*
 * Checks how JSON files become game objects, both as templates that are copied and as scenes that
 * are loaded. The fixture writes files into a temporary packaged directory and registers a test
 * component whose fields the files can set. Good files must give components with their fields
 * filled before they wake and with references resolved by path. Bad files must throw an error that
 * names the file and, where it can, the object and field at fault.
 */
#include "platform/scene/scene_format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/animation/legacy_animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component_types.h"
#include "platform/scene/template_store.h"
#include "platform/spline/spline_interpolator.h"
#include "tests/support/scoped_data_dir.h"

namespace Platform {
namespace {

// A test component with one field for each kind of value read here: number, vector, text, list and
// object reference. It also records what it saw on waking, which shows whether fields are set
// before Awake.
class Spinner : public Component {
  public:
    float speed = 0.0f;
    Vector3 axis = Vector3::up();
    std::string label;
    std::vector<int> steps;
    ObjectRef<GameObject> target;
    // The value -1 stands for never woken. No test file uses it as a speed, so it can't be
    // mistaken for a loaded value.
    float speedSeenInAwake = -1.0f;
    void Awake() override { speedSeenInAwake = speed; }
};

// The reference points at Barrel/Tip, which the text defines only further down under children. It
// can therefore be resolved only once the children exist, not while the component's own fields are
// being read.
constexpr const char* kTurretTemplate = R"({
  "name": "Turret", "tag": "Enemy", "layer": "Units",
  "transform": {"position": [1, 0, 2], "rotation": [0, 90, 0]},
  "components": [
    {"type": "Spinner", "speed": 2.5, "axis": [0, 0, 1], "label": "top", "steps": [1, 2], "target": {"ref": "Barrel/Tip"}},
    {"type": "BoxCollider", "size": [1, 2, 1], "enabled": false}
  ],
  "children": [
    {"name": "Barrel", "children": [{"name": "Tip", "active": false}]}
  ]
})";

constexpr const char* kArenaScene = R"({
  "objects": [
    {"name": "Floor", "components": [{"type": "PlaneCollider", "size": [20, 20]}]},
    {"name": "Wheel", "components": [{"type": "Spinner", "speed": 4}]}
  ]
})";

// Supplies an engine that knows the Units layer and the Spinner type, and whose packaged directory
// already holds one template and one scene.
class SceneFiles : public ::testing::Test {
  protected:
    SceneFiles() : engine(Config()) {
        // The layer and the component type must be registered before a file that uses them is
        // loaded, because unknown layers and unknown types are errors.
        engine.layers().Define(9, "Units");
        engine.componentTypes().Register<Spinner>(
            "Spinner",
            {Field("speed", &Spinner::speed), Field("axis", &Spinner::axis), Field("label", &Spinner::label),
             Field("steps", &Spinner::steps), Field("target", &Spinner::target)});
    }
    // Besides filling in the configuration it writes the two files, so they are in place before
    // the engine is constructed.
    EngineConfig Config() {
        packaged.Put("Units/Turret.json", kTurretTemplate);
        packaged.Put("Scenes/Arena.json", kArenaScene);
        EngineConfig config;
        config.packagedDir = packaged.Path();
        config.dataDir = packaged.Path() / "data";
        return config;
    }
    // Declared above the engine because Config() writes into it while the engine is being
    // initialised.
    BrasskeepTest::TempDir packaged;
    Engine engine;
};

TEST_F(SceneFiles, TemplateInstantiatesWithItsComponentsAndFields) {
    const GameObject& turret = engine.templates().Load("Units/Turret");
    // A second load returns the same object, so a template is built once and shared by those who
    // ask for it.
    EXPECT_EQ(&engine.templates().Load("Units/Turret"), &turret);
    EXPECT_EQ(turret.GetComponent<Spinner>()->speedSeenInAwake, -1.0f);  // templates never wake

    // The copy, unlike its template, is a live object: its Awake runs, and it already sees the
    // speed of 2.5 from the file.
    GameObject& copy = engine.Instantiate(turret);
    EXPECT_EQ(copy.name(), "Turret(Clone)");
    EXPECT_EQ(copy.tag(), "Enemy");
    EXPECT_EQ(copy.layer(), 9);
    EXPECT_EQ(copy.transform().position(), Vector3(1, 0, 2));
    EXPECT_NEAR(copy.transform().eulerAngles().y, 90.0f, 1e-3f);
    Spinner* spinner = copy.GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FLOAT_EQ(spinner->speed, 2.5f);
    EXPECT_FLOAT_EQ(spinner->speedSeenInAwake, 2.5f);
    EXPECT_EQ(spinner->axis, Vector3(0, 0, 1));
    EXPECT_EQ(spinner->label, "top");
    EXPECT_EQ(spinner->steps, (std::vector<int>{1, 2}));
    ASSERT_NE(spinner->target.Get(), nullptr);
    // The reference leads to Tip even though that object is inactive, so resolving a path doesn't
    // depend on the active flag.
    EXPECT_EQ(spinner->target->name(), "Tip");
    EXPECT_FALSE(spinner->target->activeSelf());
    EXPECT_FALSE(copy.GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(copy.GetComponent<BoxCollider>()->size, Vector3(1, 2, 1));
}

TEST_F(SceneFiles, SceneFileLoadsAsABuildSceneAndWakesItsObjects) {
    // The first scene registered gets build index 0, and the loaded scene reports the same index.
    const int index = engine.scenes().RegisterSceneFile("Arena", "Scenes/Arena.json");
    EXPECT_EQ(index, 0);
    engine.scenes().LoadScene("Arena");
    Scene& arena = engine.scenes().GetActiveScene();
    EXPECT_EQ(arena.name(), "Arena");
    EXPECT_EQ(arena.buildIndex(), 0);
    ASSERT_EQ(arena.rootCount(), 2u);
    Spinner* wheel = engine.FindObjectOfType<Spinner>();
    ASSERT_NE(wheel, nullptr);
    // A value of 4 here, not 0 or -1, shows that the component did wake and that its field was
    // filled beforehand.
    EXPECT_FLOAT_EQ(wheel->speedSeenInAwake, 4.0f);
    EXPECT_EQ(engine.Find("Floor")->GetComponent<PlaneCollider>()->size, Vector2(20, 20));
}

// A run loads one scene file again and again: what it builds follows the file as it reads at each
// load, and a reference names the first child of its name, as Transform::Find does.
TEST_F(SceneFiles, ASceneFileLoadsAsItReadsNowAndAReferenceNamesTheFirstChildOfItsName) {
    // Builds a scene with two children named Slot, the first of them with two children named Pin.
    // The path Slot/Pin is thus ambiguous at both levels, and the tags tell the candidates apart.
    const auto rack = [](int speed) {
        return R"({"objects": [{"name": "Rack", "components": [{"type": "Spinner", "speed": )" +
               std::to_string(speed) + R"(, "target": {"ref": "Slot/Pin"}}], "children": [
                   {"name": "Slot", "tag": "First", "children": [{"name": "Pin"}, {"name": "Pin", "tag": "Other"}]},
                   {"name": "Slot", "tag": "Second", "children": [{"name": "Pin"}]}]}]})";
    };
    packaged.Put("Scenes/Rack.json", rack(3));
    engine.scenes().RegisterSceneFile("Rack", "Scenes/Rack.json");
    // The second 3 reloads an unchanged file and the 8 a changed one, so a result kept from an
    // earlier load would show up as a wrong speed. Each load replaces the scene before it, so the
    // search by type finds the new Spinner.
    for (const int speed : {3, 3, 8}) {
        packaged.Put("Scenes/Rack.json", rack(speed));
        engine.scenes().LoadScene("Rack");
        const Spinner* spinner = engine.FindObjectOfType<Spinner>();
        ASSERT_NE(spinner, nullptr);
        EXPECT_FLOAT_EQ(spinner->speed, static_cast<float>(speed));
        ASSERT_NE(spinner->target.Get(), nullptr);
        // Untagged rules out the second Pin of the first Slot, but the Pin of the second Slot is
        // untagged too. Only the parent's tag on the next line rules that one out.
        EXPECT_EQ(spinner->target->tag(), "Untagged");
        EXPECT_EQ(spinner->target->transform().parent()->gameObject().tag(), "First");
    }
}

TEST_F(SceneFiles, TheEnginesBodiesSoundsAnimationsAndSplinesAreSceneContent) {
    // The file gives only a length; the clip's name, hum, comes from the file name.
    packaged.Put("Sounds/hum.json", R"({"length": 2.5})");
    // The two audio sources show both ways to give a clip: a path to a clip file and an object
    // written in place. They also differ in playOnAwake, which the first switches off and the
    // second leaves at its default.
    packaged.Put("Props/Gong.json", R"({"name": "Gong", "components": [
        {"type": "Rigidbody", "mass": 3, "isKinematic": true, "useGravity": false},
        {"type": "SphereCollider", "radius": 0.3, "isTrigger": true},
        {"type": "AudioSource", "clip": "Sounds/hum", "pitch": 0.5, "loop": true, "playOnAwake": false},
        {"type": "AudioSource", "clip": {"name": "ring", "length": 1.0}},
        {"type": "AudioListener"},
        {"type": "Animation", "clips": [{"name": "Swing", "length": 0.75, "wrapMode": 2}], "unscaledTime": true},
        {"type": "SplineInterpolator"}]})");
    GameObject& gong = engine.Instantiate(engine.templates().Load("Props/Gong"));
    EXPECT_FLOAT_EQ(gong.GetComponent<Rigidbody>()->mass, 3.0f);
    EXPECT_TRUE(gong.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(gong.GetComponent<SphereCollider>()->isTrigger);
    const auto sources = gong.GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->clip->name, "hum");
    EXPECT_FLOAT_EQ(sources[0]->clip->length, 2.5f);
    EXPECT_FALSE(sources[0]->isPlaying());
    EXPECT_TRUE(sources[1]->isPlaying());  // played on waking
    ASSERT_EQ(gong.GetComponent<Animation>()->clips.size(), 1u);
    // Wrap modes are written as numbers in the file, and 2 is read as Loop.
    EXPECT_EQ(gong.GetComponent<Animation>()->clips[0].wrapMode, WrapMode::Loop);
    EXPECT_TRUE(gong.GetComponent<Animation>()->IsPlaying("Swing"));
    EXPECT_NE(gong.GetComponent<SplineInterpolator>(), nullptr);
    EXPECT_NE(gong.GetComponent<AudioListener>(), nullptr);

    struct Case {
        const char* component;
        const char* fragment;
    };
    const Case bad[] = {
        {R"({"type": "AudioSource", "clip": "Sounds/none"})",
         "AudioSource.clip: audio clip not found: Sounds/none"},
        {R"({"type": "AudioSource", "clip": {"name": "x", "length": -2}})", "AudioSource.clip"},
        {R"({"type": "Animation", "clips": [{"name": "x", "length": 0}]})", "Animation.clips"},
        {R"({"type": "Rigidbody", "mass": "heavy"})", "Rigidbody.mass: expected a number"},
    };
    int n = 0;
    for (const Case& c : bad) {
        // A path of its own for each case lets the check below prove that the message names the
        // right file, and keeps one case from meeting a template loaded by another.
        const std::string path = "Bad/Prop" + std::to_string(n++);
        packaged.Put(path + ".json", std::string(R"({"name": "P", "components": [)") + c.component + "]}");
        try {
            engine.templates().Load(path);
            // Reached only when the load doesn't throw, so a bad file that is accepted fails the
            // test by name instead of passing silently.
            ADD_FAILURE() << "accepted: " << c.component;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// 2,000 objects, each the only child of the one before.
std::string DeeplyNestedTemplate() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += R"({"name": "N", "children": [)";
    }
    // With the leaf there are 2,001 levels, and the 2,000 closing pairs match the openings. The
    // text is thus valid JSON, and only its depth can be the reason for refusing it.
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < 2000; ++i) {
        text += "]}";
    }
    return text;
}

TEST_F(SceneFiles, BadFilesFailNamingTheFileAndTheObject) {
    struct Case {
        std::string text;
        const char* fragment;
    };
    // The fragments pin down how objects are named: by their path from the root, as in A/B/C. A
    // child without a name can't be named itself, so the error gives its parent, A/B. The number
    // 9e999 is beyond the range of a double, so it fails in the JSON parser before a field is
    // read.
    const Case cases[] = {
        {R"({"name": "A", "components": [{"type": "Nope"}]})", "unknown component type \"Nope\""},
        {R"({"name": "A", "components": [{"type": "Spinner", "sped": 1}]})", "unknown field Spinner.sped"},
        {R"({"name": "A", "components": [{"type": "Spinner", "speed": "fast"}]})",
         "Spinner.speed: expected a number"},
        {R"({"name": "A", "layer": "Nowhere"})", "unknown layer"},
        {R"({"name": "A", "children": [{"name": "B", "transform": {"position": [1, 2]}}]})", "A/B: position"},
        {R"({"name": "A", "children": [{"name": "B", "children": [{"name": "C", "components": [{"type": "Nope"}]}]}]})",
         "A/B/C: unknown component type"},
        {R"({"name": "A", "children": [{"name": "B", "children": [{"tag": "x"}]}]})", "A/B: an object needs"},
        {R"({"name": "A", "components": [{"type": "Spinner", "target": {"ref": "Missing"}}]})",
         "missing object"},
        {R"({"tag": "x"})", "needs a \"name\""},
        {R"({"name": "A",)", "not valid JSON"},
        {R"({"name": "A", "components": [{"type": "Spinner", "speed": 9e999}]})",
         "not valid JSON: [json.exception.out_of_range.406] number overflow parsing '9e999'"},
        {DeeplyNestedTemplate(), "nested deeper than 100 levels"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "Bad/Case" + std::to_string(n++);
        packaged.Put(path + ".json", c.text);
        try {
            engine.templates().Load(path);
            // The text is cut to 80 characters because the deeply nested case runs to tens of
            // thousands.
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // Load throws for a name that begins by climbing out of the packaged directory, whereas
    // TryLoad answers a missing template with null.
    EXPECT_THROW(engine.templates().Load("../outside"), std::invalid_argument);
    EXPECT_EQ(engine.templates().TryLoad("Units/Missing"), nullptr);
}

}  // namespace
}  // namespace Platform
