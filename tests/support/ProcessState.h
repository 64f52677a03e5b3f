#pragma once

#include <memory>

namespace kvlma::test {

// Puts every process-wide singleton and class-wide field back to the state of a fresh process:
// the game's singletons and models go (their next getInstance makes fresh ones), then the
// engine's; queued game-thread tasks are dropped and the seams (clock, random source, device
// records, sounds, touches) are back to their defaults. The shared main runs it after every test,
// so one suite binary runs its tests in any order and repeated with the results of one process per
// test.
//
// What a test left on screen is left behind as a process exit leaves it: the running scene, the
// objects waiting in the autorelease pool and the battle world are kept alive, untouched, for the
// rest of the run. Ending them would call back into the test's own recorders, which are gone.
void resetProcessState();

// Keeps an object alive, untouched, until the process ends (see above).
void leaveBehind(std::shared_ptr<void> object);

// A reset of a layer above the engine; resetProcessState runs the registered ones, in registration
// order, after the scenes ended and before the engine's singletons go.
void addProcessReset(void (*reset)());

}  // namespace kvlma::test
