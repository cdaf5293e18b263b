/*
 * Exercises two kinds of singleton against a real engine: one that has to be placed in the scene,
 * and one that creates its own object on demand and outlives a scene load. Lookup state is kept
 * per singleton type and outlives a test's engine, so the fixture resets the cross-scene types
 * before each test, while the one-scene tests destroy their own objects. CaptureLog is installed
 * just before the calls whose messages matter, so earlier messages are not counted.
 */
#include "foundation/client/singleton.h"

#include <gtest/gtest.h>

#include "tests/support/capture_log.h"

namespace {

using BrasskeepTest::CaptureLog;

class SoundBoard : public SingletonOneScene<SoundBoard> {
  public:
    int inits = 0;

  protected:
    void OnSingletonInit() override { ++inits; }
};

// Separate types have separate singleton state, so quitting with one or duplicating another does
// not touch the rest.
class RequestHub : public SingletonCrossScene<RequestHub> {};
class QuitHub : public SingletonCrossScene<QuitHub> {};
class TwinHub : public SingletonCrossScene<TwinHub> {};

class Singletons : public ::testing::Test {
  protected:
    Singletons() {
        RequestHub::ResetSingletonState();
        QuitHub::ResetSingletonState();
        TwinHub::ResetSingletonState();
        // An empty scene is enough, as the test only needs a load to take place.
        engine.scenes().RegisterScene("Next", [](Platform::Scene&) {});
    }
    Platform::Engine engine;
};

TEST_F(Singletons, MissingOneSceneSingletonLogsOnEveryCall) {
    CaptureLog log;
    EXPECT_EQ(SoundBoard::Instance(), nullptr);
    EXPECT_EQ(SoundBoard::Instance(), nullptr);
    const std::string expected =
        "Singleton: Can't find object (anonymous namespace)::SoundBoard you need manualy add it to scene!";
    // Two calls give two errors: a failed search is not remembered or silenced.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{expected, expected}));
    EXPECT_FALSE(SoundBoard::IsExists());
}

TEST_F(Singletons, OneSceneSingletonIsFoundOnceAndAbsentAfterItsObjectIsDestroyed) {
    SoundBoard& board = engine.CreateObject("board").AddComponent<SoundBoard>();
    EXPECT_EQ(SoundBoard::Instance(), &board);
    EXPECT_EQ(SoundBoard::Instance(), &board);
    // Two lookups, one init: the hook runs when the object is first taken as the instance, not on
    // each call.
    EXPECT_EQ(board.inits, 1);
    engine.DestroyImmediate(board.gameObject());
    CaptureLog log;
    EXPECT_FALSE(SoundBoard::IsExists());

    SoundBoard& next = engine.CreateObject("next").AddComponent<SoundBoard>();
    // The lookup must drop the destroyed board and search again; a kept pointer would dangle.
    EXPECT_EQ(SoundBoard::Instance(), &next);
    EXPECT_EQ(next.inits, 1);
    EXPECT_TRUE(log.Errors().empty());
    // The fixture does not reset SoundBoard, so the object is removed here.
    engine.DestroyImmediate(next.gameObject());
}

TEST_F(Singletons, CrossSceneSingletonIsCreatedOnceAndSurvivesASceneLoad) {
    CaptureLog log;
    RequestHub* hub = RequestHub::Instance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->gameObject().name(), "(singleton) (anonymous namespace)::RequestHub");
    EXPECT_EQ(RequestHub::Instance(), hub);
    EXPECT_EQ(engine.FindObjectsOfType<RequestHub>().size(), 1u);
    // Three lookups leave one line, because the message belongs to the creation and not to the
    // call.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text,
              "[Singleton] instance of (anonymous namespace)::RequestHub : (singleton) (anonymous "
              "namespace)::RequestHub (Platform::GameObject)' was created.");
    engine.scenes().LoadScene("Next");
    EXPECT_EQ(RequestHub::Instance(), hub);
}

TEST_F(Singletons, CrossSceneSingletonAnswersNoneAfterQuitWithAWarning) {
    QuitHub* hub = QuitHub::Instance();
    ASSERT_NE(hub, nullptr);
    engine.Quit();
    CaptureLog log;
    // After Quit the answer is null; creating a new object here would bring the hub back during
    // shutdown.
    EXPECT_EQ(QuitHub::Instance(), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Platform::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text,
              "[Singleton] Instance '(anonymous namespace)::QuitHub' already destroyed on application quit.");
}

TEST_F(Singletons, TwoPlacedCrossSceneInstancesLogAndKeepTheFirst) {
    TwinHub& first = engine.CreateObject("a").AddComponent<TwinHub>();
    engine.CreateObject("b").AddComponent<TwinHub>();
    CaptureLog log;
    // A duplicate is reported as an error, yet the caller still gets a usable instance, the one
    // created first.
    EXPECT_EQ(TwinHub::Instance(), &first);
    EXPECT_EQ(
        log.Errors(),
        (std::vector<std::string>{"[Singleton] Something went wrong, there is more than 1 singleton!"}));
}

}  // namespace
