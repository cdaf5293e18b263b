// Floating texts: their formats and colours, and the queue that releases them pause by pause and
// hit by hit.

#include "presentation/effects/damage_text.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/template_store.h"
#include "presentation/effects/spawn_object_manager.h"

namespace BrasskeepClient {
namespace {

using Icon = SpawnText::IconType;
using Platform::GameObject;

// Checks how a text's icon and value become a coloured string, and when DamageTextSpawner lets
// queued texts out. The first two tests are tables run straight over SpawnText. The others use an
// engine with a pool, a unit and a spawner whose listener is the fixture itself: a test adds
// texts, steps the clock and reads back the labels found in the scene. Time moves only through
// those steps, so their lengths decide which texts are out at each check.
const Platform::Color kRed{1, 0, 0, 1};
const Platform::Color kGold{1, 0.8f, 0, 1};
// Half alpha shows that the alpha reaches the tag as well: 0.5 of 255 is written as 80 in hex, as
// 0.8 of gold's green channel is written as CC.
const Platform::Color kGreen{0, 1, 0, 0.5f};

// After the icon, each row gives the colour of the leading sign or letter, then that of an
// ordinary value, then that of a negative value or a full miss. Effort has no row on purpose, so
// that the table test reaches the white fallback.
HUDTextColorSettings Colors() {
    return {{{Icon::Damage, kRed, Platform::Color::white(), kRed},
             {Icon::Miss, kRed, kGold, kRed},
             {Icon::Heal, kGreen, kGreen, kRed},
             {Icon::Defence, kGold, kGreen, kRed},
             {Icon::ActionPoint, kGold, Platform::Color::white(), kRed},
             {Icon::Flame, kGold, kRed, kRed}}};
}

TEST(SpawnTextTest, TheTextTable) {
    const HUDTextColorSettings colors = Colors();
    struct Row {
        SpawnText text;
        const char* expected;
    };
    // The leading tag pair is written even when the icon has no sign, as for Heal. Signed kinds
    // show a plus: ActionPoint 1 gives +1 in the second colour, -1 gives -1 in the third. For
    // Miss, 0 is an ordinary value in gold, while FULL_MISS becomes the word MISS in red.
    const Row rows[] = {
        {{Icon::Damage, 12, 3}, "<#FF0000FF>-</color><#FFFFFFFF>12</color>"},
        {{Icon::Flame, 7, 3}, "<#FFCC00FF>F</color><#FF0000FF>7</color>"},
        {{Icon::Miss, SpawnText::FULL_MISS, 3}, "<#FF0000FF>-</color><#FF0000FF>MISS</color>"},
        {{Icon::Miss, 0, 3}, "<#FF0000FF>-</color><#FFCC00FF>0</color>"},
        {{Icon::Heal, 5}, "<#00FF0080></color><#00FF0080>5</color>"},
        {{Icon::ActionPoint, 1}, "<#FFCC00FF></color><#FFFFFFFF>+1</color>"},
        {{Icon::ActionPoint, -1}, "<#FFCC00FF></color><#FF0000FF>-1</color>"},
        {{Icon::Defence, 2}, "<#FFCC00FF></color><#00FF0080>+2</color>"},
        {{Icon::Defence, -2}, "<#FFCC00FF></color><#FF0000FF>-2</color>"},
        // No colour template for the kind: all white.
        {{Icon::Effort, 3}, "<#FFFFFFFF></color><#FFFFFFFF>+3</color>"},
        {SpawnText("Reloading"), "<#FFFFFFFF></color><#FFFFFFFF>Reloading</color>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.text.GetText(colors.GetColorTemplateForIcon(row.text.icon)), row.expected)
            << row.expected;
    }
    // A text without a value yields an empty string, not even the colour tags, unlike the value 0,
    // which is still shown. The constructor always sets a value here, so the test has to clear it
    // afterwards.
    SpawnText empty(Icon::Damage, 0);
    empty.val = std::monostate{};
    EXPECT_EQ(empty.GetText(colors.GetColorTemplateForIcon(Icon::Damage)), "");
}

TEST(SpawnTextTest, WhichTextsAreNegativeEffects) {
    struct Row {
        SpawnText text;
        bool negative;
        bool damage;
    };
    // Damage and Miss count as negative whatever their amount, even 0. Defence and ActionPoint go
    // by the sign, and Effort goes the other way round: 1 is negative, -1 is not. A negative
    // effect is not necessarily a damage text, which matters for the queue counts further down.
    const Row rows[] = {
        {{Icon::Damage, 5}, true, true},        {{Icon::Miss, 0}, true, true},
        {{Icon::Flame, 5}, false, false},       {{Icon::Heal, 5}, false, false},
        {{Icon::Defence, -1}, true, false},     {{Icon::Defence, 1}, false, false},
        {{Icon::ActionPoint, -1}, true, false}, {{Icon::Effort, 1}, true, false},
        {{Icon::Effort, -1}, false, false},     {{Icon::Rage, -1}, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.text.IsNegativeEffect(), row.negative) << static_cast<int>(row.text.icon);
        EXPECT_EQ(row.text.IsDamageText(), row.damage) << static_cast<int>(row.text.icon);
    }
}

class DamageTextSpawnerTest : public ::testing::Test, public DamageTextSpawner::IListener {
  protected:
    void SetUp() override {
        // Grown pool sizes outlive a manager, so they are cleared before the pool exists;
        // otherwise an earlier test could change the starting size here.
        SpawnObjectManager::ResetGrownSizes();
        GameObject& prefab = engine_.templates().Create("HUD/TestDamageText", "DamageText");
        prefab.AddChild("Label").AddComponent<Platform::TextMesh>();
        // With a life of one second, the share of life used up reads directly as the loss of alpha
        // in the fade test.
        prefab.AddComponent<RisingText>().lifeTime = 1.0f;
        engine_.CreateObject("SpawnObjectManager").AddComponent<SpawnObjectManager>();
        GameObject& unit = engine_.CreateObject("Unit");
        // The unit's (2, 0, 3) plus the spawn offset (0, 2, 0) gives the (2, 2, 3) at which the
        // fade test expects its text.
        unit.transform().SetPosition({2, 0, 3});
        spawner_ = &unit.AddComponent<DamageTextSpawner>();
        spawner_->settings.spawnTextPrefab = "HUD/TestDamageText";
        spawner_->settings.spawnOffset = {0, 2, 0};
        spawner_->settings.textColorSettings = Colors();
        spawner_->SetListener(this);
        engine_.Step(0.01f);
    }
    void TearDown() override { SpawnObjectManager::ResetGrownSizes(); }
    // Counts the spawner's notices, which also come for texts that are dropped unseen.
    void OnSpawnText() override { ++notified_; }

    // The texts shown so far, by the labels of the live text objects, oldest first.
    std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (auto* mesh : engine_.FindObjectsOfType<Platform::TextMesh>()) {
            texts.push_back(mesh->text);
        }
        return texts;
    }
    // Builds the full string of a damage text under Colors(): a red minus, then the value in
    // white.
    static std::string Damage(int v) {
        return "<#FF0000FF>-</color><#FFFFFFFF>" + std::to_string(v) + "</color>";
    }

    Platform::Engine engine_;
    DamageTextSpawner* spawner_ = nullptr;
    int notified_ = 0;
};

// Three texts added at once come out singly. The first needs no wait; after it, 0.2 s is not
// enough, but 0.21 s is.
TEST_F(DamageTextSpawnerTest, TextsAppearOnePerPause) {
    spawner_->Add({Icon::Damage, 1});
    spawner_->Add({Icon::Damage, 2});
    spawner_->Add({Icon::Damage, 3});
    engine_.Step(0.01f);
    EXPECT_EQ(Shown(), std::vector<std::string>{Damage(1)});
    engine_.Step(0.2f);  // not more than the pause
    EXPECT_EQ(Shown().size(), 1U);
    engine_.Step(0.01f);
    EXPECT_EQ(Shown().size(), 2U);
    // The first frame brings the wait to 0.11 s, too short; the second brings it to 0.22 s, and
    // the third text appears.
    engine_.StepFrames(2, 0.11f);
    EXPECT_EQ(Shown().size(), 3U);
    EXPECT_EQ(notified_, 3);
    EXPECT_EQ(spawner_->GetQueueCount(), 0);
}

// The defence text was added first, yet the damage text overtakes it and the other follows one
// pause later.
TEST_F(DamageTextSpawnerTest, DamageGoesBeforeOtherTexts) {
    spawner_->Add({Icon::Defence, 1});
    spawner_->Add({Icon::Damage, 5});
    engine_.Step(0.01f);
    EXPECT_EQ(Shown(), std::vector<std::string>{Damage(5)});
    engine_.Step(0.21f);
    EXPECT_EQ(Shown().back(), "<#FFCC00FF></color><#00FF0080>+1</color>");
}

TEST_F(DamageTextSpawnerTest, AHeldDamageWaitsForItsHitAndHoldsBackTheOthers) {
    spawner_->Add({Icon::ActionPoint, -1});
    spawner_->Add({Icon::Damage, 5, 9});
    spawner_->SetManualSpawn(true, 9);
    // The count covers negative effects, not just damage texts: ActionPoint -1 is included, which
    // makes it 2.
    EXPECT_EQ(spawner_->GetDamageMessagesCount(), 2);
    // Each frame is longer than the pause, so it is the hold for id 9 that keeps both texts back,
    // not the clock.
    engine_.StepFrames(3, 0.21f);
    EXPECT_TRUE(Shown().empty());
    spawner_->ManualSpawn(4);  // no text of that unit
    EXPECT_TRUE(Shown().empty());
    // The release shows the text within the call, with no Step in between. The action point text
    // still waits for its own pause.
    spawner_->ManualSpawn(9);
    EXPECT_EQ(Shown(), std::vector<std::string>{Damage(5)});
    engine_.Step(0.21f);
    EXPECT_EQ(Shown().size(), 2U);
}

TEST_F(DamageTextSpawnerTest, ShownTextsRiseFadeAndGoBackToThePool) {
    spawner_->Add({Icon::Damage, 5});
    engine_.Step(0.01f);
    auto meshes = engine_.FindObjectsOfType<Platform::TextMesh>();
    ASSERT_EQ(meshes.size(), 1U);
    // The mesh sits on the Label child, while position and active state belong to the text's root,
    // hence the step up to the parent.
    GameObject& shown = meshes[0]->gameObject().parent() != nullptr ? *meshes[0]->gameObject().parent()
                                                                    : meshes[0]->gameObject();
    EXPECT_EQ(shown.transform().position(), Platform::Vector3(2, 2, 3));
    engine_.time().SetTimeScale(0.5f);
    engine_.Step(1.0f);  // half a second of scaled time
    // Half of the one-second life is used, so alpha is 1 - 0.5 = 0.5. The tolerance is tighter
    // than 0.01, so the frame that spawned the text must not count towards its life.
    EXPECT_NEAR(meshes[0]->color.a, 0.5f, 1e-4f);
    EXPECT_GT(shown.transform().position().y, 2.0f);
    engine_.Step(1.0f);
    // The text is switched off rather than destroyed, which is why the reference can still be read
    // here.
    EXPECT_FALSE(shown.activeSelf());
}

TEST_F(DamageTextSpawnerTest, AnInvisibleSpawnerDropsItsTexts) {
    spawner_->SpawnNormalText("");
    EXPECT_TRUE(Shown().empty());
    spawner_->SetVisible(false);
    spawner_->Add({Icon::Damage, 5});
    spawner_->Add({Icon::Heal, 5});
    engine_.StepFrames(3, 0.21f);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(spawner_->GetQueueCount(), 0);
    // Both dropped texts were reported to the listener, and the empty text above added nothing to
    // the count.
    EXPECT_EQ(notified_, 2);
}

}  // namespace
}  // namespace BrasskeepClient
