/*
 * Checks the helpers that work on object trees: parenting and cloning, searching, destroying
 * children, setting layers and loading textures. It also covers visual upgrades of a model, the
 * wait for steady frames and the frame rate settings. The fixture's engine owns the objects and
 * moves time only when a test steps it, so the routines can be followed frame by frame.
 */
#include "foundation/client/hierarchy_utils.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/render/renderer.h"

namespace Utils {
namespace {

// Carries no data; the searches are judged by the address of the component they return.
struct Tagged : Platform::Component {};

class Hierarchy : public ::testing::Test {
  protected:
    Platform::Engine engine;
};

TEST_F(Hierarchy, ParentToPutsTheObjectOnTheParentsOrigin) {
    Platform::GameObject& parent = engine.CreateObject("parent");
    parent.transform().SetPosition({5, 1, 2});
    parent.transform().SetRotation(Platform::Quaternion::Euler(0, 45, 0));
    Platform::GameObject& obj = engine.CreateObject("obj");
    obj.transform().SetPosition({-3, 7, 9});
    obj.transform().SetLocalScale({4, 4, 4});
    ParentTo(&obj, &parent.transform());
    EXPECT_EQ(obj.transform().position(), Platform::Vector3(5, 1, 2));
    // ParentTo resets the local scale of 4 to 1 and moves the object onto the parent, so its
    // earlier placement is lost.
    EXPECT_EQ(obj.transform().localScale(), Platform::Vector3::one());
    // A null object is accepted and nothing happens.
    ParentTo(nullptr, &parent.transform());

    Platform::GameObject* clone = InstatiateAndParentGO(&obj, &parent.transform(), false);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->parent(), &parent);
    // The last argument decides whether the clone is active.
    EXPECT_FALSE(clone->activeSelf());
    Tagged& tagged = obj.AddComponent<Tagged>();
    // Given a component, the call clones its whole object and returns the matching component of
    // the clone.
    Tagged* copy = InstatiateAndParent(&tagged, &parent.transform(), true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &tagged);
    EXPECT_EQ(copy->transform().parent(), &parent.transform());
}

TEST_F(Hierarchy, SearchesAreDepthFirstAndSkipOrIncludeTheRootAsStated) {
    Platform::GameObject& root = engine.CreateObject("x");
    Platform::GameObject& a = root.AddChild("a");
    Platform::GameObject& deep = a.AddChild("x");
    Platform::GameObject& b = root.AddChild("x");
    // The search begins with the root itself, and names are compared with regard to case.
    EXPECT_EQ(FindChildRecursively(&root.transform(), "x"), &root.transform());
    EXPECT_EQ(FindChildRecursively(&a.transform(), "x"), &deep.transform());
    EXPECT_EQ(FindChildRecursively(&root.transform(), "X"), nullptr);
    EXPECT_EQ(FindChildRecursively(nullptr, "x"), nullptr);

    Tagged& own = root.AddComponent<Tagged>();
    Tagged& deepTag = deep.AddComponent<Tagged>();
    Tagged& bTag = b.AddComponent<Tagged>();
    EXPECT_EQ(GetComponentInChildren<Tagged>(&root.transform()), &own);
    EXPECT_EQ(GetComponentInChildren<Tagged>(&a.transform()), &deepTag);
    // The plural search leaves out the root, unlike the single one above. The deeper object comes
    // before b because the branch of a is finished first.
    EXPECT_EQ(GetComponentsInChildren<Tagged>(&root.transform()), (std::vector<Tagged*>{&deepTag, &bTag}));
}

TEST_F(Hierarchy, DestroyChildrenAndSetLayerRecursively) {
    Platform::GameObject& root = engine.CreateObject("root");
    root.AddChild("a").AddChild("a1");
    root.AddChild("b");
    SetLayerRecursively(&root, 8);
    EXPECT_EQ(root.child(0).child(0).layer(), 8);
    DestroyChildren(&root.transform());
    // The children are gone at once, without a step of the engine; the second call shows that an
    // empty parent is fine.
    EXPECT_EQ(root.childCount(), 0u);
    DestroyChildren(&root.transform());
}

TEST_F(Hierarchy, PrewarmAsksEveryMainTextureOfTheSubtree) {
    Platform::GameObject& root = engine.CreateObject("root");
    auto texture = std::make_shared<Platform::Texture>(64, 64);
    auto lower = std::make_shared<Platform::Texture>(32, 32);
    auto& renderer = root.AddComponent<Platform::Renderer>();
    // A null material slot, and in the child a material without a texture, must be passed over
    // without ending the walk.
    renderer.sharedMaterials = {nullptr, std::make_shared<Platform::Material>(Platform::Material{texture})};
    root.AddChild("child").AddComponent<Platform::Renderer>().sharedMaterials = {
        std::make_shared<Platform::Material>(Platform::Material{lower}),
        std::make_shared<Platform::Material>()};
    PrewarmObject(&root);
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_TRUE(lower->isLoaded());
}

struct FakeAccessories : Platform::Component {
    // Starts with an entry that no upgrade uses, so the tests can tell whether the old accessories
    // were removed first.
    std::vector<int> equipped{99};
    void RemoveAllAccessories() { equipped.clear(); }
    bool EquipAccessory(int type) {
        // A type already worn is refused, which keeps the list free of duplicates.
        if (std::find(equipped.begin(), equipped.end(), type) != equipped.end()) {
            return false;
        }
        equipped.push_back(type);
        return true;
    }
};
struct FakeUpgrade {
    int targetType;
    int visualBonus;
};
struct FakeAccount {
    std::optional<std::vector<int>> upgrades;
};

TEST_F(Hierarchy, VisualUpgradesEquipMatchingBonusesInOrder) {
    Platform::GameObject& model = engine.CreateObject("model");
    FakeAccessories& accessories = model.AddComponent<FakeAccessories>();
    const std::map<int, FakeUpgrade> upgrades = {
        {1, {2, 5}}, {2, {1, 6}}, {3, {2, -1}}, {4, {2, 7}}, {5, {2, 5}}};
    auto find = [&](int id) -> const FakeUpgrade& { return upgrades.at(id); };
    // The account's order decides, not the map's. For target type 2, upgrade 4 gives 7 and 1 gives
    // 5; 2 is for another type, 3 has the bonus -1, and 5 repeats 5, so the result is 7, 5.
    const FakeAccount account{std::vector<int>{4, 1, 2, 3, 5}};
    UpdateUnitsVisualUpgrades<FakeAccessories>(&account, &model, 2, find);
    EXPECT_EQ(accessories.equipped, (std::vector<int>{7, 5}));
    // Without an account the model is still stripped of its accessories. The cast gives the null
    // pointer a type to deduce from.
    UpdateUnitsVisualUpgrades<FakeAccessories>(static_cast<const FakeAccount*>(nullptr), &model, 2, find);
    EXPECT_TRUE(accessories.equipped.empty());
    const FakeAccount unknown{std::vector<int>{42}};
    // An id missing from the table is not swallowed: the exception of the lookup reaches the
    // caller.
    EXPECT_THROW(UpdateUnitsVisualUpgrades<FakeAccessories>(&unknown, &model, 2, find), std::out_of_range);
}

class GlitchHost : public Platform::Component {};

TEST_F(Hierarchy, WaitWhileGlitchesCallsBackOnSettledFramesOrAfterOneSecond) {
    struct Case {
        float frame;
        int resumptions;
    };
    // A frame of 0.05 counts as settled and ends the wait at once; 0.3 and 0.06 do not, so the
    // wait ends when more than a second has passed. That takes 4 frames of 0.3 (1.2 s, after 0.9)
    // or 17 of 0.06 (1.02 s, after 0.96).
    for (const Case& c : {Case{0.3f, 4}, Case{0.05f, 1}, Case{0.06f, 17}}) {
        GlitchHost& host = engine.CreateObject("host").AddComponent<GlitchHost>();
        int calls = 0;
        RunWhenNoGlitches(host, [&] { ++calls; });
        EXPECT_EQ(calls, 0);
        for (int i = 1; i <= c.resumptions; ++i) {
            engine.Step(c.frame);
            EXPECT_EQ(calls, i == c.resumptions ? 1 : 0) << c.frame << " at resumption " << i;
        }
        // Further frames must not bring a second call.
        engine.StepFrames(3, c.frame);
        EXPECT_EQ(calls, 1);
        // The host carries the routine, so it is removed before the next case starts with a fresh
        // one.
        engine.DestroyImmediate(host.gameObject());
    }
}

TEST_F(Hierarchy, TargetFrameRateSettings) {
    UpdateTargetFPS();
    EXPECT_EQ(engine.quality().antiAliasing, 0);
    EXPECT_EQ(engine.quality().vSyncCount, 0);
    EXPECT_EQ(engine.quality().targetFrameRate, 60);
    GlitchHost& host = engine.CreateObject("host").AddComponent<GlitchHost>();
    bool played = false;
    host.StartRoutine(PlayIntroMovie([&] { played = true; }));
    // The callback is not run inside StartRoutine but by the first step, so callers cannot count
    // on it having happened when the start returns.
    EXPECT_FALSE(played);
    engine.Step(0.1f);
    EXPECT_TRUE(played);
}

}  // namespace
}  // namespace Utils
