#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/core/PauseType.h"
#include "game/core/Singleton.h"

namespace engine {
class Node;
}

// The number of a time point. Skill s (1 to 7) uses 2 (s - 1) for its effect start and 2 s - 1 for
// its cooldown start; hero n (1 to 10) uses 2 (n + 6) for its death time and 2 n + 13 for its last
// healing time; the two video rewards use 34 and 35.
using TimePointType = int;
constexpr TimePointType TIME_POINT_VIDEO_GOLD = 34;     // start of the video gold bonus (GOLD_EFFECT_TIME)
constexpr TimePointType TIME_POINT_VIDEO_DIAMOND = 35;  // start of the shop's video diamond bonus (DIA_EFFECT_TIME)

// Wall-clock time points (seconds since the epoch, -1 when never set) that keep running while the
// game is closed but stand still while it is paused. A pause does not touch the stored points: the
// milliseconds spent paused are added whenever a point is read, and when the last pause ends every
// point is moved forward by them for good and stored.
//
// Paused time is counted by the battle's frames, but during a purchase by the wall clock: the
// purchase pauses the engine's main loop, so no battle frame would count it.
//
// It also carries two pieces of shared screen state: whether the back key may act and how many
// full-screen layers are open.
class TimeManager : public Singleton<TimeManager> {
    friend class Singleton<TimeManager>;

public:
    static constexpr int TIME_POINT_COUNT = 36;

    ~TimeManager() override = default;

    // Loads the 36 points from the save store ("time_point_" + 0 … 35).
    void init();

    // The point moved forward by the time paused so far; -1 for a number outside 0 … 35.
    double getTimePoint(TimePointType type) const;
    // Sets the point and stores it in the save store (whole seconds, written at the next flush).
    void setTimePoint(TimePointType type, double timePoint);

    double getSkillEffectStartTime(int skillId) const { return getTimePoint(2 * (skillId - 1)); }
    void setSkillEffectStartTime(int skillId, double timePoint) { setTimePoint(2 * (skillId - 1), timePoint); }
    double getSkillDelayStartTime(int skillId) const { return getTimePoint(2 * skillId - 1); }
    void setSkillDelayStartTime(int skillId, double timePoint) { setTimePoint(2 * skillId - 1, timePoint); }
    double getNpcDieTime(int npcId) const { return getTimePoint(2 * (npcId + 6)); }
    void setNpcDieTime(int npcId, double timePoint) { setTimePoint(2 * (npcId + 6), timePoint); }
    double getNpcHealTime(int npcId) const { return getTimePoint(2 * npcId + 13); }
    void setNpcHealTime(int npcId, double timePoint) { setTimePoint(2 * npcId + 13, timePoint); }

    // Pauses stack, duplicates included; each needs its own unpause. The first purchase pause
    // notes the wall time; the end of the last one adds the wall time passed since to the paused time.
    void pause(PauseType type);
    // Ends the first pause of that type; when it was the last one, the points move forward.
    void unpause(PauseType type);
    // Ends every pause.
    void unpause();
    bool isPaused() const { return !pauses.empty(); }

    // Counts the paused time of one battle frame (dt in seconds) while any pause is active, except
    // while a purchase runs (its wall time counts).
    void onFrame(float dt);

    void addFullscreen(engine::Node* layer);
    void removeFullscreen(engine::Node* layer);
    void clearFullScreen();
    bool isFullScreen() const;

    // Whether the back key may open the quit question; dialogs and transitions clear it while open.
    bool backKeyAllowed = true;

private:
    TimeManager();

    void onPaused();
    void onUnpaused();
    bool hasPause(PauseType type) const;
    // Milliseconds of wall time since the purchase pause began; 0 without one.
    std::int64_t purchaseWallMs() const;
    // Adds the purchase pause's wall time to the paused time and ends its measure.
    void countPurchaseWallTime();
    static bool isValid(TimePointType type) { return type >= 0 && type < TIME_POINT_COUNT; }

    int fullScreenCount = 0;
    std::int64_t pausedMs = 0;
    std::optional<std::int64_t> purchaseStartNanos;  // wall time of the purchase pause's start, while one is active
    std::vector<PauseType> pauses;
    std::vector<double> points;
};
