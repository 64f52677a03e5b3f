#pragma once

// The game's part of the reset between tests (GameProcessState.cpp registers it), and pieces of it
// that a test runs between its own cases.
namespace kvlma::test {

// The client's ranking state (the events, the rewards to fetch, the player's place) as at launch.
void forgetRankings();

}  // namespace kvlma::test
