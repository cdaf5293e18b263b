/*
 * Checks that the registry of all tables and the list of tables to load agree with each other.
 * File names link the two: they are counted in both lists, looked up through FindTable and
 * compared with the generic table descriptions. The position of the languages table is checked
 * too, because the translation files are named by its records.
 */
#include "foundation/gamedata/framework/tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/framework/table_registry.h"

namespace BrasskeepServer::GameData {
namespace {

// Counts instead of collecting a set, so a name that is listed twice shows up as 2 rather than
// vanishing.
std::map<std::string, int> FileNameCounts(std::span<IDatabase* const> tables) {
    std::map<std::string, int> counts;
    for (const IDatabase* table : tables) {
        ++counts[table->GetFileName()];
    }
    return counts;
}

TEST(TableRegistry, EveryTableFileNameIsRegisteredOnceAndLoadedOnceExceptTheStringParameters) {
    const std::map<std::string, int> all = FileNameCounts(AllTables());
    const std::map<std::string, int> loaded = FileNameCounts(LoadedTables());
    for (const auto& [name, count] : all) {
        EXPECT_EQ(count, 1) << name << " is registered " << count << " times";
        // GameParametersStr is registered but must not be loaded, so 0 is expected for it and 1
        // for the other names. A name missing from the map counts as 0.
        EXPECT_EQ(loaded.contains(name) ? loaded.at(name) : 0, name == "GameParametersStr" ? 0 : 1) << name;
        EXPECT_EQ(FindTable(name)->GetFileName(), name);
    }
    // The loop has shown that all registered names but one are loaded. With the sizes differing by
    // exactly one, no loaded name can be missing from the registry.
    EXPECT_EQ(loaded.size() + 1, all.size()) << "every loaded table is registered";
    EXPECT_EQ(FindTable("NoSuchDB"), nullptr);
}

TEST(TableRegistry, HoldsEveryGenericTableAndTheHandWrittenOnes) {
    for (const GenericTableInfo& info : GENERIC_TABLES) {
        EXPECT_NE(FindTable(info.fileName), nullptr) << info.fileName;
    }
    for (const char* name : {"Cards", "Units", "Decks", "GameParameters", "GameParametersStr"}) {
        EXPECT_NE(FindTable(name), nullptr) << name;
    }
    // The 5 stands for the names in the list above. A new table without a generic description has
    // to be added to both.
    EXPECT_EQ(AllTables().size(), GENERIC_TABLES.size() + 5);
}

TEST(TableRegistry, TheLanguagesLoadFirstSoTheTranslationsCanFollowThem) {
    ASSERT_FALSE(LoadedTables().empty());
    // Compares addresses, so the list must hold the shared instance that the rest of the game data
    // code uses.
    EXPECT_EQ(LoadedTables().front(), &LanguagesDB::Instance());
}

}  // namespace
}  // namespace BrasskeepServer::GameData
