#pragma once
// The levels the benchmarks run on, without units (each benchmark places its own): a packaged
// level read whole from the build's packaged folder, and a generated square grid (64 x 64 unless
// asked otherwise).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/binary_reader.h"
#include "rules/level/level_data.h"

namespace BrasskeepBench {

inline std::unique_ptr<BrasskeepServer::LevelData> LoadPackagedLevel(const std::string& scene,
                                                                     bool serverSide) {
    std::ifstream in(std::string(BK_PACKAGED_DIR) + "/Export/" + scene, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    BrasskeepServer::BinaryReader reader(bytes);
    // The grid alone: no units and no spawners, whose templates need the units table.
    BrasskeepServer::LevelFile file = BrasskeepServer::LevelFile::Read(reader);
    file.spawners.clear();
    auto level = std::make_unique<BrasskeepServer::LevelData>(serverSide);
    level->Init(file, true);
    return level;
}

// N x N cells, about one in four blocked (a fixed layout, not game randomness), each linked to its
// eight neighbours. Cell coordinates are bytes: N is at most 256.
inline std::unique_ptr<BrasskeepServer::LevelData> GeneratedLevel(bool serverSide, int N = 64) {
    BrasskeepServer::LevelFile file;
    file.cellNumI = N;
    file.cellNumJ = N;
    std::mt19937 random(7);
    std::bernoulli_distribution blocked(0.25);
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            file.cells.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), blocked(random),
                                  BrasskeepServer::CoverType::None, false});
        }
    }
    const auto link = [&file](int i1, int j1, int i2, int j2) {
        file.links.push_back({static_cast<std::uint8_t>(i1), static_cast<std::uint8_t>(j1),
                              static_cast<std::uint8_t>(i2), static_cast<std::uint8_t>(j2)});
    };
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            if (i + 1 < N)
                link(i, j, i + 1, j);
            if (j + 1 < N)
                link(i, j, i, j + 1);
            if (i + 1 < N && j + 1 < N)
                link(i, j, i + 1, j + 1);
            if (i > 0 && j + 1 < N)
                link(i, j, i - 1, j + 1);
        }
    }
    auto level = std::make_unique<BrasskeepServer::LevelData>(serverSide);
    level->Init(file, true);
    return level;
}

}  // namespace BrasskeepBench
