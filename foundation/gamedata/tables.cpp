/*
 * Gathers the game's data tables into one fixed, ordered array of pointers and finds a table in it
 * by file name. The array and the five table objects owned here are built on the first call and
 * then live for the rest of the process, so each call hands out the same objects. The search walks
 * that same array, so a table left out of it can't be found by name.
 */
#include "foundation/gamedata/tables.h"

#include "foundation/gamedata/achievements_db.h"
#include "foundation/gamedata/battle_tables.h"
#include "foundation/gamedata/cards_db.h"
#include "foundation/gamedata/challenges_db.h"
#include "foundation/gamedata/cool_down_db.h"
#include "foundation/gamedata/craft_chances_db.h"
#include "foundation/gamedata/craft_groups_db.h"
#include "foundation/gamedata/daily_rewards_db.h"
#include "foundation/gamedata/decks_db.h"
#include "foundation/gamedata/game_parameters.h"
#include "foundation/gamedata/inapps_db.h"
#include "foundation/gamedata/level_experience_db.h"
#include "foundation/gamedata/look_tables.h"
#include "foundation/gamedata/missions_db.h"
#include "foundation/gamedata/paying_user_groups_db.h"
#include "foundation/gamedata/player_tables.h"
#include "foundation/gamedata/revolver_suggestions_db.h"
#include "foundation/gamedata/rewards_db.h"
#include "foundation/gamedata/shop_items_test_db.h"
#include "foundation/gamedata/skulls_boxes_db.h"
#include "foundation/gamedata/suggestions_db.h"
#include "foundation/gamedata/units_db.h"
#include "foundation/gamedata/upgrade_slots_db.h"
#include "foundation/gamedata/upgrades_db.h"
#include "foundation/gamedata/weapon_tables.h"

namespace BrasskeepServer::GameData {

std::span<IDatabase* const> AllTables() {
    // The hand-written parameter tables keep their data in statics; one object each serves.
    static GameParameters gameParameters;
    static GameParametersStr gameParametersStr;
    static CardsDB cards;
    static UnitsDB units;
    static DecksDB decks;
    // Position matters: the loader follows this order and reads the translations right after the
    // first entry, so a new table goes after whatever its loading depends on. The Instance() calls
    // run while this static is being initialized, so a table constructor must not call AllTables
    // or FindTable, which would re-enter the initialization.
    static IDatabase* const tables[] = {
        &gameParameters,
        &gameParametersStr,
        &cards,
        &units,
        &WeaponsDB::Instance(),
        &AmmoDB::Instance(),
        &WeaponsVisualDB::Instance(),
        &CoversDB::Instance(),
        &ColorsDB::Instance(),
        &CharactersDB::Instance(),
        &RageDB::Instance(),
        &BuffsDB::Instance(),
        &AIDataDB::Instance(),
        &PvpGroupsDB::Instance(),
        &LanguagesDB::Instance(),
        &decks,
        &MissionsDB::Instance(),
        &ChallengesDB::Instance(),
        &CoolDownDB::Instance(),
        &LevelExperienceDB::Instance(),
        &RewardsDB::Instance(),
        &UpgradesDB::Instance(),
        &UpgradeSlotsDB::Instance(),
        &SuggestionsDB::Instance(),
        &RevolverSuggestionsDB::Instance(),
        &RevolverSuggestionsCountDB::Instance(),
        &AchievementsDB::Instance(),
        &AchievementsByStoreDB::Instance(),
        &CraftChancesDB::Instance(),
        &CraftGroupsDB::Instance(),
        &DailyRewardsDB::Instance(),
        &InappsDB::Instance(),
        &PayingUserGroupsDB::Instance(),
        &ShopItemsTestDB::Instance(),
        &SkullsBoxesDB::Instance(),
    };
    // The span refers to the static array, so callers may keep it; they can change the tables but
    // not the pointers.
    return tables;
}

IDatabase* FindTable(std::string_view fileName) {
    for (IDatabase* table : AllTables()) {
        // The match is exact, including case, and the first hit wins, so a second table with the
        // same file name would be unreachable here.
        if (table->GetFileName() == fileName) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::GameData
