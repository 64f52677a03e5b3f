#pragma once

#include <memory>

#include <boost/multiprecision/cpp_int.hpp>

// What the combat formulas and the player skills ask of the battle world: the heroes' total DPS,
// whether a boss is being fought, and the two skills that act through the world (the area attack
// and the heroes' healing). The battle world implements it and publishes itself here for as long
// as it exists; callers lock the weak reference for the duration of one call and do nothing when
// the world is gone.
class BattleWorld {
public:
    virtual ~BattleWorld() = default;

    // The sum of the living heroes' DPS.
    virtual boost::multiprecision::cpp_int getNpcTotalDps() = 0;
    // True between the start of a boss fight and its end.
    virtual bool isInBossStage() const = 0;
    // The area attack of player skill 1.
    virtual void attackSkill() = 0;
    // Player skill 7: the world's hero manager heals the living heroes.
    virtual void useHealSkill() = 0;

    // The world in force (empty while there is none).
    static std::weak_ptr<BattleWorld> getInstance() { return slot(); }
    // Called by the world when it is created (its own reference) and destroyed (an empty one).
    static void setInstance(std::weak_ptr<BattleWorld> world) { slot() = std::move(world); }

private:
    static std::weak_ptr<BattleWorld>& slot() {
        static std::weak_ptr<BattleWorld> instance;
        return instance;
    }
};
