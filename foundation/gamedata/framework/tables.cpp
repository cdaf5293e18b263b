#include "foundation/gamedata/framework/tables.h"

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

std::span<IDatabase* const> AllTables() {
    // The hand-written parameter tables keep their data in statics; one object each serves.
    static GameParameters gameParameters;
    static GameParametersStr gameParametersStr;
    static CardsDB cards;
    static UnitsDB units;
    static DecksDB decks;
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
    return tables;
}

IDatabase* FindTable(std::string_view fileName) {
    for (IDatabase* table : AllTables()) {
        if (table->GetFileName() == fileName) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepServer::GameData
