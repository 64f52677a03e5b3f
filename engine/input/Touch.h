#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// One finger on the screen, in design coordinates (origin bottom-left).
namespace engine {

class Touch : public Ref {
public:
    Touch(int id, const Vec2& location) : id_(id), start_(location), previous_(location), location_(location) {}

    int getId() const { return id_; }
    const Vec2& getLocation() const { return location_; }
    const Vec2& getPreviousLocation() const { return previous_; }
    const Vec2& getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    // Moves the finger: the current location becomes the previous one.
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_;
    Vec2 start_;
    Vec2 previous_;
    Vec2 location_;
};

}  // namespace engine
