/*
 * Holds one fixed list of table objects and derives the exporter's and the loader's views from it.
 * TableRegistry builds the list on its first call; AllTables and LoadedTables each filter it once
 * through Tables and keep the resulting pointers, and FindTable searches the full view. The views
 * share the same objects, so a table filled through one is seen filled through the other. The
 * pointers are not owned by the views.
 */
#include "foundation/gamedata/framework/tables.h"

#include <vector>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/look_tables.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/battle/weapon_tables.h"
#include "foundation/gamedata/campaign/achievements_db.h"
#include "foundation/gamedata/campaign/challenges_db.h"
#include "foundation/gamedata/campaign/cool_down_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/campaign/level_experience_db.h"
#include "foundation/gamedata/campaign/missions_db.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "foundation/gamedata/campaign/upgrade_slots_db.h"
#include "foundation/gamedata/campaign/upgrades_db.h"
#include "foundation/gamedata/economy/craft_chances_db.h"
#include "foundation/gamedata/economy/craft_groups_db.h"
#include "foundation/gamedata/economy/daily_rewards_db.h"
#include "foundation/gamedata/economy/inapps_db.h"
#include "foundation/gamedata/economy/paying_user_groups_db.h"
#include "foundation/gamedata/economy/revolver_suggestions_db.h"
#include "foundation/gamedata/economy/shop_items_test_db.h"
#include "foundation/gamedata/economy/skulls_boxes_db.h"
#include "foundation/gamedata/economy/suggestions_db.h"
#include "foundation/gamedata/framework/game_parameters.h"

namespace BrasskeepServer::GameData {

namespace {

// Keeps registry order, which becomes the load order. With loadedOnly true, an entry whose loaded
// flag is false is skipped; with false, every entry passes.
std::vector<IDatabase*> Tables(bool loadedOnly) {
    std::vector<IDatabase*> tables;
    for (const RegisteredTable& entry : TableRegistry()) {
        if (entry.loaded || !loadedOnly) {
            tables.push_back(entry.table);
        }
    }
    return tables;
}

}  // namespace

std::span<const RegisteredTable> TableRegistry() {
    // Static because the registry stores their addresses and callers keep those pointers after the
    // call returns.
    static GameParameters gameParameters;
    static GameParametersStr gameParametersStr;
    static UnitsDB units;
    static CardsDB cards;
    static DecksDB decks;
    // The first entry must stay the languages table: LoadAllTables loads the front of the order,
    // then the translations, before the rest. The flag also decides downloads, since
    // IsDataFileName accepts table names from the load order only.
    static const RegisteredTable registry[] = {
        {&LanguagesDB::Instance(), true},
        {&gameParameters, true},
        {&gameParametersStr, false},
        {&PvpGroupsDB::Instance(), true},
        {&BuffsDB::Instance(), true},
        {&UpgradesDB::Instance(), true},
        {&UpgradeSlotsDB::Instance(), true},
        {&CraftChancesDB::Instance(), true},
        {&RewardsDB::Instance(), true},
        {&DailyRewardsDB::Instance(), true},
        {&WeaponsVisualDB::Instance(), true},
        {&ColorsDB::Instance(), true},
        {&MissionsDB::Instance(), true},
        {&CharactersDB::Instance(), true},
        {&ChallengesDB::Instance(), true},
        {&LevelExperienceDB::Instance(), true},
        {&InappsDB::Instance(), true},
        {&WeaponsDB::Instance(), true},
        {&units, true},
        {&cards, true},
        {&decks, true},
        {&AchievementsDB::Instance(), true},
        {&AchievementsByStoreDB::Instance(), true},
        {&SuggestionsDB::Instance(), true},
        {&RevolverSuggestionsDB::Instance(), true},
        {&AIDataDB::Instance(), true},
        {&CoolDownDB::Instance(), true},
        {&CraftGroupsDB::Instance(), true},
        {&RageDB::Instance(), true},
        {&AmmoDB::Instance(), true},
        {&ShopItemsTestDB::Instance(), true},
        {&PayingUserGroupsDB::Instance(), true},
        {&RevolverSuggestionsCountDB::Instance(), true},
        {&SkullsBoxesDB::Instance(), true},
        {&CoversDB::Instance(), true},
    };
    return registry;
}

std::span<IDatabase* const> AllTables() {
    // Built once and kept, so the returned span stays valid between calls.
    static const std::vector<IDatabase*> tables = Tables(false);
    return tables;
}

std::span<IDatabase* const> LoadedTables() {
    static const std::vector<IDatabase*> tables = Tables(true);
    return tables;
}

// The match is exact and case-sensitive, on the file name without extension. It searches the full
// list, so "GameParametersStr" is found although the loader skips it.
IDatabase* FindTable(std::string_view fileName) {
    for (IDatabase* table : AllTables()) {
        if (table->GetFileName() == fileName) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::GameData
