#pragma once

#include <memory>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/scene/Node.h"

// A collectable dropped on the battle field: a gold coin, a diamond item or a relic item. It waits,
// jumps from where it was dropped to its landing point and stays there until it is touched or the
// gold manager collects it. The node keeps anchor (0, 0) with its picture centred on its origin, so
// the node space of a touch is centred on the item.
class Gold : public engine::Node {
public:
    using BigInt = boost::multiprecision::cpp_int;
    enum Extension : int { GOLD = 0, DIAMOND = 1, RELIC = 2 };

    // A new collectable held by the shared reference (its deleter releases the node); none when the
    // picture of its kind cannot be made.
    [[nodiscard]] static std::shared_ptr<Gold> create(const BigInt& price, const engine::Vec2& start,
                                                      const engine::Vec2& landing, Extension extension, float delay);

    using engine::Node::init;
    [[nodiscard]] bool init(const BigInt& price, const engine::Vec2& start, const engine::Vec2& landing,
                            Extension extension, float delay);

    BigInt getPrice() const { return price; }
    Extension getExtension() const { return extension; }
    // The pick-up effect "effect_item/effect_" + name at the item's position on the battle layer.
    void makeTappedEffect(const std::string& name);

    float lifeTime = 0.0f;
    bool touched = false;

private:
    Gold() = default;

    BigInt price;
    Extension extension = GOLD;
};
