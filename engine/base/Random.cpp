/*
 * Hands out 32-bit values from one replaceable, process-wide function, or from std::random_device
 * while none is installed; one mutex guards both installing and drawing.
 */
#include "engine/base/Random.h"

#include <memory>
#include <mutex>
#include <random>

namespace engine {
namespace {

std::mutex& sourceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<std::uint32_t()>& source() {
    static std::function<std::uint32_t()> fn;
    return fn;
}

}  // namespace

std::uint32_t randomDevice() {
    std::lock_guard lock(sourceMutex());
    // The source runs with the mutex held, so it must not call randomDevice or setRandomSource
    // itself.
    if (source()) return source()();
    std::random_device device;
    return device();
}

void setRandomSource(std::function<std::uint32_t()> fn) {
    std::lock_guard lock(sourceMutex());
    source() = std::move(fn);
}

void setRandomSequence(std::vector<std::uint32_t> values) {
    if (values.empty()) {
        setRandomSource({});
        return;
    }
    // std::function may copy its closure; sharing the state keeps one position for all copies. {7,
    // 9} gives 7, 9, 7.
    auto state = std::make_shared<std::pair<std::vector<std::uint32_t>, std::size_t>>(std::move(values), 0);
    setRandomSource([state] {
        auto& [list, next] = *state;
        const std::uint32_t value = list[next];
        next = (next + 1) % list.size();
        return value;
    });
}

}  // namespace engine
