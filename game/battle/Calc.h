#pragma once

#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/EnemyData.h"
#include "game/battle/NpcData.h"
#include "game/battle/NpcSkillManager.h"
#include "game/core/models/ArtifactEntity.h"
#include "game/core/models/NpcEntity.h"
#include "game/core/models/PlayerEntity.h"
#include "game/core/models/PlayerSkillEntity.h"

// The combat formulas. Every amount is a big integer and every factor a single-precision float.
// A factor is applied by the percentage rule (multifloat): n * trunc(f * 100) / 100, the product
// f * 100 taken in single precision and the quotient truncated toward zero. Factors that add
// several effects are summed in single precision, one addition at a time in list order, and
// every step truncates to whole numbers before the next, so the steps keep exactly their order:
// folding the factors into one product would give different numbers.
class Calc {
public:
    using BigInt = boost::multiprecision::cpp_int;
    using NpcSkillPairs = std::vector<NpcSkillManager::NpcSkillPair>;

    Calc() = delete;

    static BigInt multifloat(const BigInt& n, float f);

    // The damage of one tap: the level's attack, plus the share of the heroes' DPS (hero skills of
    // type 1), times the attack factor (artifacts' atk_effect, artifact 12, soldier class), in the
    // boss stage times the boss factors (hero skills of type 6, artifact 20), on a critical tap
    // times the critical factor (2.5, hero skills of type 2, artifact 13, soldier class 2), and
    // times the factor of the running tap-damage skill. 0 while no battle world exists.
    static BigInt playerAtk(const PlayerEntity& player, const std::vector<PlayerSkillEntity>& runningPlayerSkills,
                            const NpcSkillPairs& npcSkills, const std::vector<ArtifactEntity>& artifacts,
                            bool critical);

    // The factors of a tap (A to F above) for the skills, hero skills, artifacts and soldier class of
    // the moment: what playerAtk reads besides the level row, so that several rows (the player menu's
    // next levels) or a tap are priced without gathering them again.
    struct TapFactors {
        float npcShare = 0.0f;        // A
        float bossNpcFactor = 1.0f;   // B
        float criticalFactor = 2.5f;  // C
        float attackFactor = 1.0f;    // D
        float bossFactor = 1.0f;      // E
        float skillFactor = 1.0f;     // F
    };
    // skillFactor is 1 plus the running tap-damage skills' effects, summed in list order
    // (tapSkillFactor for a list of records).
    static TapFactors tapFactors(float skillFactor, const NpcSkillPairs& npcSkills,
                                 const std::vector<ArtifactEntity>& artifacts);
    static float tapSkillFactor(const std::vector<PlayerSkillEntity>& runningPlayerSkills);
    // playerAtk from the factors. The heroes' DPS is asked of the battle world only when the share
    // counts (A of at least 0.01), and at most once for a cache that the caller keeps for one instant.
    struct NpcDpsOnce {
        bool known = false;
        BigInt value;
    };
    static BigInt playerAtk(const PlayerEntity& player, const TapFactors& factors, bool critical,
                            NpcDpsOnce* npcDps = nullptr);

    // The DPS of one hero level: its base DPS times 1 + the hero skills of type 5.
    static BigInt npcDps(const NpcLevelEntity& level, const NpcSkillPairs& npcSkills);
    // The same from the factor (1 + the hero skills of type 5, summed in list order).
    static float npcDpsFactor(const NpcSkillPairs& npcSkills);
    static BigInt npcDps(const NpcLevelEntity& level, float factor);
    // The damage of one attack of the hero at its current level: its DPS times its attack interval;
    // 0 for a hero without a level row.
    static BigInt npcAtk(const NpcData& npc, const NpcSkillPairs& npcSkills);
    // The damage of one hit of the enemy: its attack value times 1 + the owned artifacts 22.
    static BigInt enemyAtk(const EnemyData& enemy);
    // The relics a prestige grants for the base, times 1 + the owned artifacts 17.
    static BigInt relic(const BigInt& base);
};
