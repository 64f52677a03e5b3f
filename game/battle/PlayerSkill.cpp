/*
 * Tracks how long a skill's effect and its cooldown still run. Only start instants, in seconds,
 * are stored, in TimeManager under the skill id; durations are in milliseconds and come from the
 * entity plus artifact bonuses. The time left is computed from both and the clock on each call, so
 * nothing has to tick. Using, shifting, cancelling and recharging a skill are therefore just
 * changes to the two start instants.
 */
#include "game/battle/PlayerSkill.h"

#include "engine/base/Clock.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/TimeManager.h"

namespace {

// The artifact kinds that change a skill's cooldown and its effect time; 0 for none.
struct SkillArtifacts {
    int delay;
    int effectTime;
};

SkillArtifacts artifactsOf(int skillId) {
    switch (skillId) {
        case 1:
            // Skill 1 has no artifact for its effect time, so only its cooldown can change.
            return {PlayerArtifact::ARTIFACT_SKILL1_DELAY, 0};
        case 2:
            return {PlayerArtifact::ARTIFACT_SKILL2_DELAY, PlayerArtifact::ARTIFACT_SKILL2_EFFECT_TIME};
        case 3:
            return {PlayerArtifact::ARTIFACT_SKILL3_DELAY, PlayerArtifact::ARTIFACT_SKILL3_EFFECT_TIME};
        case 4:
            return {PlayerArtifact::ARTIFACT_SKILL4_DELAY, PlayerArtifact::ARTIFACT_SKILL4_EFFECT_TIME};
        case 5:
            return {PlayerArtifact::ARTIFACT_SKILL5_DELAY, PlayerArtifact::ARTIFACT_SKILL5_EFFECT_TIME};
        case 6:
            return {PlayerArtifact::ARTIFACT_SKILL6_DELAY, PlayerArtifact::ARTIFACT_SKILL6_EFFECT_TIME};
        case 7:
            return {PlayerArtifact::ARTIFACT_SKILL7_DELAY, PlayerArtifact::ARTIFACT_SKILL7_EFFECT_TIME};
        default:
            return {0, 0};
    }
}

std::int64_t withArtifactBonus(std::int64_t duration, int artifactId) {
    if (artifactId == 0) return duration;
    for (const ArtifactEntity& artifact : PlayerArtifact::getInstance()->getArtifactEntities()) {
        // Artifact effects are in seconds and signed: an effect of -30 turns a cooldown of 600000
        // ms into 570000, and 0.5 adds 500 ms.
        if (artifact.artifact_id == artifactId) duration += static_cast<int>(artifact.effect * 1000.0f);
    }
    return duration;
}

}  // namespace

PlayerSkill::PlayerSkill(const PlayerSkillEntity& entity_) { setEntity(entity_); }

// The start instants are not touched, so replacing the entity with another level of the same skill
// keeps its countdowns running, now with the new durations.
void PlayerSkill::setEntity(const PlayerSkillEntity& entity_) {
    entity = std::make_shared<const PlayerSkillEntity>(entity_);
    skillId = entity->skill_id;
    effectDuration = entity->effect_time;
    delayDuration = entity->delay_time;
}

std::int64_t PlayerSkill::getArtifactEffectTime(std::int64_t duration) const {
    return withArtifactBonus(duration, artifactsOf(skillId).effectTime);
}

std::int64_t PlayerSkill::getArtifactDelayEffectTime(std::int64_t duration) const {
    return withArtifactBonus(duration, artifactsOf(skillId).delay);
}

// Bonuses are applied at each call, so a newly gained artifact also changes an effect that is
// already running.
std::int64_t PlayerSkill::getEffectTime() const { return getArtifactEffectTime(effectDuration); }

std::int64_t PlayerSkill::getDelayTime() const { return getArtifactDelayEffectTime(delayDuration); }

double PlayerSkill::getEffectStartTime() const { return TimeManager::getInstance()->getSkillEffectStartTime(skillId); }

double PlayerSkill::getDelayStartTime() const { return TimeManager::getInstance()->getSkillDelayStartTime(skillId); }

// The end instant in nanoseconds less now, in whole seconds; in double precision, as the start
// instants are doubles of seconds.
std::int64_t PlayerSkill::timeLeft(double startSeconds, std::int64_t durationMs) {
    // A start at 100 s with 30000 ms ends at 130 s; at 112.5 s the 17.5 s left are returned as 17.
    // The cast cuts toward zero, so the last second before the end already reads 0, and the result
    // turns negative only a full second after it.
    const double endNanos = (startSeconds * 1000.0 + static_cast<double>(durationMs)) * 1000000.0;
    return static_cast<std::int64_t>((endNanos - static_cast<double>(engine::nowNanos())) / 1e9);
}

std::int64_t PlayerSkill::getTimeLeft() const { return timeLeft(getEffectStartTime(), getEffectTime()); }

std::int64_t PlayerSkill::getDelayTimeLeft() const { return timeLeft(getDelayStartTime(), getDelayTime()); }

void PlayerSkill::setEffectStartTime(double seconds) {
    TimeManager::getInstance()->setSkillEffectStartTime(skillId, seconds);
    // Taken again after the start has moved, so the remembered value matches the new countdown.
    previousTimeLeft = static_cast<int>(getTimeLeft());
}

void PlayerSkill::setDelayStartTime(double seconds) {
    TimeManager::getInstance()->setSkillDelayStartTime(skillId, seconds);
    previousDelayTimeLeft = static_cast<int>(getDelayTimeLeft());
}

void PlayerSkill::use() {
    // The clock is read once, so effect and cooldown start at the same instant.
    const double now = engine::nowSeconds();
    setEffectStartTime(now);
    setDelayStartTime(now);
}

// The effect starts afresh while the cooldown keeps its own start.
void PlayerSkill::usePreservingDelay() { setEffectStartTime(engine::nowSeconds()); }

// Shifts both starts by the same amount: 5000 makes effect and cooldown end 5 seconds later, and a
// negative value makes them end sooner.
void PlayerSkill::reuse(std::int64_t milliseconds) {
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    setEffectStartTime(getEffectStartTime() + seconds);
    setDelayStartTime(getDelayStartTime() + seconds);
}

void PlayerSkill::cancel() {
    // A start of 0 puts the end just one duration after the clock's zero, which counts as over
    // once the clock is past that point.
    setEffectStartTime(0);
    setDelayStartTime(0);
}

// The starts move back by the durations' millisecond counts taken as seconds: a thousand times
// further than the durations themselves, so that even a cooldown that forced uses pushed into the
// future counts as over.
void PlayerSkill::recharge() {
    // While the effect runs, only the cooldown is ended and the effect plays on. Once it is over,
    // a remaining cooldown is ended and the effect's start moves back as well. With neither
    // running, nothing changes.
    if (getTimeLeft() > 0) {
        setDelayStartTime(getDelayStartTime() - static_cast<double>(getDelayTime()));
    } else if (getDelayTimeLeft() > 0) {
        setEffectStartTime(getEffectStartTime() - static_cast<double>(getEffectTime()));
        setDelayStartTime(getDelayStartTime() - static_cast<double>(getDelayTime()));
    }
}
