#pragma once

#include <vector>

#include "game/core/models/ArtifactEntity.h"

// The owned artifacts: at most one record per artifact id, at its owned level, in the order they
// were registered. The artifact id is the artifact's kind; every part of the game that an artifact
// changes takes this list and sums the effect of the kinds it reads, and every owned artifact's
// atk_effect adds to the tap damage. The owned level of artifact a is "artifact_level_" + a
// (0 = not owned).
class PlayerArtifact {
public:
    // What each artifact id changes.
    enum ArtifactKind : int {
        ARTIFACT_SKILL1_DELAY = 1,
        ARTIFACT_SKILL2_DELAY = 2,
        ARTIFACT_SKILL2_EFFECT_TIME = 3,
        ARTIFACT_SKILL3_DELAY = 4,
        ARTIFACT_SKILL3_EFFECT_TIME = 5,
        ARTIFACT_SKILL4_DELAY = 6,
        ARTIFACT_SKILL4_EFFECT_TIME = 7,
        ARTIFACT_SKILL5_DELAY = 8,
        ARTIFACT_SKILL5_EFFECT_TIME = 9,
        ARTIFACT_SKILL6_DELAY = 10,
        ARTIFACT_SKILL6_EFFECT_TIME = 11,
        ARTIFACT_TAP_DAMAGE = 12,
        ARTIFACT_CRITICAL_DAMAGE = 13,
        ARTIFACT_CRITICAL_CHANCE = 14,
        ARTIFACT_ENEMY_GOLD = 15,
        ARTIFACT_RELIC_DISCOUNT = 16,
        ARTIFACT_PRESTIGE_RELIC = 17,
        ARTIFACT_STAGE_COUNT = 18,
        ARTIFACT_BOSS_TIME = 19,
        ARTIFACT_BOSS_DAMAGE = 20,
        ARTIFACT_NPC_REVIVE_TIME = 21,
        ARTIFACT_ENEMY_ATTACK = 22,
        ARTIFACT_BONUS_ENEMY_CHANCE = 23,
        ARTIFACT_BONUS_ENEMY_GOLD = 24,
        ARTIFACT_SKILL7_DELAY = 25,
        ARTIFACT_SKILL7_EFFECT_TIME = 26,
    };

    // Created on first use and never destroyed; the first call loads the owned artifacts from the
    // save store. The instance is reachable while it loads, so anything the load sets off (the
    // achievement notice) that asks for it again sees the records loaded so far.
    static PlayerArtifact* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one and loads
    // the owned artifacts again.
    static void destroyInstance();

    virtual ~PlayerArtifact() = default;
    PlayerArtifact(const PlayerArtifact&) = delete;
    PlayerArtifact& operator=(const PlayerArtifact&) = delete;

    // The owned artifacts; the reference stays valid until the next artifact is added or reset.
    const std::vector<ArtifactEntity>& getArtifactEntities() const { return artifacts; }

    // Makes the record the owned level of its artifact: replaces any record of the same artifact id
    // (the new one goes to the end), stores the level, raises the artifacts-owned achievement to
    // the number owned when it is lower. Outside loading, a new level of the stage-count artifact
    // keeps the player off a stage that no longer exists and posts StageDiscountEvent.
    void registerArtifact(const ArtifactEntity& record, bool loading);
    // Removes every record with the same artifact id.
    void unregisterArtifact(const ArtifactEntity& record);

private:
    static PlayerArtifact* instance;
    PlayerArtifact() = default;
    void load();

    std::vector<ArtifactEntity> artifacts;
};
