/*
 * Loads packaged JSON settings and hands out their members by checked type. LoadSettingsAsset
 * insists on an object at the top, since a lookup in any other kind of document would make every
 * member seem absent. The typed readers pass Member a type test and a wording for its error, and
 * turn its nullptr into an empty or zero default.
 */
#include "app/shell/settings_asset.h"

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/resources/packaged_files.h"
#include "platform/scene/scene_format.h"

namespace BrasskeepApp {

namespace {

// An explicit null counts as absent. The pointer returned leads into the asset, so the asset must
// outlive its use.
const nlohmann::json* Member(const nlohmann::json& asset, std::string_view member,
                             bool (nlohmann::json::*isKind)() const noexcept, std::string_view kind) {
    const auto found = asset.find(member);
    if (found == asset.end() || found->is_null()) {
        return nullptr;
    }
    if (!((*found).*isKind)()) {
        throw std::invalid_argument("Settings member \"" + std::string(member) + "\" is not " +
                                    std::string(kind));
    }
    return &*found;
}

}  // namespace

std::optional<nlohmann::json> LoadSettingsAsset(std::string_view name) {
    const std::string path = "Settings/" + std::string(name) + ".json";
    const std::optional<std::string> text =
        Platform::PackagedFiles::Read(Platform::Engine::Current().packagedDir(), path);
    if (!text) {
        return std::nullopt;
    }
    nlohmann::json document = Platform::SceneFormat::Parse(*text, path);
    if (!document.is_object()) {
        throw std::invalid_argument(path + ": a settings asset is one JSON object");
    }
    return document;
}

std::string AssetString(const nlohmann::json& asset, std::string_view member) {
    const nlohmann::json* value = Member(asset, member, &nlohmann::json::is_string, "a text");
    return value != nullptr ? value->get<std::string>() : std::string();
}

int AssetInt(const nlohmann::json& asset, std::string_view member) {
    // The test goes by how the number is written: 5 is accepted, 5.0 is a floating-point value and
    // throws.
    const nlohmann::json* value = Member(asset, member, &nlohmann::json::is_number_integer, "an integer");
    return value != nullptr ? value->get<int>() : 0;
}

std::vector<std::string> AssetStrings(const nlohmann::json& asset, std::string_view member) {
    std::vector<std::string> texts;
    if (const nlohmann::json* value = Member(asset, member, &nlohmann::json::is_array, "an array")) {
        for (const nlohmann::json& item : *value) {
            // A null item throws here, although a null in place of the whole array reads as empty.
            if (!item.is_string()) {
                throw std::invalid_argument("Settings member \"" + std::string(member) +
                                            "\" holds a non-text");
            }
            texts.push_back(item.get<std::string>());
        }
    }
    return texts;
}

std::vector<nlohmann::json> AssetObjects(const nlohmann::json& asset, std::string_view member) {
    std::vector<nlohmann::json> objects;
    if (const nlohmann::json* value = Member(asset, member, &nlohmann::json::is_array, "an array")) {
        for (const nlohmann::json& item : *value) {
            if (!item.is_object()) {
                throw std::invalid_argument("Settings member \"" + std::string(member) +
                                            "\" holds a non-object");
            }
            // Each object is copied, so the result stays usable after the asset is gone.
            objects.push_back(item);
        }
    }
    return objects;
}

}  // namespace BrasskeepApp
