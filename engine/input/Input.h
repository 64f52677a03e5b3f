#pragma once

#include <utility>
#include <vector>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

// Puts touches and keys into the engine, as the platform would: the runner feeds real input
// through it and tests inject their own. Points are in design coordinates. Each call dispatches at
// once through the Director's EventDispatcher.
//
// A touch id is live from its touchBegan until its touchEnded or touchCancelled; a began for a live
// id, and a move, end or cancel for an unknown one, are ignored.
namespace engine {

class Input {
public:
    using Point = std::pair<int, Vec2>;  // touch id, location

    static void touchBegan(int id, const Vec2& location) { touchesBegan({{id, location}}); }
    static void touchMoved(int id, const Vec2& location) { touchesMoved({{id, location}}); }
    static void touchEnded(int id, const Vec2& location) { touchesEnded({{id, location}}); }
    static void touchCancelled(int id, const Vec2& location) { touchesCancelled({{id, location}}); }
    // A tap: began and ended at one point.
    static void tap(int id, const Vec2& location) {
        touchBegan(id, location);
        touchEnded(id, location);
    }

    // Several fingers in one event.
    static void touchesBegan(const std::vector<Point>& points);
    static void touchesMoved(const std::vector<Point>& points);
    static void touchesEnded(const std::vector<Point>& points);
    static void touchesCancelled(const std::vector<Point>& points);

    static void keyPressed(KeyCode code);
    static void keyReleased(KeyCode code);

    // Ids of the touches now on the screen.
    static std::vector<int> liveTouchIds();
    // Forgets every touch on the screen without dispatching anything (tests, between cases).
    static void resetStatics();
};

}  // namespace engine
