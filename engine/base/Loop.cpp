#include "engine/base/Loop.h"

#include <cstdlib>

#include "engine/base/Log.h"

namespace engine {

namespace {

Loop* (*loopMaker)() = nullptr;

}  // namespace

Loop* Loop::get() {
    static Loop* loop = [] {
        if (loopMaker == nullptr) {
            log("engine: this program has no main loop linked in (engine/loop)");
            std::abort();
        }
        return loopMaker();
    }();
    return loop;
}

void Loop::setMaker(Loop* (*maker)()) { loopMaker = maker; }

}  // namespace engine
