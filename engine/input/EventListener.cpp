/*
 * Creates the three kinds of listeners as autoreleased objects, which the caller must register or
 * retain to keep, and looks up claimed touches by address, not by touch id.
 */
#include "engine/input/EventListener.h"

#include <algorithm>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne;
    listener->autorelease();
    return listener;
}

bool EventListenerTouchOneByOne::hasClaimed(const Touch* touch) const {
    return std::find(claimed_.begin(), claimed_.end(), touch) != claimed_.end();
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new EventListenerTouchAllAtOnce;
    listener->autorelease();
    return listener;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard;
    listener->autorelease();
    return listener;
}

}  // namespace engine
