#pragma once

#include <functional>

#include "engine/action/Action.h"
#include "engine/base/Types.h"

// Instant actions: each does its work in its first action step.
namespace engine {

// Calls a function (it may stop actions, remove nodes or replace the scene).
class CallFunc : public ActionInstant {
public:
    [[nodiscard]] static CallFunc* create(std::function<void()> function);
    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }
    void update(float t) override;

private:
    std::function<void()> function_;
};

class Show : public ActionInstant {
public:
    [[nodiscard]] static Show* create();
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    [[nodiscard]] static Hide* create();
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;
    void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
public:
    [[nodiscard]] static ToggleVisibility* create();
    ToggleVisibility* clone() const override { return create(); }
    ToggleVisibility* reverse() const override { return create(); }
    void update(float t) override;
};

// Removes the target from its parent (with clean-up by default).
class RemoveSelf : public ActionInstant {
public:
    [[nodiscard]] static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override { return create(cleanup_); }
    RemoveSelf* reverse() const override { return create(cleanup_); }
    void update(float t) override;

private:
    bool cleanup_ = true;
};

class Place : public ActionInstant {
public:
    [[nodiscard]] static Place* create(const Vec2& position);
    Place* clone() const override { return create(position_); }
    Place* reverse() const override { return create(position_); }
    void update(float t) override;

private:
    Vec2 position_;
};

}  // namespace engine
