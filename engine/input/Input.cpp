/*
 * Keeps a table from touch id to the Touch on the screen and turns incoming points into
 * dispatches. A began creates and stores the Touch, a move updates it, and an end or cancel takes
 * it out of the table before listeners hear of it. The table owns one reference to a touch, and a
 * dispatch adds its own while it runs.
 */
#include "engine/input/Input.h"

#include <map>

#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"

namespace engine {
namespace {

std::map<int, Touch*>& liveTouches() {
    // Allocated on first use and not deleted, so the table stays usable while other statics are
    // destroyed at exit.
    static auto* touches = new std::map<int, Touch*>;
    return *touches;
}

EventDispatcher* dispatcher() { return Loop::get()->getEventDispatcher(); }

void dispatchExisting(TouchPhase phase, const std::vector<Input::Point>& points) {
    auto& live = liveTouches();
    std::vector<Touch*> touches;
    for (const auto& [id, location] : points) {
        auto it = live.find(id);
        if (it == live.end()) {
            log("Input: no touch %d on the screen", id);
            continue;
        }
        it->second->moveTo(location);
        touches.push_back(it->second);
    }
    if (touches.empty()) return;
    // A callback may feed in more input or call resetStatics() and so drop the screen's reference;
    // this one keeps the touch valid until the dispatch is over.
    for (Touch* t : touches) t->retain();
    const bool finishing = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    if (finishing)
        for (Touch* t : touches) {
            auto it = live.find(t->getId());
            // An id listed twice in one event is in `touches` twice. The second time it is no
            // longer in the table, so the screen's reference is released once.
            if (it != live.end() && it->second == t) {
                live.erase(it);
                t->release();  // the screen's reference
            }
        }
    dispatcher()->dispatchTouches(phase, touches);
    for (Touch* t : touches) t->release();
}

}  // namespace

void Input::touchesBegan(const std::vector<Point>& points) {
    auto& live = liveTouches();
    std::vector<Touch*> touches;
    for (const auto& [id, location] : points) {
        if (live.count(id)) {
            log("Input: touch %d is already on the screen", id);
            continue;
        }
        auto* touch = new Touch(id, location);
        // The table takes over the reference the new Touch starts with.
        live[id] = touch;
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    for (Touch* t : touches) t->retain();
    dispatcher()->dispatchTouches(TouchPhase::Began, touches);
    for (Touch* t : touches) t->release();
}

void Input::touchesMoved(const std::vector<Point>& points) { dispatchExisting(TouchPhase::Moved, points); }
void Input::touchesEnded(const std::vector<Point>& points) { dispatchExisting(TouchPhase::Ended, points); }
void Input::touchesCancelled(const std::vector<Point>& points) { dispatchExisting(TouchPhase::Cancelled, points); }

void Input::keyPressed(KeyCode code) { dispatcher()->dispatchKey(code, true); }
void Input::keyReleased(KeyCode code) { dispatcher()->dispatchKey(code, false); }

void Input::resetStatics() {
    auto& live = liveTouches();
    // The table is emptied before the releases, so it holds no pointer to a destroyed touch.
    std::map<int, Touch*> dropped;
    dropped.swap(live);
    for (auto& [id, touch] : dropped) touch->release();
}

std::vector<int> Input::liveTouchIds() {
    std::vector<int> ids;
    for (const auto& [id, touch] : liveTouches()) ids.push_back(id);
    return ids;
}

}  // namespace engine
