/*
 * Steps an engine by hand, one frame per call with a chosen length, and compares what its
 * components recorded with the expected order, timing and counts. Small component types write
 * their callbacks to a journal or keep their own tallies, and tests often clear these so that a
 * comparison covers one stretch of frames. Within a frame the expectations put fixed steps before
 * Update, Update before LateUpdate, and pending destroys after that. The later tests cover
 * searching, copying, routines, messages by name and random numbers on the same engine.
 */
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/capture_log.h"

namespace Platform {
namespace {

using BrasskeepTest::CaptureLog;

// Writes "<name>.<callback>" for each lifecycle call into a shared journal.
class Recorder : public Component {
  public:
    // May stay null: Note then records nothing, which lets the search tests use a Recorder merely
    // as a type to look for.
    std::vector<std::string>* journal = nullptr;
    std::string label;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    void Note(const char* what) {
        if (journal != nullptr) {
            journal->push_back(label + "." + what);
        }
    }
};

Recorder& AddRecorder(GameObject& o, std::vector<std::string>& journal, std::string label) {
    // Awake runs inside AddComponent, before the journal could be set: add to an inactive object.
    const bool active = o.activeSelf();
    o.SetActive(false);
    Recorder& r = o.AddComponent<Recorder>();
    r.journal = &journal;
    r.label = std::move(label);
    o.SetActive(active);
    return r;
}

std::vector<std::string> Only(const std::vector<std::string>& journal, std::string_view suffix) {
    std::vector<std::string> out;
    for (const std::string& s : journal) {
        // Matches by ending, so the leading dot matters to callers: ".Update" leaves out
        // "a.LateUpdate" and "a.FixedUpdate", which a plain "Update" would let through.
        if (s.ends_with(suffix)) {
            out.push_back(s);
        }
    }
    return out;
}

TEST(EngineLifecycle, StartBeforeFirstUpdateAndEveryUpdateBeforeAnyLateUpdate) {
    std::vector<std::string> journal;  // outlives the engine, which still calls OnDestroy
    Engine engine;
    GameObject& a = engine.CreateObject("a");
    AddRecorder(a, journal, "a");
    AddRecorder(a.AddChild("b"), journal, "b");
    AddRecorder(engine.CreateObject("c"), journal, "c");
    // Waking happens while objects are being set up, component by component, before any frame has
    // run. Start is absent because it waits for the first Step.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "c.Awake",
                                                 "c.OnEnable"}));
    journal.clear();
    engine.Step(0.01f);  // shorter than the fixed step: no FixedUpdate yet
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a.Start", "b.Start", "c.Start", "a.Update", "b.Update", "c.Update",
                                        "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"}));
    journal.clear();
    // The second 0.01 s brings the total to the 0.02 s fixed step, so one FixedUpdate is due for
    // each component. Start must not repeat.
    engine.Step(0.01f);
    EXPECT_EQ(Only(journal, "FixedUpdate"),
              (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "c.FixedUpdate"}));
    EXPECT_TRUE(Only(journal, "Start").empty());
}

TEST(EngineLifecycle, DestroyWaitsForTheEndOfTheFrameAndImmediateDoesNot) {
    std::vector<std::string> journal;  // outlives the engine, which still calls OnDestroy
    Engine engine;

    class Killer : public Component {
      public:
        ObjectRef<GameObject> victim;
        std::vector<std::string>* journal = nullptr;
        void Update() override {
            // Get gives null once the victim is gone, so later frames neither destroy it again nor
            // add to the journal.
            if (GameObject* v = victim.Get()) {
                engine().Destroy(*v);
                // The reference is tested right after the call, still inside Update, which shows
                // that Destroy only schedules the removal.
                journal->push_back(victim ? "still there after Destroy" : "gone at once");
            }
        }
    };
    GameObject& victim = engine.CreateObject("victim");
    AddRecorder(victim, journal, "v");
    Killer& killer = engine.CreateObject("killer").AddComponent<Killer>();
    killer.victim = victim;
    killer.journal = &journal;
    const ObjectRef<GameObject> ref(victim);

    engine.Step(0.01f);
    EXPECT_TRUE(ref.IsDestroyed());
    // The victim's own LateUpdate of that frame still ran, then it went.
    const std::vector<std::string> tail(journal.end() - 4, journal.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"still there after Destroy", "v.LateUpdate", "v.OnDisable",
                                              "v.OnDestroy"}));

    GameObject& other = engine.CreateObject("other");
    AddRecorder(other, journal, "o");
    const ObjectRef<GameObject> otherRef(other);
    journal.clear();
    // No Step follows: the callbacks have run, the reference is dead and the name can no longer be
    // found by the time this returns.
    engine.DestroyImmediate(other);
    EXPECT_TRUE(otherRef.IsDestroyed());
    EXPECT_EQ(otherRef.Get(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"o.OnDisable", "o.OnDestroy"}));
    EXPECT_EQ(engine.Find("other"), nullptr);
}

TEST(EngineLifecycle, DestroyingAComponentTakesOnlyItOutOfItsObject) {
    std::vector<std::string> journal;  // outlives the engine, which still calls OnDestroy
    Engine engine;
    GameObject& o = engine.CreateObject("o");
    Recorder& doomed = AddRecorder(o, journal, "d");
    Recorder& kept = AddRecorder(o, journal, "k");
    const ObjectRef<Recorder> doomedRef(doomed);
    engine.Step(0.01f);
    journal.clear();
    engine.DestroyImmediate(doomed);
    EXPECT_TRUE(doomedRef.IsDestroyed());
    EXPECT_EQ(journal, (std::vector<std::string>{"d.OnDisable", "d.OnDestroy"}));
    EXPECT_EQ(o.GetComponents<Recorder>(), (std::vector<Recorder*>{&kept}));
    journal.clear();
    // The earlier frame left 0.01 s towards the fixed step, and this one completes it, hence the
    // FixedUpdate at the head of the list. There is no second k.Start, since that ran in the
    // earlier frame.
    engine.Step(0.01f);
    EXPECT_EQ(journal, (std::vector<std::string>{"k.FixedUpdate", "k.Update", "k.LateUpdate"}));
}

TEST(EngineLifecycle, DestroyWithDelayCountsScaledTime) {
    Engine engine;
    GameObject& o = engine.CreateObject("o");
    const ObjectRef<GameObject> ref(o);
    // Two frames bring the clock to 0.2 s, short of the delay; the third reaches 0.3 s and the
    // object goes in that frame.
    engine.Destroy(o, 0.25f);
    engine.StepFrames(2, 0.1f);
    EXPECT_FALSE(ref.IsDestroyed());
    engine.Step(0.1f);
    EXPECT_TRUE(ref.IsDestroyed());
}

TEST(EngineLifecycle, DestroyingAParentDestroysChildrenAndTheirComponents) {
    std::vector<std::string> journal;  // outlives the engine, which still calls OnDestroy
    Engine engine;
    GameObject& parent = engine.CreateObject("p");
    GameObject& child = parent.AddChild("c");
    // Refers to the child's component, not to the child, so the check covers the whole chain from
    // parent to child to component.
    const ObjectRef<Recorder> childRecorder(AddRecorder(child, journal, "c"));
    engine.DestroyImmediate(parent);
    EXPECT_TRUE(childRecorder.IsDestroyed());
    EXPECT_EQ(journal.back(), "c.OnDestroy");
}

TEST(EngineLifecycle, InactiveObjectWakesOnFirstActivationAndDisableEnableToggle) {
    std::vector<std::string> journal;  // outlives the engine, which still calls OnDestroy
    Engine engine;
    GameObject& o = engine.CreateObject("o");
    o.SetActive(false);
    Recorder& r = o.AddComponent<Recorder>();
    r.journal = &journal;
    r.label = "r";
    // A frame passes while the object is inactive, and not even Awake may run. Awake then comes
    // once, with the first activation; switching the component off and on afterwards repeats
    // OnEnable but not Awake.
    engine.Step(0.01f);
    EXPECT_TRUE(journal.empty());
    o.SetActive(true);
    r.SetEnabled(false);
    r.SetEnabled(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnEnable"}));
}

// A pass that ran out of rounds logs this one warning; one that did not logs nothing.
void ExpectWarningOnlyWhen(bool limitHit, const CaptureLog& log, const std::string& warning) {
    // Reads the log as it stands at the call, so callers must call it right after the frame under
    // test and before the next Step.
    if (!limitHit) {
        EXPECT_TRUE(log.Lines().empty());
        return;
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text, warning);
}

// Each link, as it starts, creates the next until the chain has its length.
class StartChain : public Component {
  public:
    // One counter shared by the whole chain, owned by the test; it must be set before the first
    // frame, because Start writes through it unchecked.
    int* started = nullptr;
    int index = 0;
    int length = 0;
    void Start() override {
        ++*started;
        if (index + 1 < length) {
            StartChain& next = engine().CreateObject("link").AddComponent<StartChain>();
            // Setting the fields after AddComponent works because Start is not run inside that
            // call; the new link waits for a later round of starts.
            next.started = started;
            next.index = index + 1;
            next.length = length;
        }
    }
};

TEST(EngineLifecycle, StartsChainedBeyondTheRoundLimitWaitForTheNextFrameWithAWarning) {
    // Each round starts one link, so a chain as long as the limit finishes in one frame without a
    // warning. With a limit of 64, a chain of 65 leaves its last link for the second Step.
    for (const int length : {Engine::kMaxStartRounds, Engine::kMaxStartRounds + 1}) {
        SCOPED_TRACE(length);
        Engine engine;
        int started = 0;
        StartChain& first = engine.CreateObject("link").AddComponent<StartChain>();
        first.started = &started;
        first.length = length;
        CaptureLog log;
        engine.Step(0.01f);
        EXPECT_EQ(started, Engine::kMaxStartRounds);
        ExpectWarningOnlyWhen(length > Engine::kMaxStartRounds, log,
                              "Start: components still waiting after 64 rounds start in the next frame");
        engine.Step(0.01f);
        EXPECT_EQ(started, length);
    }
}

// Destroying one link destroys the next.
class DestroyChain : public Component {
  public:
    // Left empty on the last link, which ends the chain.
    ObjectRef<GameObject> next;
    void OnDestroy() override {
        if (GameObject* n = next.Get()) {
            engine().Destroy(*n);
        }
    }
};

TEST(EngineLifecycle, DestroysChainedBeyondTheRoundLimitWaitForTheNextFrameWithAWarning) {
    for (const int length : {Engine::kMaxDestroyRounds, Engine::kMaxDestroyRounds + 1}) {
        SCOPED_TRACE(length);
        Engine engine;
        // Holds references that can report destruction, since the test asks about links after they
        // have been destroyed.
        std::vector<ObjectRef<GameObject>> links;
        for (int i = 0; i < length; ++i) {
            links.emplace_back(&engine.CreateObject("link"));
        }
        for (int i = 0; i + 1 < length; ++i) {
            // Runs to the last link but one, because links[i + 1] has to exist. The last object
            // gets no DestroyChain at all.
            links[i]->AddComponent<DestroyChain>().next = links[i + 1];
        }
        // This queues the first link alone. Its OnDestroy queues the second for the next round,
        // and so on, so round n removes link n and a 65th link outlasts the first frame.
        engine.Destroy(*links.front());
        CaptureLog log;
        engine.Step(0.01f);
        for (int i = 0; i < Engine::kMaxDestroyRounds; ++i) {
            EXPECT_TRUE(links[i].IsDestroyed()) << i;
        }
        EXPECT_EQ(links.back().IsDestroyed(), length <= Engine::kMaxDestroyRounds);
        ExpectWarningOnlyWhen(length > Engine::kMaxDestroyRounds, log,
                              "Destroy: objects still due after 64 rounds go at the end of the next frame");
        engine.Step(0.01f);
        EXPECT_TRUE(links.back().IsDestroyed());
    }
}

TEST(EngineLifecycle, QuitPauseAndFocusReachLiveComponents) {
    Engine engine;
    struct Listener : Component {
        std::vector<std::string> heard;
        void OnApplicationQuit() override { heard.push_back("quit"); }
        void OnApplicationPause(bool p) override { heard.push_back(p ? "pause" : "resume"); }
        void OnApplicationFocus(bool f) override { heard.push_back(f ? "focus" : "blur"); }
    };
    Listener& l = engine.CreateObject("l").AddComponent<Listener>();
    engine.NotifyPause(true);
    engine.NotifyFocus(false);
    engine.Quit();
    // The repeated call must not be heard again: the list below holds a single "quit".
    engine.Quit();
    EXPECT_EQ(l.heard, (std::vector<std::string>{"pause", "blur", "quit"}));
    EXPECT_TRUE(engine.isQuitting());
}

// Types that do work in some phases only, one reaching Update through a base, one hiding it.
class LateOnly : public Component {
  public:
    std::vector<std::string>* journal = nullptr;
    void LateUpdate() override { journal->push_back("late.LateUpdate"); }
};
class Updating : public Component {
  public:
    std::vector<std::string>* journal = nullptr;
    void Update() override { journal->push_back(label + ".Update"); }
    std::string label = "base";
};
class Inheriting : public Updating {};
class Hiding : public Component {
  public:
    std::vector<std::string>* journal = nullptr;

  private:
    // A private override is still reached by a virtual call through Component, as access is
    // checked against the type named in the call. Finding out which phases a type works in must
    // therefore not depend on Update being accessible here.
    void Update() override { journal->push_back("hidden.Update"); }
};

TEST(EngineLifecycle, EachPhaseReachesTheTypesThatWorkInItInCreationOrderAndCopiesKeepTheirPhases) {
    std::vector<std::string> journal;
    Engine engine;
    AddRecorder(engine.CreateObject("a"), journal, "a");
    GameObject& b = engine.CreateObject("b");
    b.AddComponent<LateOnly>().journal = &journal;
    Inheriting& c = engine.CreateObject("c").AddComponent<Inheriting>();
    c.journal = &journal;
    c.label = "inherited";
    engine.CreateObject("d").AddComponent<Hiding>().journal = &journal;
    // The copy takes over the journal pointer with the other fields, which is why
    // "late.LateUpdate" is expected twice.
    engine.Instantiate(b);
    // Given a component, Instantiate returns the matching component of the copy, so the label can
    // be changed without touching the original.
    engine.Instantiate(c).label = "copy";
    journal.clear();
    engine.Step(0.01f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.Update", "inherited.Update", "hidden.Update",
                                                 "copy.Update", "a.LateUpdate", "late.LateUpdate",
                                                 "late.LateUpdate"}));
}

// A component disabled, destroyed or created by another's Update misses the rest of the pass; the
// new one starts next frame, the re-enabled one is called again.
class Meddler : public Component {
  public:
    // This and the next pointer are used in the first Update without a null check, so the test
    // must set both before stepping. The destroyed component's pointer dangles from then on and is
    // not read again.
    Component* disable = nullptr;
    Component* destroy = nullptr;
    std::vector<std::string>* journal = nullptr;
    int frames = 0;
    void Update() override {
        if (++frames == 1) {
            // These three changes are made while the pass over Update is under way, so the engine
            // has to cope with its components changing during the walk.
            disable->SetEnabled(false);
            engine().DestroyImmediate(*destroy);
            AddRecorder(engine().CreateObject("new"), *journal, "new");
        } else if (frames == 2) {
            disable->SetEnabled(true);
        }
    }
};

TEST(EngineLifecycle, ChangesMadeDuringAPassAreSeenByTheRestOfIt) {
    std::vector<std::string> journal;
    Engine engine;
    // Created first so that its Update comes before those of x and y. In another order they would
    // already have been updated when it disables and destroys them.
    Meddler& meddler = engine.CreateObject("m").AddComponent<Meddler>();
    meddler.journal = &journal;
    meddler.disable = &AddRecorder(engine.CreateObject("x"), journal, "x");
    meddler.destroy = &AddRecorder(engine.CreateObject("y"), journal, "y");
    engine.Step(0.01f);
    EXPECT_EQ(Only(journal, ".Update"), (std::vector<std::string>{}));
    EXPECT_EQ(Only(journal, "Start"), (std::vector<std::string>{"x.Start", "y.Start"}));
    journal.clear();
    engine.Step(0.01f);
    // x is enabled again before its turn comes, so it is updated in this very frame, without a
    // second Start.
    EXPECT_EQ(Only(journal, ".Update"), (std::vector<std::string>{"x.Update", "new.Update"}));
    EXPECT_EQ(Only(journal, "Start"), (std::vector<std::string>{"new.Start"}));
}

TEST(EngineTime, FrameStepsDriveScaledAndUnscaledTime) {
    Engine engine;
    engine.time().SetTimeScale(0.5f);
    engine.StepFrames(4, 0.1f);
    EXPECT_EQ(engine.time().frameCount(), 4);
    // Scaled time takes half of each 0.1 s frame, so four frames make 0.2 s scaled against 0.4 s
    // unscaled. The delta values describe the latest frame alone.
    EXPECT_FLOAT_EQ(engine.time().deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(engine.time().time(), 0.2f, 1e-6f);
    EXPECT_NEAR(engine.time().unscaledTime(), 0.4f, 1e-6f);
    EXPECT_THROW(engine.Step(-1.0f), std::invalid_argument);
}

TEST(EngineTime, FixedStepsFollowScaledTimeAndAHugeFrameIsCapped) {
    Engine engine;
    struct Physics : Component {
        int steps = 0;
        void FixedUpdate() override {
            ++steps;
            // Inside FixedUpdate the delta is the fixed step, not the length of the frame that
            // caused it. A frame of 0.1 s thus makes 0.1 / 0.02 = 5 steps.
            EXPECT_FLOAT_EQ(engine().time().deltaTime(), 0.02f);
        }
    };
    Physics& p = engine.CreateObject("p").AddComponent<Physics>();
    engine.Step(0.1f);
    EXPECT_EQ(p.steps, 5);
    engine.time().SetTimeScale(0.0f);
    engine.Step(0.1f);
    EXPECT_EQ(p.steps, 5);
    engine.time().SetTimeScale(1.0f);
    // 100 s would call for 5000 steps; the cap keeps one long frame from turning into thousands of
    // them.
    engine.Step(100.0f);
    EXPECT_EQ(p.steps, 5 + Clock::MAX_FIXED_STEPS_PER_FRAME);
}

TEST(EngineFind, FindsByTypeTagNameAndPathInListingOrder) {
    Engine engine;
    GameObject& root = engine.CreateObject("root");
    GameObject& a = root.AddChild("a");
    GameObject& b = a.AddChild("b");
    b.SetTag("Player");
    Recorder& first = root.AddComponent<Recorder>();
    Recorder& second = b.AddComponent<Recorder>();
    GameObject& hidden = engine.CreateObject("hidden");
    hidden.AddComponent<Recorder>();
    // Deactivated after its Recorder was added, so the object exists but is skipped by name and by
    // type, unless the type search is told to include inactive ones.
    hidden.SetActive(false);

    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), &first);
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{&first, &second}));
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(true).size(), 3u);
    EXPECT_EQ(engine.FindWithTag("Player"), &b);
    EXPECT_EQ(engine.Find("root/a/b"), &b);
    EXPECT_EQ(engine.Find("hidden"), nullptr);
    EXPECT_EQ(root.transform().Find("a/b"), &b.transform());
    EXPECT_EQ(root.transform().Find("a/x"), nullptr);
    const Transform& constRoot = root.transform();
    EXPECT_EQ(constRoot.Find("a/b"), &b.transform());
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &first);
    // The search upwards begins at the object itself: b finds its own Recorder, while a has none
    // and gets the root's.
    EXPECT_EQ(b.GetComponentInParent<Recorder>(), &second);
    EXPECT_EQ(a.GetComponentInParent<Recorder>(), &first);
}

TEST(EngineInstantiate, CopiesChildrenAndComponentsAndWakesTheCopy) {
    std::vector<std::string> journal;  // outlives the engine, which still calls OnDestroy
    Engine engine;
    GameObject& original = engine.CreateObject("Crate");
    original.transform().SetLocalPosition({1, 2, 3});
    Recorder& r = AddRecorder(original.AddChild("Lid"), journal, "lid");
    // Renamed after it woke, so "copy.Awake" in the journal shows that the copy took the current
    // field values before its own Awake ran.
    r.label = "copy";
    journal.clear();
    GameObject& parent = engine.CreateObject("Shelf");
    parent.transform().SetPosition({10, 0, 0});

    GameObject& clone = engine.Instantiate(original, &parent.transform());
    EXPECT_EQ(clone.name(), "Crate(Clone)");
    EXPECT_EQ(clone.parent(), &parent);
    // The copy keeps its local position (1, 2, 3) under the new parent at (10, 0, 0), which puts
    // it at (11, 2, 3) in the world.
    EXPECT_EQ(clone.transform().position(), Vector3(11, 2, 3));
    ASSERT_EQ(clone.childCount(), 1u);
    EXPECT_EQ(clone.child(0).name(), "Lid");
    EXPECT_NE(clone.child(0).GetComponent<Recorder>(), &r);
    EXPECT_EQ(journal, (std::vector<std::string>{"copy.Awake", "copy.OnEnable"}));

    // This overload replaces the original's position and rotation by the given ones instead of
    // adding to them.
    GameObject& placed = engine.Instantiate(original, {0, 5, 0}, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(placed.transform().position(), Vector3(0, 5, 0));
    EXPECT_NEAR(placed.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST(EngineInstantiate, ComponentWithoutCopyRefusesClearly) {
    Engine engine;
    struct Unique : Component {
        Unique() = default;
        // With the copy constructor deleted the type can still be added to an object; the refusal
        // comes at run time, as an exception from Instantiate.
        Unique(const Unique&) = delete;
    };
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<Unique>();
    EXPECT_THROW(engine.Instantiate(o), std::logic_error);
}

// Routines.

class Host : public Component {
  public:
    std::vector<std::string> steps;

    Routine Count() {
        steps.push_back("first");
        // Suspends until the next frame, so the three steps are spread over the StartRoutine call
        // and the two frames after it.
        co_await NextFrame{};
        steps.push_back("second");
        co_await NextFrame{};
        steps.push_back("third");
    }
    // The parameters are taken by value and live in the coroutine's own frame, so they remain
    // valid after the call that created it has returned.
    Routine Sleep(float seconds, bool realtime) {
        if (realtime) {
            co_await WaitForSecondsRealtime{seconds};
        } else {
            co_await WaitForSeconds{seconds};
        }
        steps.push_back(realtime ? "realtime woke" : "scaled woke");
    }
};

TEST(EngineRoutines, FirstStepRunsInsideStartAndOneStepPerFrame) {
    Engine engine;
    Host& host = engine.CreateObject("host").AddComponent<Host>();
    const RoutineHandle h = host.StartRoutine(host.Count());
    EXPECT_TRUE(h);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"first"}));
    engine.Step(0.1f);
    EXPECT_EQ(host.steps.size(), 2u);
    engine.Step(0.1f);
    // One frame more than the routine needs: a finished routine must not be resumed or add
    // anything.
    engine.Step(0.1f);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(EngineRoutines, ScaledWaitStallsAtTimeScaleZeroWhileUnscaledAdvances) {
    Engine engine;
    Host& host = engine.CreateObject("host").AddComponent<Host>();
    host.StartRoutine(host.Sleep(0.3f, false));
    host.StartRoutine(host.Sleep(0.3f, true));
    engine.time().SetTimeScale(0.0f);
    // Ten frames pass 1 s of real time but no scaled time, so the 0.3 s real-time wait ends and
    // the scaled one has not begun to count. It then needs three frames at scale 1.
    engine.StepFrames(10, 0.1f);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"realtime woke"}));
    engine.time().SetTimeScale(1.0f);
    engine.StepFrames(2, 0.1f);
    EXPECT_EQ(host.steps.size(), 1u);
    engine.Step(0.1f);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"realtime woke", "scaled woke"}));
}

TEST(EngineRoutines, UntilEndOfFrameNestedAndStopped) {
    Engine engine;
    struct Waiter : Component {
        std::vector<std::string> steps;
        bool open = false;
        Routine Gate() {
            // The condition captures this and is asked again as frames pass, so the test can open
            // the gate from outside by setting the field.
            co_await WaitUntil{[this] { return open; }};
            steps.push_back("gate");
        }
        Routine Late() {
            co_await WaitForEndOfFrame{};
            steps.push_back("end of frame");
        }
        Routine Outer() {
            // Waits for a second routine on the same component; Outer goes on after Gate has
            // finished.
            co_await StartRoutine(Gate());
            steps.push_back("outer");
        }
        void LateUpdate() override { steps.push_back("late update"); }
    };
    Waiter& w = engine.CreateObject("w").AddComponent<Waiter>();
    w.StartRoutine(w.Outer());
    engine.Step(0.1f);
    w.steps.clear();
    const RoutineHandle late = w.StartRoutine(w.Late());
    EXPECT_TRUE(late);
    engine.Step(0.1f);
    // The end-of-frame wait is over in the same frame it began to wait for, after LateUpdate.
    // Outer is silent because the gate is still closed.
    EXPECT_EQ(w.steps, (std::vector<std::string>{"late update", "end of frame"}));
    w.steps.clear();
    w.open = true;
    engine.StepFrames(2, 0.1f);
    // The outer routine resumes on the frame after the one it waited for has finished.
    EXPECT_EQ(w.steps, (std::vector<std::string>{"gate", "late update", "outer", "late update"}));

    Host& host = engine.CreateObject("host").AddComponent<Host>();
    const RoutineHandle h = host.StartRoutine(host.Count());
    // The first step already ran inside StartRoutine; stopping drops just what was left, so the
    // count stays at 1.
    host.StopRoutine(h);
    engine.StepFrames(3, 0.1f);
    EXPECT_EQ(host.steps.size(), 1u);
}

TEST(EngineRoutines, RoutinesDieWithTheirOwnerAndOnDeactivation) {
    Engine engine;
    Host& host = engine.CreateObject("host").AddComponent<Host>();
    host.StartRoutine(host.Count());
    host.gameObject().SetActive(false);
    // Activating the object again does not bring back a routine that its deactivation ended.
    host.gameObject().SetActive(true);
    engine.StepFrames(3, 0.1f);
    EXPECT_EQ(host.steps.size(), 1u);

    Host& doomed = engine.CreateObject("doomed").AddComponent<Host>();
    doomed.StartRoutine(doomed.Count());
    engine.DestroyImmediate(doomed.gameObject());
    engine.StepFrames(3, 0.1f);  // under ASan: a resumed orphan would be a use after free

    CaptureLog log;
    GameObject& off = engine.CreateObject("off");
    Host& idle = off.AddComponent<Host>();
    off.SetActive(false);
    // Refusal shows as an empty handle plus a log line, not as an exception, and none of the
    // routine's body has to run for it.
    EXPECT_FALSE(idle.StartRoutine(idle.Count()));
    EXPECT_TRUE(log.Contains("is inactive"));
}

// Calls by name.

class Receiver : public Component {
  public:
    std::vector<std::string> heard;
    Receiver() {
        // Registers in the constructor, so the names are known before any message can reach the
        // component. The name is a plain string and has to match what senders pass.
        AnswerMessage("Hit", &Receiver::OnHit);
        AnswerMessage("Ping", &Receiver::OnPing);
    }
    void OnHit(int damage) { heard.push_back("hit " + std::to_string(damage)); }
    void OnPing() { heard.push_back("ping"); }
};

class Plain : public Component {
  public:
    int hits = 0;
    Plain() { AnswerMessage("Hit", &Plain::OnHit); }
    void OnHit() { ++hits; }
};

TEST(EngineMessages, IntMessageReachesEveryReceiverInTheSubtree) {
    Engine engine;
    GameObject& root = engine.CreateObject("root");
    Receiver& top = root.AddComponent<Receiver>();
    GameObject& child = root.AddChild("child");
    Receiver& below = child.AddComponent<Receiver>();
    // Two levels below the root, to tell a broadcast, which goes through the whole subtree, from
    // SendMessage, which stays on one object.
    Plain& plain = child.AddChild("grandchild").AddComponent<Plain>();
    GameObject& off = root.AddChild("off");
    Receiver& inactive = off.AddComponent<Receiver>();
    off.SetActive(false);

    root.BroadcastMessage("Hit", 7);
    EXPECT_EQ(top.heard, (std::vector<std::string>{"hit 7"}));
    EXPECT_EQ(below.heard, (std::vector<std::string>{"hit 7"}));
    EXPECT_EQ(plain.hits, 1);  // answers without the argument
    EXPECT_TRUE(inactive.heard.empty());

    // Sent to the child alone, so neither the root above nor the grandchild below hears it, and
    // their counts stay as they were.
    child.SendMessage("Hit", 3);
    EXPECT_EQ(below.heard.back(), "hit 3");
    EXPECT_EQ(top.heard.size(), 1u);
    EXPECT_EQ(plain.hits, 1);
}

TEST(EngineMessages, UnansweredMessageLogsOnlyWhenAReceiverIsRequired) {
    Engine engine;
    GameObject& o = engine.CreateObject("o");
    o.AddComponent<Plain>();
    CaptureLog log;
    // The braces pass an empty argument, so that the option after it can be given.
    o.SendMessage("Missing", {}, SendMessageOptions::DontRequireReceiver);
    EXPECT_TRUE(log.Errors().empty());
    o.SendMessage("Missing");
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"SendMessage Missing has no receiver!"}));
}

TEST(EngineMessages, InvokeCallsByNameAfterTheDelay) {
    Engine engine;
    Receiver& r = engine.CreateObject("r").AddComponent<Receiver>();
    r.Invoke("Ping", 0.2f);
    EXPECT_TRUE(r.IsInvoking("Ping"));
    engine.Step(0.1f);
    EXPECT_TRUE(r.heard.empty());
    // The second 0.1 s frame reaches the 0.2 s delay. The call runs within it and is then no
    // longer pending.
    engine.Step(0.1f);
    EXPECT_EQ(r.heard, (std::vector<std::string>{"ping"}));
    EXPECT_FALSE(r.IsInvoking("Ping"));

    r.Invoke("Ping", 0.1f);
    r.CancelInvoke("Ping");
    engine.Step(0.2f);
    EXPECT_EQ(r.heard.size(), 1u);

    CaptureLog log;
    r.Invoke("Nope", 0.0f);
    // An unknown name is reported by Invoke itself: no frame runs between the call and this check.
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(EngineMessages, DelayedCallDiesWithItsObject) {
    Engine engine;
    GameObject& doomed = engine.CreateObject("doomed");
    Receiver& cancelled = doomed.AddComponent<Receiver>();
    Receiver& kept = engine.CreateObject("kept").AddComponent<Receiver>();
    cancelled.Invoke("Ping", 0.2f);
    kept.Invoke("Ping", 0.2f);
    engine.Step(0.1f);
    engine.Destroy(doomed);
    // The clock is now at 0.15 s, before the calls are due at 0.2 s. The next frame passes that
    // moment with one receiver gone, and its call has to vanish without a log line while the other
    // still arrives.
    engine.Step(0.05f);  // the destroy takes effect at the end of this frame
    CaptureLog log;
    engine.Step(0.1f);
    EXPECT_EQ(kept.heard, (std::vector<std::string>{"ping"}));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(kept.IsInvoking("Ping"));
}

TEST(EngineRandom, IntRangeExcludesMaxAndFloatRangeIncludesBoth) {
    EngineRandom random(7);
    bool sawMin = false;
    // With three possible values, 1000 draws make it practically certain that the minimum turns
    // up; the seed is fixed, so the outcome does not vary from run to run.
    for (int i = 0; i < 1000; ++i) {
        const int v = random.Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
        sawMin |= v == 3;
        const float f = random.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty range returns its minimum, even though the maximum is otherwise excluded.
    EXPECT_EQ(random.Range(5, 5), 5);
    EngineRandom a(42);
    EngineRandom b(42);
    // Equal seeds must give equal sequences, which is what makes a run repeatable.
    EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000));
}

// What a failed search may rely on: anything that could be found anew counts.
TEST(EngineFind, ActivationsCountWhatCouldBeFoundAnewAndNothingElse) {
    Engine engine;
    GameObject& hidden = engine.CreateObject("hidden");
    hidden.SetActive(false);
    std::uint64_t seen = engine.activations();
    // The component lands on an inactive object and cannot be found by an ordinary search, so
    // neither this nor a plain frame may move the counter.
    hidden.AddComponent<Plain>();
    engine.Step(0.01f);
    EXPECT_EQ(engine.activations(), seen);
    // The order matters: the second change activates the object that the third one copies, so the
    // copy is active as well.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { engine.CreateObject("new").AddComponent<Plain>(); },
             [&] { hidden.SetActive(true); },
             [&] { engine.Instantiate(hidden); },
         }) {
        change();
        // Asks for an increase and not for an exact step, since one change may count more than one
        // activation; the new value then becomes the baseline for the next.
        EXPECT_GT(engine.activations(), seen);
        seen = engine.activations();
    }
}

}  // namespace
}  // namespace Platform
