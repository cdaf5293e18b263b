/*
 * Reads the editions and the named links from packaged settings, keeps the Android manifest's init
 * provider in step with the application id, and checks links before they leave the app.
 * UpdateProjectSettings needs the manifest step first, because the id it returns is the key of the
 * edition lookup. Both manifest entry points share Fix and differ in where the document comes from
 * and where it goes. The social button takes its language, link and click relay from static hooks,
 * so the language hook must be set before Start runs.
 */
#include "app/shell/project_settings.h"

#include <cctype>
#include <stdexcept>
#include <system_error>

#include "app/shell/settings_asset.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/device/url_opener.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;

std::optional<ProjectSettingsList> ProjectSettingsList::Load() {
    const std::optional<nlohmann::json> asset = LoadSettingsAsset("ProjectSettingsList");
    if (!asset) {
        return std::nullopt;
    }
    ProjectSettingsList list;
    list.defaultIconPath = AssetString(*asset, "defaultIconPath");
    list.localTranslationsPath = AssetString(*asset, "localTranslationsPath");
    for (const nlohmann::json& entry : AssetObjects(*asset, "settingsList")) {
        list.settingsList.push_back({
            .facebookId = AssetString(entry, "facebookId"),
            .productName = AssetString(entry, "productName"),
            .applicationIdentifier = AssetString(entry, "applicationIdentifier"),
            .iconPath = AssetString(entry, "iconPath"),
            .localTranslationsPath = AssetString(entry, "localTranslationsPath"),
            .scenesInBuild = AssetStrings(entry, "scenesInBuild"),
        });
    }
    return list;
}

void ProjectSettingsList::UpdateProjectSettings() {
    // The manifest is already saved when the list turns out to be missing, so that early return
    // does not undo the fix.
    const std::string fbId = ProjectAndroidManifest::CheckAndFixManifest();
    const std::optional<ProjectSettingsList> list = Load();
    if (!list) {
        Log::Error("ProjectsSettingsList not found in Resources folder!");
        return;
    }
    list->ApplyProjectSettings(fbId);
}

// The result points into settingsList, so it is good only while this list lives and its vector is
// unchanged. Where two editions share an id, the earlier one in the asset is taken.
const ProjectSettings* ProjectSettingsList::ApplyProjectSettings(const std::string& fbId) const {
    for (const ProjectSettings& settings : settingsList) {
        if (settings.facebookId == fbId) {
            return &settings;
        }
    }
    Log::Error("Couldn't find settings for facebookId = " + fbId);
    return nullptr;
}

std::optional<Platform::XmlElement> ProjectAndroidManifest::FindElementWithAndroidName(
    std::string_view name, std::string_view androidName, std::string_view ns, std::string_view value,
    const Platform::XmlElement& parent) {
    if (ns.empty()) {
        return std::nullopt;  // no namespace declared: no attribute of it
    }
    // Only direct children are looked at, not deeper descendants. A child without the attribute
    // does not match, even for an empty value.
    for (const Platform::XmlElement& child : parent.Children()) {
        if (child.name() == name && child.AttributeNs(androidName, ns) == value) {
            return child;
        }
    }
    return std::nullopt;
}

std::string ProjectAndroidManifest::CheckAndFixManifest() {
    const std::filesystem::path root =
        dataPath.empty() ? Platform::Engine::Current().packagedDir() : dataPath;
    const std::filesystem::path path = root / MANIFEST_PATH;
    std::error_code error;
    // The check only adds a log line: control goes on to Load, which fails for a missing file. The
    // error code keeps the check itself from throwing.
    if (!std::filesystem::exists(path, error)) {
        Log::Error("AndroidManifest.xml not found!");
    }
    Platform::XmlDocument document = Platform::XmlDocument::Load(path);
    const std::optional<std::string> appId = Fix(document, path.string());
    // An id entry is enough for a save, even when there was no provider to change.
    if (appId) {
        document.Save(path);
    }
    return appId.value_or("");
}

std::string ProjectAndroidManifest::FixManifestText(std::string_view text, const std::string& source,
                                                    std::string& fixed) {
    // Cleared before anything can throw, so a caller that catches the failure does not find an
    // earlier call's text here.
    fixed.clear();
    Platform::XmlDocument document;
    try {
        document = Platform::XmlDocument::Parse(text);
    } catch (const Platform::XmlError& e) {
        throw std::runtime_error(source + ": " + e.what());
    }
    const std::optional<std::string> appId = Fix(document, source);
    if (appId) {
        fixed = document.ToString();
    }
    return appId.value_or("");
}

std::optional<std::string> ProjectAndroidManifest::Fix(Platform::XmlDocument& document,
                                                       const std::string& source) {
    const std::optional<Platform::XmlElement> manifest = document.root();
    if (!manifest || manifest->name() != "manifest") {
        throw std::runtime_error(source + ": no manifest element");
    }
    // Attributes are matched by namespace address, not by prefix, and the address is read from the
    // root's own declaration. Without that declaration the search below finds nothing and the
    // manifest is left unwritten.
    const std::string ns = manifest->Attribute("xmlns:android").value_or("");
    const std::optional<Platform::XmlElement> application = manifest->FirstChild("application");
    const std::optional<Platform::XmlElement> entry =
        application ? FindElementWithAndroidName("meta-data", "name", ns, APP_ID_ENTRY, *application)
                    : std::nullopt;
    if (!entry) {
        Log::Error("Error parsing " + source);
        return std::nullopt;
    }
    const std::string value = entry->AttributeNs("value", ns).value_or("");
    // The entry's value carries two leading characters that are not part of the id: "xy4217" gives
    // "4217", and the provider's authority becomes "brasskeep.social.app4217". The size check
    // gives an empty id for values of two characters or fewer.
    const std::string appId = value.size() > 2 ? value.substr(2) : std::string();
    Log::Debug(appId);
    // Reading application is valid here because an entry can only have been found inside one. A
    // manifest without the provider still yields its id.
    if (std::optional<Platform::XmlElement> provider =
            FindElementWithAndroidName("provider", "name", ns, INIT_PROVIDER, *application)) {
        provider->SetAttributeNs("authorities", ns, std::string(PROVIDER_AUTHORITY_PREFIX) + appId);
    }
    return appId;
}

std::optional<UrlList> UrlList::Load() {
    const std::optional<nlohmann::json> asset = LoadSettingsAsset("UrlList");
    if (!asset) {
        return std::nullopt;
    }
    UrlList list;
    for (const nlohmann::json& entry : AssetObjects(*asset, "urls")) {
        list.urls.push_back({AssetString(entry, "id"), AssetString(entry, "url")});
    }
    return list;
}

std::string UrlList::GetURL(const std::string& key) const {
    for (const URL& entry : urls) {
        if (entry.id == key) {
            return entry.url;
        }
    }
    return key;
}

bool OpenLink(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    bool safe = url.size() > scheme.size();
    for (std::size_t i = 0; safe && i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        safe = i < scheme.size() ? std::tolower(c) == static_cast<unsigned char>(scheme[i])
                                 : c > 0x20 && c != 0x7f;
    }
    if (!safe) {
        Log::Error("Refused to open a link that is not an https address: " + url);
        return false;
    }
    Platform::UrlOpener::Open(url);
    return true;
}

SocialControllerUI::Hooks SocialControllerUI::SetHooks(Hooks hooks) {
    // The whole set is replaced, not merged, and the previous one is returned so that a caller can
    // put it back.
    return std::exchange(_hooks, std::move(hooks));
}

void SocialControllerUI::Start() {
    // Without a language hook this is false, so the fbButton is the one shown.
    const bool russian = _hooks.currentLanguage && _hooks.currentLanguage() == "Russian";
    if (vkButton) {
        vkButton->SetActive(russian);
    }
    if (fbButton) {
        fbButton->SetActive(!russian);
    }
}

void SocialControllerUI::VisitSocial() {
    if (_hooks.localTranslation) {
        OpenLink(_hooks.localTranslation(SOCIAL_PAGE_KEY));
    }
    // The click is relayed even when the link was refused or there was no translation to open.
    if (_hooks.onSocialClick) {
        _hooks.onSocialClick();
    }
}

}  // namespace BrasskeepApp
