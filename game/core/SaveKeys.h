#pragma once

#include <string>

// Every key of the save store. A name that ends in an underscore is a prefix, completed by a
// decimal id (SaveDataManager::getWithId / setWithId, or SaveKeys::withId). Kinds and defaults
// are given beside each key; reads use READ_CACHED unless noted.
namespace SaveKeys {

// ---- progress and economy ----
inline constexpr const char* GOLD = "gold";                                      // big, 0
inline constexpr const char* BACKGROUND_GOLD = "background_gold";                // big, 0: offline gold carried over
inline constexpr const char* MAX_GOLD = "max_gold";                              // big, 0: written only when larger
inline constexpr const char* RELIC_COUNT = "relic_count";                        // big, 0: every write is flushed
inline constexpr const char* DIAMOND_COUNT = "diamond_count";                    // big, 0: bought + free
inline constexpr const char* DIAMOND_P_COUNT = "diamond_p_count";                // big, 0: bought, READ_DATABASE
inline constexpr const char* DIAMOND_F_COUNT = "diamond_f_count";                // big, 0: free, READ_DATABASE
inline constexpr const char* LEVEL = "level";                                    // int, 1
inline constexpr const char* STAGE = "stage";                                    // int, 1
inline constexpr const char* IS_BOSS_ESCAPE = "is_boss_escape";                  // int, 0
inline constexpr const char* PLAYER_LEVEL = "player_level_";                     // int, 1: the whole key, no id follows
inline constexpr const char* PLAYER_SKILL_LEVEL_ = "player_skill_level_";        // + skill id 1..7; int, 0
inline constexpr const char* SELECTED_PLAYER_NUMBER = "selected_player_number";  // int, 0 (class 0..3)
inline constexpr const char* NPC_LEVEL_ = "npc_level_";                          // + hero id; int, 0
inline constexpr const char* NPC_HP_LEVEL_ = "npc_hp_level_";                    // + hero id; int, 0
inline constexpr const char* NPC_HP_ = "npc_hp_";                                // + hero id; big, 0
inline constexpr const char* NPC_DIED_ = "npc_died_";                            // + hero id; int, 0
inline constexpr const char* NPC_NAME_ = "npc_name_";  // + hero id (0 = player); text, READ_CACHED_NO_DEFAULT
inline constexpr const char* ARTIFACT_LEVEL_ = "artifact_level_";        // + artifact id; int, 0
inline constexpr const char* ARTIFACT_SEED = "artifact_seed";            // int, always stored before it is read
inline constexpr const char* IS_KILLED_ENEMY_ = "is_killed_enemy_";      // + enemy id; int, 0
inline constexpr const char* ACHIEVEMENT_COUNT_ = "achievement_count_";  // + type 1..11; big, 1 for type 2, else 0
inline constexpr const char* ACHIEVEMENT_ACQUIRED_LEVEL_ = "achievement_acquired_level_";  // + type; int, 0
inline constexpr const char* MAX_PLAYER_LV = "max_player_lv";                              // int, 1: only when larger
inline constexpr const char* MAX_TOTAL_ATK_LV = "max_total_atk_lv";                        // int, 1: only when larger
inline constexpr const char* MAX_TOTAL_ARMOR_LV = "max_total_armor_lv";                    // int, 1: only when larger
inline constexpr const char* MAX_MISSON_NUM = "max_misson_num";  // int, 1: only when larger (spelled so)

// ---- start-up, settings and services ----
inline constexpr const char* IS_FIRST_BOOT = "isFirstBoot";    // int, 0: 0 first boot, 1 normal, 2 prestige pending
inline constexpr const char* TOKEN = "token";                  // text, ""
inline constexpr const char* BANNED = "banned";                // int, 0
inline constexpr const char* LANGUAGE_TYPE = "language_type";  // int, device language; READ_OR_CREATE
inline constexpr const char* EFFECT_LEVEL = "effect_level";    // int, 2
inline constexpr const char* BGM_VOLUME = "bgm_volume";        // int, 100
inline constexpr const char* SE_VOLUME = "se_volume";          // int, 100
inline constexpr const char* TUTORIAL_ = "tutorial_";          // + tutorial id; int, 0
inline constexpr const char* IS_RATED = "is_rated";            // int, 0
inline constexpr const char* PURCHASED_COUNT_ = "purchased_count_";          // + store product id; int, 0
inline constexpr const char* RANKING_SCORE_ = "ranking_score_";              // + ranking type; int, -1 = not joined
inline constexpr const char* LAST_ENEMY_BEAT_TIME = "last_enemy_beat_time";  // int (epoch s), -1 = never
inline constexpr const char* TOTAL_PLAYING_TIME = "total_playing_time";      // int (s), 0
inline constexpr const char* TIME_POINT_ = "time_point_";  // + point 0..35; int (epoch s), -1 = not set

// The suffix of a big value's exponent row.
inline constexpr const char* BIG_EXPONENT_SUFFIX = "_mult";

// Defaults that are not 0.
inline constexpr int DEFAULT_LEVEL = 1;
inline constexpr int DEFAULT_STAGE = 1;
inline constexpr int DEFAULT_PLAYER_LEVEL = 1;
inline constexpr int DEFAULT_MAX_SINCE_START = 1;  // the four max_* records
inline constexpr int DEFAULT_EFFECT_LEVEL = 2;
inline constexpr int DEFAULT_VOLUME = 100;
inline constexpr int DEFAULT_RANKING_SCORE = -1;
inline constexpr int DEFAULT_TIME = -1;               // time points and last_enemy_beat_time
inline constexpr int WORLDS_REACHED_ACHIEVEMENT = 2;  // its progress starts at 1

// A prefix completed by a decimal id (a minus sign for a negative id).
inline std::string withId(const std::string& prefix, long long id) { return prefix + std::to_string(id); }

}  // namespace SaveKeys
