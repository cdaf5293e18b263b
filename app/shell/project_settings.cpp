#include "app/shell/project_settings.h"

#include <cctype>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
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
    const std::string fbId = ProjectAndroidManifest::CheckAndFixManifest();
    const std::optional<ProjectSettingsList> list = Load();
    if (!list) {
        Log::Error("ProjectsSettingsList not found in Resources folder!");
        return;
    }
    list->ApplyProjectSettings(fbId);
}

const ProjectSettings* ProjectSettingsList::ApplyProjectSettings(const std::string& fbId) const {
    for (const ProjectSettings& settings : settingsList) {
        if (settings.facebookId == fbId) {
            return &settings;
        }
    }
    Log::Error("Couldn't find settings for facebookId = " + fbId);
    return nullptr;
}

namespace {

// The prefix bound to the namespace URI at parent or above it; nothing when none is.
std::optional<std::string> PrefixOf(const pugi::xml_node& parent, std::string_view ns) {
    for (pugi::xml_node node = parent; node; node = node.parent()) {
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (name.starts_with("xmlns:") && ns == attribute.value()) {
                return std::string(name.substr(6));
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<pugi::xml_node> ProjectAndroidManifest::FindChildNode(const pugi::xml_node& parent,
                                                                    std::string_view name) {
    for (const pugi::xml_node& child : parent.children()) {
        if (name == child.name()) {
            return child;
        }
    }
    return std::nullopt;
}

std::optional<pugi::xml_node> ProjectAndroidManifest::FindElementWithAndroidName(
    std::string_view name, std::string_view androidName, std::string_view ns, std::string_view value,
    const pugi::xml_node& parent) {
    const std::optional<std::string> prefix = PrefixOf(parent, ns);
    if (!prefix) {
        return std::nullopt;
    }
    const std::string attribute = *prefix + ":" + std::string(androidName);
    for (const pugi::xml_node& child : parent.children()) {
        if (child.type() == pugi::node_element && name == child.name() &&
            value == child.attribute(attribute.c_str()).value()) {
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
    if (!std::filesystem::exists(path, error)) {
        Log::Error("AndroidManifest.xml not found!");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path.string() + ": File not found");
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string fixed;
    const std::string appId = FixManifestText(text.str(), path.string(), fixed);
    if (fixed.empty()) {
        return appId;
    }
    std::filesystem::path written = path;
    written += ".tmp";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << fixed;
        if (!out.flush()) {
            throw std::runtime_error(path.string() + ": could not be written");
        }
    }
    std::filesystem::rename(written, path);
    return appId;
}

std::string ProjectAndroidManifest::FixManifestText(std::string_view text, const std::string& source,
                                                    std::string& fixed) {
    fixed.clear();
    pugi::xml_document document;
    // Read with its document type declaration kept, so that one can be refused: the manifest
    // needs no entities of its own.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype);
    if (!parsed) {
        throw std::runtime_error(source + ": " + parsed.description());
    }
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_doctype) {
            throw std::runtime_error(source + ": a document type declaration is not allowed");
        }
    }
    const std::optional<pugi::xml_node> manifest = FindChildNode(document, "manifest");
    if (!manifest) {
        throw std::runtime_error(source + ": no manifest element");
    }
    const std::string ns = manifest->attribute("xmlns:android").value();
    const std::optional<pugi::xml_node> application = FindChildNode(*manifest, "application");
    if (!application) {
        Log::Error("Error parsing " + source);
        return {};
    }
    const std::optional<pugi::xml_node> entry =
        FindElementWithAndroidName("meta-data", "name", ns, APP_ID_ENTRY, *application);
    const std::optional<std::string> prefix = PrefixOf(*application, ns);
    if (!entry || !prefix) {
        Log::Error("Error parsing " + source);
        return {};
    }
    const std::string value = entry->attribute((*prefix + ":value").c_str()).value();
    const std::string appId = value.size() > 2 ? value.substr(2) : std::string();
    Log::Debug(appId);
    if (std::optional<pugi::xml_node> provider =
            FindElementWithAndroidName("provider", "name", ns, INIT_PROVIDER, *application)) {
        const std::string authorities = *prefix + ":authorities";
        pugi::xml_attribute attribute = provider->attribute(authorities.c_str());
        if (!attribute) {
            attribute = provider->append_attribute(authorities.c_str());
        }
        attribute.set_value((std::string(PROVIDER_AUTHORITY_PREFIX) + appId).c_str());
    }
    std::ostringstream out;
    document.save(out);
    fixed = out.str();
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
    return std::exchange(_hooks, std::move(hooks));
}

void SocialControllerUI::Start() {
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
    if (_hooks.onSocialClick) {
        _hooks.onSocialClick();
    }
}

}  // namespace BrasskeepApp
