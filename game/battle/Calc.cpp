/*
 * Works out the numbers of combat: the player's tap attack, the heroes' DPS and attack, the
 * enemies' attack and the relic amount. Effects of one kind are added up first, and multifloat
 * then applies each sum in turn, cutting to a whole number every time. For a tap, tapSkillFactor
 * and tapFactors collect the factors, and playerAtk applies them with the boss state and the DPS
 * it asks of the battle world.
 */
#include "game/battle/Calc.h"

#include <cstdint>

#include "game/battle/BattleWorld.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/PlayerClassModel.h"

namespace {

// Soldier classes with a tap-damage factor (0 and any other number change nothing).
constexpr int CLASS_LESS_ATTACK = 1;  // D -= effect_2
constexpr int CLASS_CRITICAL = 2;     // C += effect_1
constexpr int CLASS_MORE_ATTACK = 3;  // D += effect_1
constexpr int PLAYER_SKILL_TAP_DAMAGE = 5;

// 1 + the effect of every owned artifact of the kind, in list order.
float onePlusArtifacts(int artifactId) {
    // Effects add up instead of multiplying: two artifacts of 0.5 give 2.0, not 2.25.
    float factor = 1.0f;
    for (const ArtifactEntity& artifact : PlayerArtifact::getInstance()->getArtifactEntities()) {
        if (artifact.artifact_id == artifactId) factor += artifact.effect;
    }
    return factor;
}

}  // namespace

// Applies f as whole hundredths, so a large n loses no precision to floating point. For n 250 and
// f 1.5, k is 150 and the result 375; an f of 0.009 gives k 0 and the result 0. The hundredths
// must fit in 32 bits, which keeps f below about 21 million.
Calc::BigInt Calc::multifloat(const BigInt& n, float f) {
    const float hundredths = f * 100.0f;
    const auto k = static_cast<std::int32_t>(hundredths);
    // cpp_int division truncates toward zero and keeps the sign of the product.
    return n * k / 100;
}

Calc::BigInt Calc::playerAtk(const PlayerEntity& player, const std::vector<PlayerSkillEntity>& runningPlayerSkills,
                             const NpcSkillPairs& npcSkills, const std::vector<ArtifactEntity>& artifacts,
                             bool critical) {
    return playerAtk(player, tapFactors(tapSkillFactor(runningPlayerSkills), npcSkills, artifacts), critical);
}

float Calc::tapSkillFactor(const std::vector<PlayerSkillEntity>& runningPlayerSkills) {
    float skillFactor = 1.0f;
    for (const PlayerSkillEntity& skill : runningPlayerSkills) {
        if (skill.skill_id == PLAYER_SKILL_TAP_DAMAGE) skillFactor += skill.effect;
    }
    return skillFactor;
}

Calc::TapFactors Calc::tapFactors(float skillFactor, const NpcSkillPairs& npcSkills,
                                  const std::vector<ArtifactEntity>& artifacts) {
    TapFactors factors;
    factors.skillFactor = skillFactor;
    for (const auto& [type, skill] : npcSkills) {
        switch (type) {
            case NpcSkillManager::NPC_SKILL_TAP_SHARE:
                factors.npcShare += skill.effect;
                break;
            case NpcSkillManager::NPC_SKILL_BOSS_TAP:
                factors.bossNpcFactor += skill.effect;
                break;
            case NpcSkillManager::NPC_SKILL_CRITICAL_DAMAGE:
                factors.criticalFactor += skill.effect;
                break;
            default:
                break;
        }
    }
    // Per artifact: its atk_effect first, then the effect of its kind.
    for (const ArtifactEntity& artifact : artifacts) {
        // Added whatever the artifact's kind, so a tap-damage artifact raises attackFactor by both
        // its atk_effect and its effect.
        factors.attackFactor += artifact.atk_effect;
        switch (artifact.artifact_id) {
            case PlayerArtifact::ARTIFACT_TAP_DAMAGE:
                factors.attackFactor += artifact.effect;
                break;
            case PlayerArtifact::ARTIFACT_BOSS_DAMAGE:
                factors.bossFactor += artifact.effect;
                break;
            case PlayerArtifact::ARTIFACT_CRITICAL_DAMAGE:
                factors.criticalFactor += artifact.effect;
                break;
            default:
                break;
        }
    }

    // Without a saved choice the number is 0, which matches no case below; a class without a row
    // changes nothing either.
    const int playerClass = SaveDataManager::getInstance()->get(SaveKeys::SELECTED_PLAYER_NUMBER, 0);
    if (const PlayerClassEntity* row = PlayerClassModel::getInstance()->get(playerClass)) {
        switch (playerClass) {
            case CLASS_CRITICAL:
                factors.criticalFactor += row->effect_1;
                break;
            case CLASS_MORE_ATTACK:
                factors.attackFactor += row->effect_1;
                break;
            case CLASS_LESS_ATTACK:
                factors.attackFactor -= row->effect_2;
                break;
            default:
                break;
        }
    }
    return factors;
}

// Answers 0 when there is no battle world, even for a player with an attack of their own.
Calc::BigInt Calc::playerAtk(const PlayerEntity& player, const TapFactors& factors, bool critical, NpcDpsOnce* npcDps) {
    const std::shared_ptr<BattleWorld> world = BattleWorld::getInstance().lock();
    if (!world) return 0;

    BigInt x = player.getAtk();
    // A share under 1 % adds n * 0 / 100: nothing, whatever the heroes' DPS.
    if (static_cast<std::int32_t>(factors.npcShare * 100.0f) != 0) {
        // A caller that passes npcDps shares one DPS sum between several calls: the first that
        // needs it fills it in, and the rest reuse it. Such a holder must not outlive the DPS it
        // stands for, since nothing here refreshes it.
        NpcDpsOnce asked;
        NpcDpsOnce& dps = npcDps != nullptr ? *npcDps : asked;
        if (!dps.known) {
            dps.value = world->getNpcTotalDps();
            dps.known = true;
        }
        x += multifloat(dps.value, factors.npcShare);
    }
    // The order of the steps counts because each one truncates: 3 times 1.5 and then 2 gives 4 and
    // 8, while 2 and then 1.5 gives 6 and 9.
    x = multifloat(x, factors.attackFactor);
    if (world->isInBossStage()) {
        x = multifloat(x, factors.bossNpcFactor);
        x = multifloat(x, factors.bossFactor);
    }
    if (critical) x = multifloat(x, factors.criticalFactor);
    return multifloat(x, factors.skillFactor);
}

// With no skill of this type the factor stays 1, and npcDps returns the level's DPS unchanged.
float Calc::npcDpsFactor(const NpcSkillPairs& npcSkills) {
    float factor = 1.0f;
    for (const auto& [type, skill] : npcSkills) {
        if (type == NpcSkillManager::NPC_SKILL_NPC_DPS) factor += skill.effect;
    }
    return factor;
}

Calc::BigInt Calc::npcDps(const NpcLevelEntity& level, float factor) { return multifloat(level.getDps(), factor); }

Calc::BigInt Calc::npcDps(const NpcLevelEntity& level, const NpcSkillPairs& npcSkills) {
    return npcDps(level, npcDpsFactor(npcSkills));
}

// Turns DPS into the damage for one interval: 200 DPS at an interval of 1.5 gives 300. The DPS is
// already truncated before the interval is applied. An NPC without a level entity has no attack.
Calc::BigInt Calc::npcAtk(const NpcData& npc, const NpcSkillPairs& npcSkills) {
    if (!npc.levelEntity) return 0;
    return multifloat(npcDps(*npc.levelEntity, npcSkills), npc.levelEntity->interval);
}

Calc::BigInt Calc::enemyAtk(const EnemyData& enemy) {
    // Effects count with their sign, so only a negative one weakens the enemy.
    return multifloat(enemy.atk, onePlusArtifacts(PlayerArtifact::ARTIFACT_ENEMY_ATTACK));
}

Calc::BigInt Calc::relic(const BigInt& base) {
    // Without an artifact of this kind the factor is 1 and the base comes back unchanged.
    return multifloat(base, onePlusArtifacts(PlayerArtifact::ARTIFACT_PRESTIGE_RELIC));
}
