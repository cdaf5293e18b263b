/*
 * Checks when scene loads and unloads take effect and which objects survive them. Three scenes are
 * registered as functions that each create one root object, so finding that object by name tells
 * whether its scene is loaded. Outside a frame a plain load happens at once; asynchronous
 * requests, and loads asked for during an update, are carried out by the engine's step.
 */
#include "platform/scene/scene_manager.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace Platform {
namespace {

// Counts its own destruction in a variable of the test. The counter must outlive the component,
// and a null pointer switches counting off.
struct Marker : Component {
    int* destroyed = nullptr;
    void OnDestroy() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
};

class Scenes : public ::testing::Test {
  protected:
    Scenes() {
        // The order of registration gives the build indices, from 0 for Lobby to 2 for Ground, and
        // the first test loads Level by its index 1.
        engine.scenes().RegisterScene("Lobby", [](Scene& s) { s.CreateObject("LobbyRoot"); });
        engine.scenes().RegisterScene("Level", [](Scene& s) { s.CreateObject("LevelRoot"); });
        engine.scenes().RegisterScene("Ground", [](Scene& s) { s.CreateObject("GroundRoot"); });
    }
    Engine engine;
};

TEST_F(Scenes, SingleLoadReplacesScenesButKeepsObjectsMarkedToStay) {
    engine.scenes().LoadScene("Lobby");
    int destroyed = 0;
    GameObject& keeper = engine.CreateObject("Keeper");
    // Without this call the keeper would be destroyed along with the Lobby scene it was created
    // in.
    engine.DontDestroyOnLoad(keeper);
    engine.Find("LobbyRoot")->AddComponent<Marker>().destroyed = &destroyed;

    engine.scenes().LoadScene(1);
    EXPECT_EQ(engine.scenes().GetActiveScene().name(), "Level");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine.Find("LobbyRoot"), nullptr);
    EXPECT_NE(engine.Find("Keeper"), nullptr);
    // The kept object doesn't make its former scene count as loaded: only Level remains.
    EXPECT_EQ(engine.scenes().sceneCount(), 1);
}

TEST_F(Scenes, AdditiveAsyncLoadCompletesAtTheEndOfTheNextFrame) {
    engine.scenes().LoadScene("Level");
    auto op = engine.scenes().LoadSceneAsync("Ground", LoadSceneMode::Additive);
    EXPECT_FALSE(op->isDone());
    engine.Step(0.1f);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine.scenes().sceneCount(), 2);
    // An additive load leaves the active scene as it was; it has to be changed explicitly, as
    // below.
    EXPECT_EQ(engine.scenes().GetActiveScene().name(), "Level");
    EXPECT_NE(engine.Find("GroundRoot"), nullptr);
    ASSERT_TRUE(engine.scenes().SetActiveScene(*engine.scenes().GetSceneByName("Ground")));
    // New objects go into the active scene, which is now Ground.
    EXPECT_EQ(engine.CreateObject("x").scene()->name(), "Ground");
    EXPECT_TRUE(engine.scenes().UnloadUnusedAssets()->isDone());

    auto unload = engine.scenes().UnloadSceneAsync("Ground");
    engine.Step(0.1f);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(engine.Find("GroundRoot"), nullptr);
    // Unloading the active scene hands that role to the one still loaded.
    EXPECT_EQ(engine.scenes().GetActiveScene().name(), "Level");
}

TEST_F(Scenes, LoadAskedDuringAFrameHappensAtItsEnd) {
    struct Switcher : Component {
        bool seenAfterAsking = false;
        void Update() override {
            engine().scenes().LoadScene("Level");
            seenAfterAsking = engine().Find("LobbyRoot") != nullptr;
        }
    };
    engine.scenes().LoadScene("Lobby");
    // The load destroys this component, so a plain pointer would dangle after the step. The
    // reference can still be asked whether its object is gone.
    const ObjectRef<Switcher> s(engine.CreateObject("s").AddComponent<Switcher>());
    engine.Step(0.1f);
    EXPECT_TRUE(s.IsDestroyed());
    EXPECT_NE(engine.Find("LevelRoot"), nullptr);
    EXPECT_THROW(engine.scenes().LoadScene("Nowhere"), std::invalid_argument);
}

}  // namespace
}  // namespace Platform
