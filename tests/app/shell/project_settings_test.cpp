// The manifest tool on manifests of the test's own (the id read, the provider fixed, the file
// replaced; a document type declaration, a missing application or file), the editions' lookup,
// the link list, the https-only opener and the social button's choice.

#include "app/shell/project_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/device/url_opener.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace {

using namespace BrasskeepApp;

// Puts the given text between the manifest's opening and closing tags; an empty string gives a
// well-formed manifest with no application element.
std::string Manifest(const std::string& application) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="com.brasskeep.game">
)" + application +
           "</manifest>\n";
}

// The id is stored with an fb prefix that the tool has to strip, and the provider starts with an
// authority that does not match the id, so there is something to fix.
const std::string kApplication = R"(<application android:label="Brasskeep">
    <meta-data android:name="brasskeep.social.ApplicationId" android:value="fb301771402553"/>
    <provider android:name="brasskeep.social.InitProvider" android:authorities="stale"/>
  </application>
)";

class ManifestTool : public ::testing::Test {
  protected:
    // dataPath is static, so it is pointed at this test's own directory and cleared again before
    // that directory is removed with the members.
    ManifestTool() { ProjectAndroidManifest::dataPath = dir_.Path(); }
    ~ManifestTool() override { ProjectAndroidManifest::dataPath.clear(); }
    void Put(const std::string& text) { dir_.Put(std::string(ProjectAndroidManifest::MANIFEST_PATH), text); }
    // Reads the file back from disk, so the checks see what was really written and not what the
    // tool holds in memory.
    std::string Written() const {
        std::ifstream in(dir_.Path() / ProjectAndroidManifest::MANIFEST_PATH);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    BrasskeepTest::CaptureLog log_;
    BrasskeepTest::TempDir dir_;
    Platform::Engine engine_;
};

TEST_F(ManifestTool, ReadsTheAppIdAndFixesTheProvidersAuthority) {
    Put(Manifest(kApplication));
    // The value fb301771402553 comes back as digits only. The same digits follow
    // brasskeep.social.app in the rewritten authority checked below.
    EXPECT_EQ(ProjectAndroidManifest::CheckAndFixManifest(), "301771402553");
    EXPECT_NE(Written().find(R"(android:authorities="brasskeep.social.app301771402553")"), std::string::npos);
    EXPECT_EQ(Written().find("stale"), std::string::npos);
    // The temporary file next to the manifest must not be left behind once the new text is in
    // place.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "Plugins/Android/AndroidManifest.xml.tmp"));
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(ManifestTool, AManifestWithoutAnApplicationGivesNoIdAndAnError) {
    Put(Manifest(""));
    // A well-formed manifest lacking the application element is reported by one log line and an
    // empty id; the files in the next test throw instead.
    EXPECT_EQ(ProjectAndroidManifest::CheckAndFixManifest(), "");
    ASSERT_EQ(log_.Errors().size(), 1u);
    EXPECT_TRUE(log_.Errors()[0].starts_with("Error parsing "));
}

TEST_F(ManifestTool, RefusesADocumentTypeAndItsEntitiesAndAMissingOrDamagedFile) {
    // With entities expanded, the value would read fb1 four times over. The declaration has to be
    // refused outright, so that no id is built from such text.
    Put(R"(<?xml version="1.0"?>
<!DOCTYPE manifest [<!ENTITY id "fb1"><!ENTITY big "&id;&id;&id;&id;">]>
<manifest xmlns:android="http://schemas.android.com/apk/res/android"><application>
<meta-data android:name="brasskeep.social.ApplicationId" android:value="&big;"/></application></manifest>)");
    EXPECT_THROW(ProjectAndroidManifest::CheckAndFixManifest(), std::runtime_error);
    // Elements left unclosed; the next case is well formed but has the wrong root element. Both
    // have to throw.
    Put("<manifest><application>");
    EXPECT_THROW(ProjectAndroidManifest::CheckAndFixManifest(), std::runtime_error);
    Put("<other/>");
    EXPECT_THROW(ProjectAndroidManifest::CheckAndFixManifest(), std::runtime_error);
    std::filesystem::remove(dir_.Path() / ProjectAndroidManifest::MANIFEST_PATH);
    // The earlier cases may have logged errors of their own; clearing them lets the comparison
    // below demand exactly the missing file's line.
    log_.Clear();
    EXPECT_THROW(ProjectAndroidManifest::CheckAndFixManifest(), std::runtime_error);
    EXPECT_EQ(log_.Errors(), std::vector<std::string>{"AndroidManifest.xml not found!"});
}

TEST_F(ManifestTool, TheEditionOfTheManifestsIdIsLookedUpInThePackagedList) {
    const std::optional<ProjectSettingsList> list = ProjectSettingsList::Load();
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->settingsList.empty());
    // The result is a pointer to the entry inside the list, not a copy, so it is valid only while
    // the list lives and is unchanged. An unknown id gives null and one error line.
    EXPECT_EQ(list->ApplyProjectSettings("301771402553"), &list->settingsList[0]);
    EXPECT_TRUE(log_.Errors().empty());
    EXPECT_EQ(list->ApplyProjectSettings("0"), nullptr);
    EXPECT_EQ(log_.Errors(), std::vector<std::string>{"Couldn't find settings for facebookId = 0"});
}

TEST(UrlListLookup, GivesTheFirstEntrysAddressOrTheKeyItself) {
    const UrlList list{{{"site", "https://a.example/"}, {"site", "https://b.example/"}}};
    EXPECT_EQ(list.GetURL("site"), "https://a.example/");
    // An unknown key comes back unchanged, so a caller cannot tell a miss from a hit without
    // comparing the result with the key.
    EXPECT_EQ(list.GetURL("unknown"), "unknown");
}

TEST(Links, OnlyHttpsAddressesReachThePlatformsOpenerAsTheyAre) {
    BrasskeepTest::CaptureLog log;
    Platform::UrlOpener::Clear();
    // The query's shell-like characters have to reach the opener untouched, and the scheme is
    // matched without regard to case while its spelling is kept.
    EXPECT_TRUE(OpenLink("https://brasskeep.example/page?a=1&b=$(id)"));
    EXPECT_TRUE(OpenLink("HTTPS://brasskeep.example/"));
    // Besides other schemes, these cover an address with no host, a space inside or in front, a
    // trailing line break and an empty string. OpenLink returns false for them and the opener's
    // list must not grow.
    for (const std::string url : {"http://brasskeep.example/", "file:///etc/passwd", "javascript:alert(1)",
                                  "https://", "https://a.example/ b", "https://a.example/\n",
                                  " https://a.example/", "", "intent://x#Intent;end"}) {
        EXPECT_FALSE(OpenLink(url)) << url;
    }
    EXPECT_EQ(Platform::UrlOpener::Opened(),
              (std::vector<std::string>{"https://brasskeep.example/page?a=1&b=$(id)",
                                        "HTTPS://brasskeep.example/"}));
    Platform::UrlOpener::Clear();
}

TEST(SocialButton, ShowsThePageOfTheLanguageAtStartAndOpensTheLocalAddress) {
    Platform::Engine engine;
    std::string language = "Russian";
    int clicks = 0;
    // SetHooks returns the hooks it replaces. The new ones capture local variables by reference,
    // so the old ones are put back at the end, before those variables go away.
    const auto previous = SocialControllerUI::SetHooks({
        .currentLanguage = [&] { return language; },
        .localTranslation = [](std::string_view key) { return "https://social.example/" + std::string(key); },
        .onSocialClick = [&] { ++clicks; },
    });
    Platform::GameObject& vk = engine.CreateObject("Vk");
    Platform::GameObject& fb = engine.CreateObject("Fb");
    SocialControllerUI& button = engine.CreateObject("Social").AddComponent<SocialControllerUI>();
    button.vkButton = &vk;
    button.fbButton = &fb;
    // The first step runs the component's start, where the language is read once and one of the
    // two buttons is chosen.
    engine.Step(0.02f);
    EXPECT_TRUE(vk.activeSelf());
    EXPECT_FALSE(fb.activeSelf());
    language = "English";  // kept until the scene starts again
    engine.Step(0.02f);
    EXPECT_TRUE(vk.activeSelf());
    Platform::UrlOpener::Clear();
    // The address is the translation of the key social_page, which the hook above appends to its
    // https prefix so that the opener accepts it. The click hook runs once as well.
    button.VisitSocial();
    EXPECT_EQ(Platform::UrlOpener::Opened(), std::vector<std::string>{"https://social.example/social_page"});
    EXPECT_EQ(clicks, 1);
    Platform::UrlOpener::Clear();
    SocialControllerUI::SetHooks(previous);
}

}  // namespace
