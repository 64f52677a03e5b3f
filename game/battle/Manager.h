#pragma once

#include <memory>
#include <vector>

namespace engine {
class Touch;
}
class CharacterBase;

// The common face of the battle managers. The world drives them through these operations; a manager
// overrides the ones it needs and keeps the do-nothing behaviour for the rest. A manager is only
// ever destroyed through a shared reference of its own class, so the base has no virtual destructor.
class Manager {
public:
    virtual void run() {}
    // True when the manager captures the touch (it then receives its moves and its end).
    virtual bool onTouchBegan(engine::Touch* /*touch*/) { return false; }
    virtual void onTouchMoved(engine::Touch* /*touch*/) {}
    virtual void onTouchEnded(engine::Touch* /*touch*/) {}
    virtual void onFrame(float /*dt*/) {}
    virtual std::vector<std::weak_ptr<CharacterBase>> getAliveCharacters() { return {}; }

protected:
    Manager() = default;
    ~Manager() = default;
    Manager(const Manager&) = default;
    Manager& operator=(const Manager&) = default;
};
