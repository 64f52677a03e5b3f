#include "engine/base/GameThread.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;  // in the order posted
};

Queue& queue() {
    static Queue* q = new Queue;  // never destroyed: workers may still post while the process exits
    return *q;
}

}  // namespace

void runOnGameThread(std::function<void()> task) {
    if (!task) return;
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

std::size_t drainGameThreadTasks() {
    auto& q = queue();
    std::vector<std::function<void()>> batch;  // makes no room while nothing was posted, as on most frames
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

std::size_t pendingGameThreadTasks() {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    return q.tasks.size();
}

void discardGameThreadTasks() {
    auto& q = queue();
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.tasks);
    }
}

}  // namespace engine
