/*
 * Collects compile-time settings, ids, limits and names in one class that is never instantiated.
 * Code reads them as Constants::NAME, and ToString joins the three version texts into one line. A
 * changed value takes effect only in code that is rebuilt.
 */
#pragma once
// Build-wide named values. Times named PVP_* and *_TIMEOUT_IN_MS are milliseconds; the float timers
// are seconds.

#include <string>
#include <string_view>

namespace BrasskeepServer {

class Constants {
  public:
    Constants() = delete;

    static constexpr bool IS_OFFLINE_BUILD = false;
    static constexpr bool SHOW_FPS = true;
    static constexpr bool IS_PREVIEW_BUILD = false;
    static constexpr bool GENERATE_OPTIONAL_MISSIONS = false;
    static constexpr bool FACEBOOK_AND_TWITTER_REWARDS = false;
    static constexpr int FREE_CARDS_DECK_ID = 3;
    // The text constants are views of string literals, which live as long as the program, so
    // copies of the view stay valid.
    static constexpr std::string_view FAKE_ACCOUNT_FILE = "fake_account_data";
    static constexpr std::string_view SAVE_GAME_SUFFIX = "saved_game";
    static constexpr bool MOBS_USE_AOE_BUFFS = true;
    static constexpr int CRAFT_GROUP_DEFAULT = 0;
    // Zero is a real group here, so a test for a card that can't be crafted has to compare with -1
    // and not with 0.
    static constexpr int CRAFT_GROUP_NOT_CRAFTABLE = -1;
    static constexpr int CRAFT_GROUP_HONORED_CARDS = 6;
    static constexpr int RECONNECT_ATTEMPTS = 3;
    static constexpr float DEVICE_WAKEUP_FROM_SLEEP_TIMER = 5.0f;
    // An int in milliseconds, so 5000 lasts as long as the 5.0f seconds of the timer above.
    static constexpr int PVP_TURN_RESERVE_TIME = 5000;
    static constexpr int PVP_QTE_RESERVE_TIME = 10000;
    static constexpr int PVP_ROTATE_MIN_TIME = 1000;
    static constexpr int PVP_MOVE_MIN_TIME = 3000;
    static constexpr int PVP_START_DELAY = 5000;
    static constexpr int DEFAULT_PVP_MISSION_ID = 1069;
    // These are mission ids, not times, despite the PVP_ prefix. Each name repeats its number, so
    // the two must change together.
    static constexpr int PVP_MISSION_3098 = 3098;
    static constexpr int PVP_MISSION_3101 = 3101;
    static constexpr int PVP_MISSION_4139 = 4139;
    static constexpr int LAST_TUTORIAL_CHALLENGE_ID = 38;
    // Versions are plain text. Comparing them with < would go character by character and put
    // "0.0.10" before "0.0.2".
    static constexpr std::string_view BUILD_VERSION = "0.0.1";
    static constexpr std::string_view REQUIRED_BUILD_VERSION = "0.0.1";
    static constexpr std::string_view BETA_BUILD_VERSION = "0.0.2";
    static constexpr int MAX_CARDS_IN_DECK_NUM = 3;
    static constexpr float GLITCHES_TIME_DELTA_THRESHOLD = 0.05f;
    static constexpr float GLITCHES_WAIT_TIME_LIMIT = 1.0f;
    static constexpr float FPS_MEASURE_TIME = 5.0f;
    static constexpr std::string_view RANDOM_NUMBER_ID = "Random";
    static constexpr int RANDOM_NUMBER_MIN = 1;
    static constexpr int RANDOM_NUMBER_MAX = 1000;
    static constexpr int LEGENDARY_LEAGUE = 0;
    static constexpr int SKULLS_ARENA_REWARD_DELTA = 5;
    static constexpr std::string_view BUNDLES_LOADING_SCENE_ID = "BundlesLoadingScene";
    static constexpr bool SHOW_DEBUG_UNIT_INFO = false;
    static constexpr int EDITOR_TEST_TARGET_FPS = 60;
    static constexpr int RELEASE_TARGET_FPS = 60;
    static constexpr int IP_V_6_SERVER_TIMEOUT_IN_MS = 5000;
    static constexpr int IP_V_4_SERVER_TIMEOUT_IN_MS = 10000;
    static constexpr int IPHONE_X_WIDTH = 2436;
    static constexpr int IPHONE_X_HEIGHT = 1125;
    static constexpr int IPHONE_X_ANCHOR_OFFSET = 100;
    // Cut short from 2436 / 1125, which is about 2.165, so a ratio worked out from the width and
    // height does not equal it exactly.
    static constexpr float IPHONE_X_ASPECT = 2.16f;
    static constexpr std::string_view BUNDLES_INFO_FILE_NAME = "AssetBundlesFileSize";
    static constexpr std::string_view BUNDLES_INFO_BUNDLE = "info";
    static constexpr float HIDE_UNIT_MOVEMENT_SPEED = 50.0f;
    static constexpr int CAMERA_TRACK_PROBABILITY = 28;
    static constexpr bool CAMERA_USE_AUTOFOCUS = false;
    static constexpr float ONE_TIME_FACTOR = 1.0f;
    static constexpr int REWARDS_MAX_DEPTH = 10;
    static constexpr int SKULLS_BOXES_COUNT = 4;

    // Gives "BUILD_VERSION: 0.0.1; REQUIRED_BUILD_VERSION: 0.0.1; BETA_BUILD_VERSION: 0.0.2;" with
    // the closing semicolon. It appends step by step because += takes a string_view directly.
    static std::string ToString() {
        std::string text = "BUILD_VERSION: ";
        text += BUILD_VERSION;
        text += "; REQUIRED_BUILD_VERSION: ";
        text += REQUIRED_BUILD_VERSION;
        text += "; BETA_BUILD_VERSION: ";
        text += BETA_BUILD_VERSION;
        text += ";";
        return text;
    }
};

}  // namespace BrasskeepServer
