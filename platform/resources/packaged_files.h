#pragma once
// Files of the packaged folder, read by relative path. A path is made of plain names separated by
// '/': no empty part, ".", ".." or absolute path, so nothing outside the folder can be named.

#include <filesystem>
#include <optional>
#include <string>

namespace Platform::PackagedFiles {

// Throws std::invalid_argument for a path that could leave the folder.
std::filesystem::path Resolve(const std::filesystem::path& root, const std::string& relative);
// The file's bytes, or nothing when it does not exist; other failures throw std::runtime_error.
std::optional<std::string> Read(const std::filesystem::path& root, const std::string& relative);

}  // namespace Platform::PackagedFiles
