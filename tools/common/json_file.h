#pragma once
// What the content exporters share: reading one readable JSON file, and replacing one packaged
// file atomically. Errors carry the file's name and are thrown as the exporter's own type.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "foundation/files/file_streams.h"

namespace BrasskeepTools {

template <class Error>
nlohmann::json ReadJsonFile(const std::filesystem::path& jsonFile) {
    std::ifstream in(jsonFile);
    if (!in) {
        throw Error(jsonFile.string() + ": cannot be opened");
    }
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw Error(jsonFile.string() + ": " + e.what());
    }
}

// <outDir>/<the JSON file's name without extension>.
inline void WriteExportFile(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir,
                            std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(outDir);
    BrasskeepServer::AtomicFileOutput out(outDir / jsonFile.stem(), 0644);
    out.Write(bytes);
    out.Commit();
}

}  // namespace BrasskeepTools
