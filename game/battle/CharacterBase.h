#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

// What every fighter on the battle field (enemy, hero, player character) offers the world, the
// managers and the projectiles.
class CharacterBase : public engine::Node {
public:
    using Position = std::optional<engine::Vec2>;
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

    // World positions of the orbit layout's points; none when the point is missing.
    virtual Position getFootPosition() = 0;    // "move"
    virtual Position getAttackPosition() = 0;  // "atk": where the character's shots start
    virtual Position getHitPosition() = 0;     // "dmg": where shots land and touches select it
    virtual Position getHpBarPosition() = 0;   // "hp"

    // Answered by the current state.
    virtual bool isWaiting() = 0;
    // Advances the attack timer by dt seconds; true when the attack interval has elapsed.
    virtual bool isAttackable(float dt) = 0;
    virtual boost::multiprecision::cpp_int getHp() = 0;
    virtual void setHp(boost::multiprecision::cpp_int hp) = 0;
    // The damage of one attack, with or without the critical factor.
    virtual boost::multiprecision::cpp_int getAtk(bool critical) = 0;
    virtual void wait() = 0;
    virtual void attack(std::weak_ptr<CharacterBase> target) = 0;
    // Applies the damage; false when the current state takes none (a shot stops there).
    virtual bool damage(boost::multiprecision::cpp_int amount, bool critical) = 0;
    virtual void die() = 0;
    // A landed shot of this character dealt `damage` at `when` (for the real DPS figures).
    virtual void gaveDamageListener(TimePoint when, boost::multiprecision::cpp_int damage) = 0;

    // True for enemies, which projectiles treat apart (damage numbers, effect depths).
    virtual bool isEnemy() const { return false; }
};
