#include "engine/base/Loop.h"

#include <cstdlib>

#include "engine/base/Log.h"

namespace engine {

namespace {

Loop* (*loopMaker)() = nullptr;

Loop*& current() {
    static Loop* loop = nullptr;
    return loop;
}

}  // namespace

// The loop is current from its construction on, so that what it makes while it is being made
// finds it instead of asking the maker again.
Loop::Loop() { current() = this; }

Loop::~Loop() {
    if (current() == this) current() = nullptr;
}

Loop* Loop::get() {
    Loop*& loop = current();
    if (loop == nullptr) {
        if (loopMaker == nullptr) {
            log("engine: this program has no main loop linked in (engine/loop)");
            std::abort();
        }
        loop = loopMaker();
    }
    return loop;
}

void Loop::setMaker(Loop* (*maker)()) { loopMaker = maker; }

}  // namespace engine
