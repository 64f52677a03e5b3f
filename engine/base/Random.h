#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Stands for std::random_device wherever the game draws a fresh seed or a one-off random value.
// Tests fix it with a function or a scripted sequence.
namespace engine {

// One value as std::random_device()() would give it.
std::uint32_t randomDevice();

// Installs a source; an empty function restores the system's random device.
void setRandomSource(std::function<std::uint32_t()> source);

// Scripted values, handed out in order and then again from the start.
void setRandomSequence(std::vector<std::uint32_t> values);

}  // namespace engine
