#pragma once

#include <cstdint>
#include <string>

// The runner's scripted player: it acts only by touches on what is on screen.
class TouchPlayer {
public:
    struct Counters {
        int taps = 0, coins = 0, skillUses = 0, supplies = 0, playerLevels = 0, skillLevels = 0, heroesHired = 0,
            heroLevels = 0, artifacts = 0, shopBuys = 0, achievementsClaimed = 0, dialogsAnswered = 0,
            tutorialsClosed = 0, missionsStarted = 0, prestiges = 0, rankingOpened = 0, bossChallenges = 0;
    };
    explicit TouchPlayer(double tapsPerSecond);
    // Looks at the running scene and acts for the frame about to run (frame = frames run so far).
    void act(std::int64_t frame);
    const Counters& getCounters() const { return counters; }
    std::string describe() const;

private:
    double tapsPerSecond;
    std::int64_t tapsAsked = 0;
    int nextTouchId = 1;
    Counters counters;
};
