/*
 * One-shot actions that call a function or change the target node's visibility, position or
 * parent. The factories store the settings and autorelease the object; the effect happens in
 * update, which ignores its time argument. The node actions do nothing without a target.
 */
#include "engine/action/InstantActions.h"

#include "engine/scene/Node.h"

namespace engine {
namespace {

template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

}  // namespace

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* action = new CallFunc;
    action->function_ = std::move(function);
    return autoreleased(action);
}

// Copies the stored function, so captured values are copied while captured pointers still refer to
// the same objects.
CallFunc* CallFunc::clone() const { return create(function_); }

void CallFunc::update(float) {
    // Calling an empty std::function would throw, so an empty one is skipped.
    if (!function_) return;
    // Call a copy: the function may drop this action (and with it the original).
    auto function = function_;
    function();
}

Show* Show::create() { return autoreleased(new Show); }
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility); }
// Reads the visibility when it runs, not at creation, so running it twice restores the first
// state.
void ToggleVisibility::update(float) {
    if (target_) target_->setVisible(!target_->isVisible());
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new RemoveSelf;
    action->cleanup_ = cleanup;
    return autoreleased(action);
}

void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Place* Place::create(const Vec2& position) {
    auto* action = new Place;
    action->position_ = position;
    return autoreleased(action);
}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

}  // namespace engine
