#pragma once
// The app's editions (ProjectSettings, the packaged list ProjectSettingsList) and the build-time
// manifest tool that reads the social SDK's application id from the Android manifest and fixes
// the SDK's init provider to match it; in the running app their apply steps do nothing. The
// named links (UrlList), the one way a link leaves the app (OpenLink: https only, handed to the
// platform's opener as one argument) and the social button.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/xml/xml_document.h"

namespace Platform {
class GameObject;
}  // namespace Platform

namespace BrasskeepApp {

class ProjectSettings {
  public:
    std::string facebookId;
    std::string productName;
    std::string applicationIdentifier;
    std::string iconPath;
    std::string localTranslationsPath;
    std::vector<std::string> scenesInBuild;

    const std::string& GetFacebookId() const { return facebookId; }
    void ApplyProjectSettings(const std::string& /*iconPath*/, const std::string& /*localTranslationsPath*/) {
    }
    void ReplaceScenesInBuild() {}
    static bool ReplaceFileWith(const std::string& /*targetFilePath*/, const std::string& /*srcFilePath*/) {
        return true;
    }
};

class ProjectSettingsList {
  public:
    std::string defaultIconPath;
    std::string localTranslationsPath;
    std::vector<ProjectSettings> settingsList;

    // The packaged "ProjectSettingsList"; nothing when it is missing.
    static std::optional<ProjectSettingsList> Load();
    static void UpdateProjectSettings();
    // The edition of that application id; nothing (with an error line) when none matches.
    const ProjectSettings* ApplyProjectSettings(const std::string& fbId) const;
};

class ProjectAndroidManifest {
  public:
    ProjectAndroidManifest() = delete;

    static constexpr std::string_view MANIFEST_PATH = "Plugins/Android/AndroidManifest.xml";
    static constexpr std::string_view APP_ID_ENTRY = "brasskeep.social.ApplicationId";
    static constexpr std::string_view INIT_PROVIDER = "brasskeep.social.InitProvider";
    static constexpr std::string_view PROVIDER_AUTHORITY_PREFIX = "brasskeep.social.app";

    // The folder the manifest path is taken from; empty: the packaged folder.
    static inline std::filesystem::path dataPath;

    // The application id read from the manifest (empty when it has no application or id entry);
    // the provider's authority is fixed and the manifest saved in place (atomically). A missing or
    // malformed manifest, one with a document type declaration, or one without a "manifest"
    // element fails with std::runtime_error.
    static std::string CheckAndFixManifest();
    // The same on a manifest's text: the application id, and the fixed document in `fixed` (left
    // empty when there is nothing to write). Fails as above, naming `source`.
    static std::string FixManifestText(std::string_view text, const std::string& source, std::string& fixed);
    // The first child element of that name whose android attribute (of namespace `ns`) has that value.
    static std::optional<Platform::XmlElement> FindElementWithAndroidName(std::string_view name,
                                                                          std::string_view androidName,
                                                                          std::string_view ns,
                                                                          std::string_view value,
                                                                          const Platform::XmlElement& parent);

  private:
    // The application id, with the provider fixed in the document; nothing (logged) when the
    // manifest has no application or id entry.
    static std::optional<std::string> Fix(Platform::XmlDocument& document, const std::string& source);
};

class UrlList {
  public:
    struct URL {
        std::string id;
        std::string url;
    };
    std::vector<URL> urls;

    // The packaged "UrlList"; nothing when it is missing.
    static std::optional<UrlList> Load();
    // The first entry's address for the key; the key itself when there is none.
    std::string GetURL(const std::string& key) const;
};

// Opens an https address with the system's handler; anything else is refused with an error line.
bool OpenLink(const std::string& url);

// The in-game button that opens the makers' social page of the player's language.
class SocialControllerUI final : public Platform::Component {
  public:
    // What the button reads of the text tables and the analytics relay; absent parts do nothing.
    struct Hooks {
        std::function<std::string()> currentLanguage;
        std::function<std::string(std::string_view key)> localTranslation;
        std::function<void()> onSocialClick;
    };
    static Hooks SetHooks(Hooks hooks);

    static constexpr std::string_view SOCIAL_PAGE_KEY = "social_page";

    Platform::ObjectRef<Platform::GameObject> vkButton;
    Platform::ObjectRef<Platform::GameObject> fbButton;

    void Start() override;
    void VisitSocial();

  private:
    static inline Hooks _hooks;
};

}  // namespace BrasskeepApp
