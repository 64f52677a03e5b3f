#pragma once

#include <boost/multiprecision/cpp_int.hpp>

// The eleven stepped achievement counters and the number of steps claimed of each. It keeps no
// state of its own: the progress of type t lives under "achievement_count_" + t and the claimed
// steps under "achievement_acquired_level_" + t. Every write, changed or not, posts
// AchievementNoticeUpdateEvent so that the head-up display re-checks its mark.
class PlayerAchievement {
public:
    // The "achievements_id" of the master data.
    enum AchievementType : int {
        ACHIEVEMENT_MAX_GOLD = 1,        // the most gold held
        ACHIEVEMENT_WORLDS = 2,          // worlds reached (starts at 1)
        ACHIEVEMENT_MAX_TAP_DAMAGE = 3,  // highest damage of one tap
        ACHIEVEMENT_DPS = 4,             // damage per second
        ACHIEVEMENT_TAPS = 5,            // taps
        ACHIEVEMENT_NPC_LEVELS = 6,      // hero levels
        ACHIEVEMENT_PRESTIGES = 7,       // prestiges
        ACHIEVEMENT_ENEMIES_KILLED = 8,  // enemies defeated
        ACHIEVEMENT_ARTIFACTS = 9,       // the most artifacts owned
        ACHIEVEMENT_CRITICAL_TAPS = 10,  // critical taps
        ACHIEVEMENT_SUPPLIES = 11,       // supply drops taken
    };
    static constexpr int FIRST_TYPE = ACHIEVEMENT_MAX_GOLD;
    static constexpr int LAST_TYPE = ACHIEVEMENT_SUPPLIES;

    // Created on first use and never destroyed.
    static PlayerAchievement* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    virtual ~PlayerAchievement() = default;
    PlayerAchievement(const PlayerAchievement&) = delete;
    PlayerAchievement& operator=(const PlayerAchievement&) = delete;

    boost::multiprecision::cpp_int getAchievementProgress(int type);
    void setAchievementProgress(int type, const boost::multiprecision::cpp_int& progress);
    int getAchievementAcquired(int type);
    void setAchievementAcquired(int type, int steps);

    // True when the achievements table has the next step (claimed steps + 1) of the type and the
    // progress has reached its quota; false once every step is claimed.
    bool isNextAcquirable(int type);
    // True when any type from 1 to 11 has a step ready to be claimed.
    bool isThereAchievedButNotAcquired();

private:
    static PlayerAchievement* instance;
    PlayerAchievement() = default;
};
