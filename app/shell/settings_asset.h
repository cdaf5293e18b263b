#pragma once
// The app's settings assets: JSON files of the packaged folder's "Settings/" named after the
// asset, one object each, read once by the asset that needs them.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace BrasskeepApp {

// The asset's document; nothing when the file is missing. A file that is no JSON object fails
// with std::invalid_argument naming it.
std::optional<nlohmann::json> LoadSettingsAsset(std::string_view name);

// A member of an asset: absent gives the default, a value of another kind fails with
// std::invalid_argument naming the member.
std::string AssetString(const nlohmann::json& asset, std::string_view member);
int AssetInt(const nlohmann::json& asset, std::string_view member);
std::vector<std::string> AssetStrings(const nlohmann::json& asset, std::string_view member);
// The member's array of objects (empty when absent).
std::vector<nlohmann::json> AssetObjects(const nlohmann::json& asset, std::string_view member);

}  // namespace BrasskeepApp
