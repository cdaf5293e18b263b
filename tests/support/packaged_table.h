#pragma once
// Loads a table from the file the build packaged for it ("/Export/" + its file name), as the game
// does: clear, then Load; the whole file must be read.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/files/local_files.h"
#include "foundation/gamedata/framework/i_database.h"

namespace BrasskeepTest {

inline void LoadPackagedTable(BrasskeepServer::GameData::IDatabase& table) {
    const std::unique_ptr<BrasskeepServer::MemoryStream> file =
        Utils::LoadBinary("/Export/" + table.GetFileName());
    ASSERT_NE(file, nullptr) << table.GetFileName();
    BrasskeepServer::BinaryReader reader(file->Remaining());
    table.Clear();
    table.Load(reader);
    EXPECT_TRUE(reader.AtEnd()) << table.GetFileName();
}

}  // namespace BrasskeepTest
