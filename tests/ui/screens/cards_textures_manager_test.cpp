/*
 * Checks the cache that hands out card pictures by name: when callers are answered, how holders
 * are counted and which entries leave a full pool. The fixture gives the singleton a loader that
 * counts its calls and reads no disk. A request for art not yet loaded waits for an engine frame,
 * and its callback then writes to answers under the caller's slot. The last test goes round that
 * loader and reads real PNG bytes from a temporary folder.
 */
#include "ui/screens/cards_textures_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/gamedata/framework/game_parameters.h"
#include "platform/core/engine.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "platform/render/png.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepClient {
namespace {

using BrasskeepServer::GameData::GameParameters;
using State = CardsTexturesManager::TexCounterItem::State;

class CardsTexturesTest : public ::testing::Test {
  protected:
    // The pool size is a global that some tests overwrite, so it is saved here and put back in the
    // destructor.
    CardsTexturesTest() : savedPoolSize(GameParameters::cardsTexturesPoolSize) {
        // Entries and their holders live in the singleton, so without this reset a test would
        // start with whatever used it earlier in the same process.
        CardsTexturesManager::ResetSingletonState();
        manager = CardsTexturesManager::Instance();
        manager->SetLoader([this](const std::string& path) -> std::shared_ptr<Platform::Texture> {
            // Counted before the check for "broken", so a load that fails counts as well.
            ++loads[path];
            if (path.find("broken") != std::string::npos) {
                return nullptr;
            }
            auto texture = std::make_shared<Platform::Texture>(4, 4);
            // The path becomes the name, which lets an answer show which path was loaded.
            texture->name = path;
            return texture;
        });
    }
    ~CardsTexturesTest() override {
        GameParameters::cardsTexturesPoolSize = savedPoolSize;
        // The loader and the callbacks capture this fixture, so the singleton is reset while the
        // members they write to still exist.
        CardsTexturesManager::ResetSingletonState();
    }

    // Requests `name` and records what the callback is given under `slot`.
    void Request(const std::string& name, int slot) {
        // A slot has no entry in answers until its first callback, and a second callback would add
        // a second element. The tests use this to tell no answer, one answer and repeated answers
        // apart.
        manager->GetCardTexture(name, [this, slot](const std::shared_ptr<Platform::Texture>& texture) {
            answers[slot].push_back(texture ? texture->name : "(none)");
        });
    }
    void Frame() { engine.Step(0.02f); }

    const std::int32_t savedPoolSize;
    Platform::Engine engine;
    CardsTexturesManager* manager = nullptr;
    std::map<std::string, int> loads;
    std::map<int, std::vector<std::string>> answers;
};

TEST_F(CardsTexturesTest, TheArtPathIsLowerCaseWithUnderscores) {
    EXPECT_EQ(CardsTexturesManager::ResourcePath("Brass Hound Mk II_R"), "cards/brass_hound_mk_ii_r");
}

TEST_F(CardsTexturesTest, RequestersWaitForTheLoadAndAreEachAnsweredOnce) {
    Request("Gear Axe_C", 1);
    Request("Gear Axe_C", 2);
    EXPECT_EQ(manager->Find("Gear Axe_C")->state, State::Loading);
    EXPECT_TRUE(answers.empty());
    Frame();
    EXPECT_EQ(manager->Find("Gear Axe_C")->state, State::Loaded);
    Request("Gear Axe_C", 3);  // already loaded: answered at once
    Frame();
    // Comparing the whole map also rules out a second answer to slots 1 and 2 in the later frame.
    EXPECT_EQ(answers, (std::map<int, std::vector<std::string>>{
                           {1, {"cards/gear_axe_c"}}, {2, {"cards/gear_axe_c"}}, {3, {"cards/gear_axe_c"}}}));
    EXPECT_EQ(loads["cards/gear_axe_c"], 1);
    // Each request adds a holder, even for a name already in the cache, so three requests need
    // three releases.
    EXPECT_EQ(manager->Find("Gear Axe_C")->holders, 3);
}

TEST_F(CardsTexturesTest, AFailedLoadAnswersWithNoTextureAndIsRetriedOnTheNextRequest) {
    BrasskeepTest::CaptureLog log;
    Request("broken_R", 1);
    Frame();
    EXPECT_EQ(manager->Find("broken_R")->state, State::Error);
    EXPECT_EQ(answers[1], std::vector<std::string>{"(none)"});
    // The entry stays in the Error state until somebody asks again; this request clears it and
    // starts a second load.
    Request("broken_R", 2);
    EXPECT_TRUE(log.Contains("Clear error state for cards/broken_r"));
    Frame();
    EXPECT_EQ(answers[2], std::vector<std::string>{"(none)"});
    EXPECT_EQ(loads["cards/broken_r"], 2);
}

TEST_F(CardsTexturesTest, ReleasingFromAFullCacheDropsTheOldestUnheldEntries) {
    GameParameters::cardsTexturesPoolSize = 4;
    for (int i = 0; i < 3; ++i) {
        Request("art_" + std::to_string(i), i);
    }
    Frame();
    manager->KillCardTexture("art_0");
    EXPECT_EQ(manager->size(), 3U) << "below the bound nothing goes";
    Request("art_3", 3);
    Frame();
    // The release brings art_2 to no holders and finds 4 entries for a pool of 4. Dropping art_0
    // makes 3, which is below the bound, so art_2 stays although nobody holds it.
    manager->KillCardTexture("art_2");
    // Full: art_0 (released, oldest) goes; art_1 is older than art_2 but still held.
    EXPECT_EQ(manager->size(), 3U);
    EXPECT_EQ(manager->Find("art_0"), nullptr);
    EXPECT_NE(manager->Find("art_1"), nullptr);
    // A new name in a full cache makes room first.
    Request("art_4", 4);
    EXPECT_EQ(manager->size(), 4U);
    // The cache holds art_1, art_2, art_3 and art_4; art_2 is the one without a holder, so it goes
    // and the size is 4 again.
    Request("art_5", 5);
    EXPECT_EQ(manager->size(), 4U);
    EXPECT_EQ(manager->Find("art_2"), nullptr);
    // Nothing left that may go: the cache grows rather than drop held art, and eviction ends.
    Request("art_6", 6);
    EXPECT_EQ(manager->size(), 5U);
    Frame();
    for (int i = 0; i <= 6; ++i) {
        // Eviction must neither lose nor repeat an answer, so the slots of the evicted art_0 and
        // art_2 are checked too.
        EXPECT_EQ(answers[i].size(), 1U) << i;
    }
}

TEST_F(CardsTexturesTest, AThousandRequestsOverFiftyNamesStayWithinThePool) {
    GameParameters::cardsTexturesPoolSize = 16;
    constexpr int kWidgets = 12;
    std::vector<std::string> held(kWidgets);
    std::size_t largest = 0;
    for (int request = 0; request < 1000; ++request) {
        // 7 and 12 share no factor, so any 12 requests in a row visit each widget once.
        const int widget = (request * 7) % kWidgets;
        if (!held[widget].empty()) {
            manager->KillCardTexture(held[widget]);
        }
        // Two widgets can hold one name: requests 6 and 14 both give art_36, for widgets 6 and 2.
        // When widget 6 lets go at request 18, the entry must stay for widget 2.
        held[widget] = "art_" + std::to_string((request * 31 + request / 7) % 50);
        Request(held[widget], request);
        largest = std::max(largest, manager->size());
        for (const std::string& name : held) {
            ASSERT_TRUE(name.empty() || manager->Find(name) != nullptr) << name << " at " << request;
        }
        if (request % 3 == 0) {
            Frame();
        }
    }
    Frame();
    // The pool was filled to its bound and never passed it: at most 12 names are held, so a full
    // pool of 16 has an entry that may go.
    EXPECT_EQ(largest, 16U);
    int loadCount = 0;
    for (const auto& [path, count] : loads) {
        loadCount += count;
    }
    // There are 50 names, so more than 50 loads means that some name was loaded twice.
    EXPECT_GT(loadCount, 50) << "evicted art is read again when asked for";
    EXPECT_EQ(answers.size(), 1000U);
    for (const auto& [request, given] : answers) {
        ASSERT_EQ(given.size(), 1U) << request;
    }
    for (const std::string& name : held) {
        EXPECT_EQ(manager->Find(name)->state, State::Loaded) << name;
    }
}

TEST(CardsTexturesPackaged, ArtIsReadFromThePackagedFolder) {
    BrasskeepTest::TempDir dir;
    const std::vector<std::uint8_t> png = Platform::EncodePng(Platform::Image(8, 6));
    dir.Put("cards/gear_axe_c.png", png);
    dir.Put("cards/damaged_c.png", "not a picture");
    Platform::EngineConfig config;
    config.packagedDir = dir.Path();
    Platform::Engine engine(config);
    BrasskeepTest::CaptureLog log;
    const auto texture = CardsTexturesManager::LoadPackagedTexture("cards/gear_axe_c");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 8);
    EXPECT_EQ(texture->height(), 6);
    EXPECT_EQ(CardsTexturesManager::LoadPackagedTexture("cards/damaged_c"), nullptr);
    EXPECT_EQ(CardsTexturesManager::LoadPackagedTexture("cards/none"), nullptr);
    EXPECT_EQ(
        CardsTexturesManager::LoadPackagedTexture(CardsTexturesManager::ResourcePath("../../etc/passwd")),
        nullptr);
    // The log is open before the first load, so the count covers all four: the good picture and
    // the three that return null.
    EXPECT_EQ(log.Errors().size(), 3U);
}

}  // namespace
}  // namespace BrasskeepClient
