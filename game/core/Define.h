#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>

// The sprite sheets of the game. Define::PLISTS holds each one's frame-name prefix and sheet name.
enum class Plist : int {
    PARTS = 0,
    UI = 1,
    MISSION = 2,
    PLAYER_THUMB = 3,
    HERO_THUMB = 4,
    ARTIFACTS_THUMB = 5,
    KVL_THUMB = 6,
    ACHIEVEMENT_THUMB = 7,
    ENEMY_TEXT = 8,
    MISSION_TEXT = 9,
    SOLDIER_TEXT = 10,
    SOLDIER_IMG = 11,
    COIN_GET = 12,
    COIN_TOUCH = 13,
    TAP = 14,
    PARTS_SPECIAL = 15,
};

// The glyph sets of the number labels; each value indexes Define::NUMBER_IMAGES.
enum NumberImg : int {
    NUMBER_IMG_CURRENT_TIME_TEXT = 0,
    NUMBER_IMG_BTN_TEXT = 1,
    NUMBER_IMG_GOLD = 2,
    NUMBER_IMG_ENEMY_HP_TEXT = 3,
    NUMBER_IMG_WAVE_TEXT = 4,
    NUMBER_IMG_BOSS_TIME_COUNT_TEXT = 5,
    NUMBER_IMG_UI_LIST_TEXT = 6,
    NUMBER_IMG_UI_LIST_ARMOR_TEXT = 7,
    NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT = 8,
    NUMBER_IMG_INFO_STATUS_TEXT = 9,
    NUMBER_IMG_GAME_FIELD_TEXT = 10,
};

// The game's fixed numbers and texts. Tuning the game means changing them here; nothing in it
// changes while the game runs.
//
// Every user-visible text is a table of four entries per row: row k in language index l
// (0 Japanese, 1 English, 2 Traditional Chinese, 3 Simplified Chinese, as Util::getLang gives it)
// is entry k * 4 + l. Placeholders the callers replace (first occurrence only): "(num)", "(name)"
// and "%s".
class Define {
public:
    Define() = delete;

    template <std::size_t Rows>
    using TextTable = std::array<const char*, Rows * 4>;

    // Drawing depths (local z order; larger is drawn later).
    static constexpr int ZORDER_GOLD = 7000;
    static constexpr int ZORDER_BULLET = 8000;
    static constexpr int ZORDER_DAMAGE = 8500;
    static constexpr int ZORDER_HUD = 9000;
    static constexpr int ZORDER_SKILL_EFFECT = 10000;
    static constexpr int ZORDER_MENU = 11000;
    static constexpr int ZORDER_ANIMATION = 12000;
    static constexpr int ZORDER_BOSS_EVENT = 13000;
    static constexpr int ZORDER_FULLSCREEN = 14000;
    static constexpr int ZORDER_DIALOG = 15000;
    static constexpr int ZORDER_FOREGROUND = 2147483646;
    static constexpr int ZORDER_TAP_EFFECT = 2147483647;

    // Layout of the 540 x 960 design screen, in design points.
    static constexpr float width = 540;
    static constexpr float height = 960;
    static constexpr float padding = 10;
    static constexpr float menu_width = 516;
    static constexpr float menu_height = 349;
    static constexpr float menu_contents_width = 520;
    static constexpr float menu_contents_height = 271;
    static constexpr float menu_item_width = 480;
    static constexpr float menu_border_padding = 8;
    static constexpr float menu_close_button_height = 28;
    static constexpr float menu_header_height = 70;
    static constexpr float menu_button_height = 60;
    static constexpr float player_x = 266;
    static constexpr float player_y = 230;
    static constexpr float player_scale = 0.85f;
    static constexpr float enemy_area_bullet_x = 266;
    static constexpr float enemy_area_bullet_y = 250;
    static constexpr float npc_area_bullet_x = 270;
    static constexpr float npc_area_bullet_y = 500;
    static constexpr float player_area_bullet_x = 329;
    static constexpr float player_area_bullet_y = 540;
    static constexpr float GOLD_RANDOM_WIDTH = 320;

    // Tap counter: more than TAP_NUM_FOR_UI_CLOSE taps within TIME_FOR_UI_CLOSE seconds hide the
    // menus; NON_TAP_TIME_FOR_UI_OPEN seconds without a tap show them again.
    static constexpr int TAP_NUM_FOR_UI_CLOSE = 5;
    static constexpr float TIME_FOR_UI_CLOSE = 1.0f;
    static constexpr float NON_TAP_TIME_FOR_UI_OPEN = 0.25f;

    // Economy, rewards and advertisements (times in seconds).
    static constexpr int INITIAL_RELIC_COUNT = 0;
    static constexpr int INITIAL_FREE_DIAMOND_COUNT = 0;
    static constexpr int INITIAL_PURCHASED_DIAMOND_COUNT = 0;
    static constexpr float GOLD_EFFECT = 0.2f;         // extra gold share of the video-gold effect
    static constexpr int GOLD_EFFECT_TIME = 14400;     // length of the video-gold effect
    static constexpr int DIA_EFFECT_TIME = 3600;       // length of the video-diamond effect
    static constexpr int GOLD_PUSH_TIME = 86400;       // delay of the offline-gold notification
    static constexpr int BACK_GROUND_GOLD_RATE = 100;  // divisor of the offline-gold formula
    static constexpr int PRESTIGE_THRESHOLD = 500;     // player level from which prestige is offered

    // Supply drops (seconds, counts and factors).
    static constexpr int SUPPLY_DROP_TIME = 100;
    static constexpr int SUPPLY_SAFE_TIME = 10;
    static constexpr int SUPPLY_PINCH_TIME = 5;
    static constexpr int SUPPLY_GOLD_COUNT = 10;
    static constexpr int SUPPLY_VIDEOGOLD_COUNT = 15;
    static constexpr int SUPPLY_GOLD_COEFFICIENT = 50;
    static constexpr int SUPPLY_VIDEOGOLD_COEFFICIENT = 500;
    static constexpr int SUPPLY_GET_DIAMOND_NUM = 2;
    static constexpr int SUPPLY_GET_VIDEODIAMOND_NUM = 10;
    static constexpr int SUPPLY_GET_RELIC_NUM = 1;

    // Battle and heroes, before artifacts change them.
    static constexpr int STAGE_COUNT = 11;
    static constexpr int BOSS_TIME = 30;
    static constexpr int NPC_REVIVE_TIME = 1800;
    static constexpr float NPC_STEALTH_TIME = 5.0f;
    static constexpr float NPC_REVIVE_DIAMOND_RATE = 1.0f;  // diamonds per minute of revive time left
    static constexpr int ATTACK_COUNT = 20;
    static constexpr float BONUS_ENEMY_RATE = 0.03f;
    static constexpr float BASE_CRITICAL_RATIO = 0.05f;

    // The three battle constants as the owned artifacts change them, read afresh on every call:
    // the stage count (artifact 18), the boss countdown in seconds (artifact 19) and the seconds a
    // dead hero needs to return (artifact 21). Each owned artifact of the id adds its effect to the
    // running value in single precision, truncated back to an int (11 - 1.5 gives 9 stages).
    static int getStageCount();
    static int getBossTime();
    static int getNpcReviveTime();

    // Chance in percent of an interstitial, by occasion 0 to 3 (shown when a draw % 1000 < p * 10).
    static constexpr std::array<float, 4> interstitialRatePercent = {50, 10, 50, 100};
    // Relic price of drawing a new artifact, by the number of artifacts already owned.
    static constexpr std::array<int, 25> RELIC_GET_PRICE = {1,    3,    7,     13,    22,    36,    57,   88,   134,
                                                            201,  298,  439,   643,   934,   1352,  1947, 2793, 3992,
                                                            5689, 8085, 11460, 16200, 22870, 32220, 45310};
    // Weight of each supply kind (the rows of SUPPLY_MESSAGES) when a drop is chosen; sum 95.
    static constexpr std::array<int, 12> SUPPLY_APPEARING_WEIGHT = {9, 9, 9, 9, 9, 7, 9, 11, 8, 6, 8, 1};

    // Which ranking counter an event ranks by.
    enum RANKING_TYPE : int {
        RANKING_TYPE_TAP = 0,       // taps
        RANKING_TYPE_PRESTIGE = 1,  // prestiges
    };

    // Sprite sheets: the file is "lumaform/" + prefix + name + ".plist", a frame is prefix + frame name.
    struct PlistEntry {
        const char* prefix;
        const char* name;
    };
    static constexpr std::array<PlistEntry, 16> PLISTS = {{
        {"parts/", "parts"},
        {"ui/", "ui"},
        {"ui/mission/", "mission"},
        {"player_thumb/", "player_thumb"},
        {"hero_thumb/", "hero_thumb"},
        {"artifacts_thumb/", "artifacts_thumb"},
        {"kvl_thumb/", "kvl_thumb"},
        {"achivement_thumb/", "achivement_thumb"},
        {"database/enemy_text/", "enemy_text"},
        {"database/mission_text/", "mission_text"},
        {"database/solder_text/", "solder_text"},
        {"database/solder_img/", "solder_img"},
        {"effect_ui/coin_get/", "images"},
        {"effect_ui/coin_touch/", "images"},
        {"effect_ui/tap/", "images"},
        {"parts_special/", "parts_special"},
    }};

    // Number glyphs: the frame of character c is "text/" + folder + "/" + prefix + "_" + numberMap[c] + ".png".
    struct NumberImageEntry {
        const char* folder;
        const char* prefix;
    };
    static constexpr std::array<NumberImageEntry, 11> NUMBER_IMAGES = {{
        {"current_time_text", "current_time_text"},
        {"btn_text", "btn_text"},
        {"gold", "gold_text"},
        {"enemy_hp_text", "enemy_hp_text"},
        {"wave_text", "wave_text"},
        {"boss_time_count_text", "boss_time_count_text"},
        {"ui_list_text", "ui_list_text"},
        {"ui_list_armor_text", "ui_list_armor_text"},
        {"ui_half_window_header_text", "ui_half_window_header_text"},
        {"info_status_text", "info_status_text"},
        {"game_field_text", "game_field_text"},
    }};
    // Character -> glyph part of its frame name (68 entries); a character outside it has no glyph.
    static const std::map<char, std::string> numberMap;

    // Interface font by language index.
    static constexpr std::array<const char*, 4> ui_font = {
        "lumaform/font/sourcehansans.ttf",
        "lumaform/font/sourcehansans.ttf",
        "lumaform/font/sourcehansansTW.otf",
        "lumaform/font/sourcehansansCN.otf",
    };

    // Store product id of the one-time beginner diamond pack: the package id + ".diamond8".
    static const std::string beginner_item;

    // Shakes on a critical tap: three alternatives each, an alternative being three relative moves
    // (seconds, dx, dy) run in order.
    struct ShakeStep {
        float seconds;
        float dx;
        float dy;
    };
    using Shake = std::array<ShakeStep, 3>;
    using ShakeTable = std::array<Shake, 3>;
    static constexpr ShakeTable bgShakes = {{
        {{{0.033f, 3, 3}, {0.066f, -4, -7}, {0.1f, 1, 4}}},
        {{{0.033f, 1, -2}, {0.066f, -3, 5}, {0.1f, 2, -3}}},
        {{{0.033f, -2, 1}, {0.066f, 5, -2}, {0.033f, -3, 1}}},
    }};
    static constexpr ShakeTable playerShakes = {{
        {{{0.066f, 0, -1}, {0.066f, 0, 2}, {0.066f, 0, -1}}},
        {{{0.066f, 0, 1}, {0.066f, 0, -2}, {0.066f, 0, 1}}},
        {{{0.033f, 1, 2}, {0.066f, -2, -3}, {0.1f, 1, 1}}},
    }};
    static constexpr ShakeTable npcShakes = {{
        {{{0.066f, -1, 0}, {0.066f, 2, 0}, {0.066f, -1, 0}}},
        {{{0.066f, 1, 0}, {0.066f, -2, 0}, {0.066f, 1, 0}}},
        {{{0.033f, 1, 2}, {0.066f, -2, -3}, {0.1f, 1, 1}}},
    }};
    static constexpr ShakeTable enemyShakes = {{
        {{{0.066f, -1, -1}, {0.066f, 2, 2}, {0.066f, -1, -1}}},
        {{{0.066f, 1, -1}, {0.066f, -2, 2}, {0.066f, 1, -1}}},
        {{{0.033f, 1, 2}, {0.066f, -2, -3}, {0.1f, 1, 1}}},
    }};

    // Text tables.
    static const TextTable<1> CLOSE;
    // Row 0 diamonds, row 1 relics.
    static const TextTable<2> RANKING_REWARD_ITEM;
    static const TextTable<1> RANKING_DETAILS;
    // Row 0 taps, row 1 prestiges.
    static const TextTable<2> RANKING_TYPE_NAME;
    // "%s" is the time the results are published.
    static const TextTable<1> RANKING_BUTTON_IN_AGGREGATE_DETAIL;
    static const TextTable<1> RANKING_BUTTON_IN_AGGREGATE;
    static const TextTable<1> RANKING_BUTTON_JOINING;
    static const TextTable<1> RANKING_BUTTON_JOIN;
    static const TextTable<1> RANKING_OVERVIEW;
    static const TextTable<1> RANKING_REWARD_LIST;
    static const TextTable<1> RANKING_EVENT_TITLE;
    static const TextTable<1> RANKING;
    // Row 0 title, row 1 message.
    static const TextTable<2> CONNECTION_CHECK_DIALOG;
    static const TextTable<1> WILL_YOU_EXIT;
    // Row 0 title, row 1 message: the launch found the save data damaged and kept it aside.
    static const TextTable<2> SAVE_DATA_DAMAGED_DIALOG;
    // "(num)" is the offline gold.
    static const TextTable<1> MEDAL_GET_PUSH;
    static const TextTable<1> NPC_REVIVED_PUSH;
    // Row 0 yes, row 1 no.
    static const TextTable<2> MEDAL_UP_DIALOG_BUTTON;
    // Row 0 yes, row 1 no.
    static const TextTable<2> BEGINNER_ITEM_DIALOG_BUTTON;
    // Row 0 yes, row 1 no.
    static const TextTable<2> REVIEW_DIALOG_BUTTON;
    // Two entries per soldier class: 2 x class + 0 Japanese, 2 x class + 1 English.
    static const std::array<const char*, 8> DATABASE_SOLDER_DESCRIPTIONS;
    // Row 0 title, 1 menu item text, 2 to 5 dialog lines, 6 button.
    static const TextTable<7> PRESTIGE_DIALOG;
    static const TextTable<1> SWITCH_LANGUAGE_DIALOG;
    static const TextTable<1> DIAMOND_SHORTAGE_DIALOG;
    static const TextTable<1> SETTING_BACKUP_FAILED;
    static const TextTable<1> SETTING_BACKUP_SUCCESS;
    static const TextTable<1> SETTING_BACKUP_LASTTIMEDATE;
    static const TextTable<1> SETTING_BACKUP_SUCCESS_NOTICE;
    static const TextTable<1> SETTING_BACKUP_NOTICE_2;
    static const TextTable<1> SETTING_BACKUP_NOTICE;
    static const TextTable<1> SETTING_BACKUP_CONFIRMATION;
    static const TextTable<1> SETTING_BACKUP_BUTTON;
    static const TextTable<1> SETTING_BACKUP_PROGRESS;
    static const TextTable<1> SETTING_POLICY_BUTTON;
    // Row 0 header, 1 on (normal effects), 2 off (reduced).
    static const TextTable<3> SETTING_QUALITY_BUTTON;
    static const TextTable<1> ACHIEVEMENT_BUTTON_TITLE;
    static const TextTable<1> BEGINEER_IAP;
    static const TextTable<1> REVIEW_REQUEST;
    static const TextTable<1> PLAY_THANKS;
    static const TextTable<1> SHOP_BONUS_MESSAGES;
    static const TextTable<1> SHOP_PURCHASE_BUTTON_TITLE;
    static const TextTable<1> SHOP_EXCHANGE_BUTTON_TITLE;
    static const TextTable<1> NPC_TO_RETURN;
    static const TextTable<1> NPC_MIA;
    static const TextTable<1> NPC_RETURN;
    static const TextTable<1> NPC_GET_BUTTON_TITLE;
    static const TextTable<1> NPC_ALREADY_ALIVE_DIALOG;
    // "(num)" diamonds, "(name)" the hero.
    static const TextTable<1> NPC_REVIVE_DIALOG;
    static const TextTable<1> PLAYER_SKILL_BUTTON_TITLE;
    static const TextTable<1> PLAYER_LEVEL_UP_DESCRIPTION;
    // Row r - 1 names record row r (1 to 19); row 19 the play time.
    static const TextTable<20> CONFIRMATION_ITEM_NAMES;
    static const TextTable<1> ARTIFACT_GETTER_BUTTON_TITLE;
    static const TextTable<1> ARTIFACT_GETTER_COMPLETED;
    static const TextTable<1> ARTIFACT_GETTER_DESCIRPTION;
    static const TextTable<1> ARTIFACT_GETTER_TITLE;
    static const TextTable<1> ALREADY_WATCH_MOVIE;
    static const TextTable<1> VIDEO_REWARD_NOT_PREPARED;
    static const TextTable<1> VIDEO_REWARD_FAILED;
    static const TextTable<1> GET_BACKGROUND_GOLD;
    static const TextTable<1> GET_GOLD_EFFECT;
    static const TextTable<1> SELECT_WATCH_MOVIE;
    // One row per supply kind; "(num)" is the reward amount.
    static const TextTable<12> SUPPLY_MESSAGES;
    // One row per soldier class.
    static const TextTable<4> EFFECT_DESCRIPTION;
    // One row per soldier class.
    static const TextTable<4> SELECTED_PLAYER_KIND;
    static const TextTable<1> EFFECT;
    static const TextTable<1> SELECTED_PLAYER;
    static const TextTable<1> PLAYER_SELECT_SCENE_BUTTON;
    static const TextTable<1> PLAYER_SELECT_SCENE_DESCRIPTION;
    static const TextTable<1> PLAYER_SELECT_SCENE_TITLE;
    static const TextTable<1> ENTER_NICKNAME_DIALOG;
    static const TextTable<1> ENTER_PLAYER_NICKNAME_DIALOG;
    static const TextTable<1> PLAYER;
};
