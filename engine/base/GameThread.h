#pragma once

#include <cstddef>
#include <functional>

// The hand-over from worker threads to the game thread: a task posted from any thread runs on the
// game thread at the start of the next frame (Director::stepFrame drains the queue), in the order
// it was posted. This is the one locked structure of the program.
namespace engine {

void runOnGameThread(std::function<void()> task);

// Runs the tasks that were queued when the call began; tasks they post wait for the next drain.
// Returns how many ran.
std::size_t drainGameThreadTasks();

std::size_t pendingGameThreadTasks();

// Drops every queued task without running it (tests, between cases).
void discardGameThreadTasks();

}  // namespace engine
