#pragma once

#include <cstdint>

#include "game/core/events/PlayerSkillEvents.h"
#include "game/core/models/PlayerSkillEntity.h"

// One learned active skill. A use starts its effect and its cooldown at the same instant; the skill
// is in effect while at least one whole second of its effect time is left and cooling down while at
// least one whole second of its cooldown is left. The two start instants are TimeManager time points
// (2 (id - 1) for the effect, 2 id - 1 for the cooldown), in wall-clock seconds, so they persist and
// stand still while the game is paused. Owned artifacts lengthen or shorten both durations.
class PlayerSkill {
public:
    explicit PlayerSkill(const PlayerSkillEntity& entity);

    int getSkillId() const { return skillId; }
    const PlayerSkillEntity& getEntity() const { return *entity; }
    // The record itself, for the events to share.
    const PlayerSkillRecord& getRecord() const { return entity; }
    // A new record of the same skill (another level): its durations come with it.
    void setEntity(const PlayerSkillEntity& entity);

    // Durations with the artifact bonuses, in milliseconds.
    std::int64_t getEffectTime() const;
    std::int64_t getDelayTime() const;
    // A duration plus the bonuses of the owned artifacts of the skill's effect-time or cooldown kind:
    // each adds its effect * 1000, truncated, in milliseconds.
    std::int64_t getArtifactEffectTime(std::int64_t duration) const;
    std::int64_t getArtifactDelayEffectTime(std::int64_t duration) const;

    double getEffectStartTime() const;
    double getDelayStartTime() const;
    // Whole seconds of effect (cooldown) left by the wall clock, truncated toward zero.
    std::int64_t getTimeLeft() const;
    std::int64_t getDelayTimeLeft() const;

    // Store the start instant and take the time left as the previous value.
    void setEffectStartTime(double seconds);
    void setDelayStartTime(double seconds);

    // Effect and cooldown start now.
    void use();
    // The effect starts now; the cooldown is left as it is.
    void usePreservingDelay();
    // Both start instants move later by the milliseconds.
    void reuse(std::int64_t milliseconds);
    // Both start at the epoch: neither in effect nor cooling down.
    void cancel();
    // The cooldown counts as over.
    void recharge();

    // The time left as last computed by the setters or the manager's frame.
    int getPreviousTimeLeft() const { return previousTimeLeft; }
    int getPreviousDelayTimeLeft() const { return previousDelayTimeLeft; }
    void setPreviousTimeLeft(int seconds) { previousTimeLeft = seconds; }
    void setPreviousDelayTimeLeft(int seconds) { previousDelayTimeLeft = seconds; }

private:
    static std::int64_t timeLeft(double startSeconds, std::int64_t durationMs);

    int previousTimeLeft = 0;
    int previousDelayTimeLeft = 0;
    int skillId = 0;
    PlayerSkillRecord entity;
    std::int64_t effectDuration = 0;  // ms, from effect_time
    std::int64_t delayDuration = 0;   // ms, from delay_time
};
