#pragma once

#include "engine/scene/Node.h"

// A progress timer: shows the part of a sprite that its percentage (0 to 100) uncovers.
//   Radial: a sweep around the midpoint, clockwise from twelve o'clock (counter-clockwise when
//           the direction is reversed).
//   Bar:    a bar growing from the midpoint; the bar change rate says how much each axis takes
//           part (x 1, y 0: a horizontal bar).
// Nothing is drawn; the timer keeps the values. It holds its sprite (not as a child), takes its
// content size, and passes its colour and opacity on to it.
namespace engine {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    // nullptr for a null sprite.
    [[nodiscard]] static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;
    [[nodiscard]] bool init() override;
    [[nodiscard]] bool initWithSprite(Sprite* sprite);

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_; }

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    // Clamped to 0..100.
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }
    // Both clamped to 0..1; defaults (0.5, 0.5) and (1, 1).
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }

    void setColor(const Color3B& color) override;
    void setOpacity(std::uint8_t opacity) override;

private:
    Sprite* sprite_ = nullptr;
    Type type_ = Type::Radial;
    float percentage_ = 0.0f;
    bool reverse_ = false;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1.0f, 1.0f};
};

}  // namespace engine
