// The mission screen as a scene file: loaded through the scene format, laid out by its anchors and
// grid at two screen sizes, photographed, and its buttons bound to operations by name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/input/touch_frames.h"
#include "platform/render/png.h"
#include "platform/scene/component_types.h"
#include "platform/scene/scene_format.h"
#include "platform/ui/ui_painter.h"
#include "tests/support/scoped_data_dir.h"
#include "ui/widgets/widget_types.h"

namespace BrasskeepClient {
namespace {

using Platform::Rgba;

// The screen's operations, as the screen's code would answer them.
class Operations : public Platform::Component {
  public:
    Operations() {
        // The buttons in the scene file know their operations by these strings, so a name changed
        // here must be changed there as well.
        AnswerMessage("OnPlay", &Operations::OnPlay);
        AnswerMessage("OnBack", &Operations::OnBack);
    }
    void OnPlay() { calls += "play "; }
    void OnBack() { calls += "back "; }
    // Each call appends a word and a space, so one string shows which operations ran, how often
    // and in what order.
    std::string calls;
};

// A pixel of the photo and the colour expected there. y counts downward from the top edge, unlike
// the touch positions used further down.
struct Probe {
    int x, y;
    const char* what;
    Platform::Color colour;
};

// These repeat the colours of the scene file and are compared exactly, so a colour changed there
// must be changed here.
constexpr Platform::Color kBackground{0.12f, 0.1f, 0.08f, 1};
// Seen where the background does not reach, as at 97, 40 on the wide screen.
constexpr Platform::Color kOutside{0, 0, 0, 1};
constexpr Platform::Color kBack{0.8f, 0.1f, 0.1f, 1};
constexpr Platform::Color kPlay{0.1f, 0.6f, 0.2f, 1};
constexpr Platform::Color kTitle{0.2f, 0.3f, 0.6f, 1};
constexpr Platform::Color kSlot{0.3f, 0.5f, 0.3f, 1};
constexpr Platform::Color kLastSlot{0.5f, 0.3f, 0.3f, 1};

// Each test calls Load before anything else, because the engine and the operations do not exist
// until then.
class MissionScreen : public ::testing::Test {
  protected:
    void Load(int width, int height) {
        engine = std::make_unique<Platform::Engine>();
        // The size is set before the scene is loaded, so that the first layout already uses it.
        engine->screen() = {width, height, 160.0f};
        // The scene file names widget components, and the loader can build only types that are
        // registered, so this comes before LoadScene.
        RegisterWidgetTypes(engine->componentTypes());
        engine->scenes().RegisterSceneFile("MissionSelect", "Screens/MissionSelect.json");
        engine->scenes().LoadScene("MissionSelect");
        // The root object comes from the file, so it can be found only after loading. The engine
        // owns the component, and the pointer ends with that engine.
        operations = &engine->Find("UI Root")->AddComponent<Operations>();
        engine->Step(0.02f);  // anchors place themselves, the grid lays out
    }
    void ExpectPicture(const std::vector<Probe>& probes, const std::string& file) {
        const Platform::Image photo = Platform::Ui::Photograph(*engine);
        const auto path = dir.Path() / file;
        Platform::WritePng(photo, path);
        // Reading the file back must give the same pixels, which checks the PNG writer and reader
        // along with the layout.
        EXPECT_EQ(Platform::ReadPng(path), photo);
        // Kept for a look when asked for.
        if (const char* keep = std::getenv("BRASSKEEP_PHOTO_DIR")) {
            // The copy goes to a folder of the caller's choice, because dir is temporary.
            Platform::WritePng(photo, std::filesystem::path(keep) / file);
        }
        for (const Probe& p : probes) {
            // The comparison has no tolerance, so each probe must lie well inside one colour and
            // not on an edge.
            EXPECT_EQ(photo.GetPixel(p.x, p.y), Rgba::FromColor(p.colour))
                << p.what << " at " << p.x << ", " << p.y;
        }
    }
    std::unique_ptr<Platform::Engine> engine;
    Operations* operations = nullptr;
    BrasskeepTest::TempDir dir;
};

TEST_F(MissionScreen, At1280x720TheAnchorsPutTheWidgetsAtTheirSidesAndCorners) {
    // Probes sit in pairs 3 pixels to either side of an edge: the back button starts at 60 - 40 =
    // 20, so 23 shows the button and 17 the background. The slot columns are centred at 480, 640
    // and 800 and the rows at 300 and 420, so a sixth slot would cover 800, 420.
    Load(1280, 720);
    // Back button: 80 x 50 around (60, 40); play: 200 x 80 around (1160, 660); title bar: 480 x 64
    // around (640, 48); five slots of 140 x 100 in cells of 160 x 120 around the centre.
    ExpectPicture({{23, 40, "back button's left edge", kBack},
                   {17, 40, "left of the back button", kBackground},
                   {97, 18, "back button's top right", kBack},
                   {60, 68, "below the back button", kBackground},
                   {1063, 660, "play button's left edge", kPlay},
                   {1257, 697, "play button's bottom right", kPlay},
                   {1057, 660, "left of the play button", kBackground},
                   {403, 20, "title bar's left end", kTitle},
                   {397, 20, "left of the title bar", kBackground},
                   {415, 300, "first slot", kSlot},
                   {560, 300, "between the first two slots", kBackground},
                   {865, 300, "third slot", kSlot},
                   {640, 455, "fifth slot", kLastSlot},
                   {800, 420, "no sixth slot", kBackground}},
                  "mission_select_1280x720.png");
}

TEST_F(MissionScreen, At2400x1080TheWideScreenMovesTheSideAnchorsInwardAndTheRootScalesUp) {
    // The title bar is 480 x 1.5 = 720 wide around 1200, so its left end is at 840, between the
    // probes at 843 and 837. Cells grow to 240 x 180, which puts the columns at 960, 1200 and 1440
    // and the rows at 450 and 630.
    Load(2400, 1080);
    // Scale 1.5; the left and right anchors 100 pixels inward: the back button 120 x 75 around
    // (160, 40), the play button 300 x 120 around (2180, 1020); the title bar stays centred.
    ExpectPicture({{103, 40, "back button's left edge", kBack},
                   {97, 40, "left of the back button", kOutside},
                   {217, 40, "back button's right edge", kBack},
                   {2033, 1000, "play button's left edge", kPlay},
                   {2027, 1000, "left of the play button", kBackground},
                   {2327, 1077, "play button's bottom right", kPlay},
                   {843, 5, "title bar's left end", kTitle},
                   {837, 5, "left of the title bar", kBackground},
                   {860, 450, "first slot", kSlot},
                   {1080, 450, "between the first two slots", kBackground},
                   {1540, 450, "third slot", kSlot},
                   {1200, 700, "fifth slot", kLastSlot},
                   {1440, 630, "no sixth slot", kBackground}},
                  "mission_select_2400x1080.png");
}

TEST_F(MissionScreen, ButtonsCallTheOperationsTheirFileNames) {
    Load(1280, 720);
    // Touch positions count y from the bottom: the play button at 660 in the photo is touched at
    // 720 - 660 = 60, and the back button at 40 is touched at 680.
    Platform::TouchFrames::Queue(engine->input(), Platform::TouchFrames::Tap({1160, 60}));
    Platform::TouchFrames::Queue(engine->input(), Platform::TouchFrames::Tap({60, 680}));
    Platform::TouchFrames::Queue(engine->input(),
                                 Platform::TouchFrames::Tap({640, 360}));  // a slot: no button
    engine->StepFrames(6, 0.02f);
    // The third tap adds no word, and the order of the words is the order in which the taps were
    // queued.
    EXPECT_EQ(operations->calls, "play back ");
}

// Reads the scene file from the source tree. If it cannot be opened the result is an empty string,
// and the search in the test below then fails.
std::string ScreenText() {
    std::ifstream in(std::string(BRASSKEEP_SOURCE_DIR) + "/data/screens/MissionSelect.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MissionScreenFile, ADamagedFileNamesTheWidgetAndTheField) {
    // One damage to the file: the first occurrence of from is replaced by to, and message must
    // appear in the error that follows.
    struct Case {
        const char* what;
        std::string from, to;
        const char* message;
    };
    // Each from must match the file to the letter, with spaces and line breaks, so laying the JSON
    // out afresh breaks these cases. It must also occur first at the widget that the message
    // names, since later occurrences are not touched.
    const Case cases[] = {
        {"a width that is no number", "\"width\": 480", "\"width\": \"wide\"",
         "MissionSelect: UI Root/TitleBar: UITiledSlicedSprite.width: expected an integer"},
        {"an unknown field",
         "\"fontSize\": 32, \"overflow\": 2,\n                                               \"depth\": 1, "
         "\"color\"",
         "\"fontSise\": 32, \"overflow\": 2,\n                                               \"depth\": 1, "
         "\"color\"",
         "MissionSelect: UI Root/TitleBar/Title: unknown field Label.fontSise"},
        {"an atlas that is none", "\"spriteName\": \"plain\", \"width\": 80",
         "\"spriteName\": \"plain\", \"width\": 80, \"atlas\": {\"ref\": \"Cash\"}",
         "MissionSelect: UI Root/BackButton: Sprite.atlas: \"Cash\" has no Atlas"},
        {"a sprite rect of three numbers", "[0, 0, 12, 12]", "[0, 0, 12]",
         "MissionSelect: UI Root/Atlas: Atlas.sprites: sprite \"frame\": rect must be [x, y, width, height]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = ScreenText();
        const std::size_t at = text.find(c.from);
        // Without this check a from that is no longer in the file would go into replace as an
        // invalid position. A failure here ends the whole test, not just this case.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        // A new engine for each case, because a build that throws may leave part of a scene
        // behind.
        Platform::Engine engine;
        RegisterWidgetTypes(engine.componentTypes());
        try {
            Platform::SceneFormat::BuildScene(engine, engine.scenes().GetActiveScene(),
                                              Platform::SceneFormat::Parse(text, "MissionSelect"),
                                              "MissionSelect");
            // Reached only when the damaged text was built without an exception.
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            // The message is searched for as a part of the text, so the error may say more around
            // it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace BrasskeepClient
