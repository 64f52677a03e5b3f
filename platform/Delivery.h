#pragma once

#include <functional>
#include <memory>

#include "engine/base/GameThread.h"

namespace platform {

// Hands a platform callback to the game thread, to run at its next frame: callbacks never run
// inside the call that caused them. A callback still queued when its owner is destroyed is dropped.
class Delivery {
public:
    Delivery() = default;
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

    void post(std::function<void()> callback) const {
        engine::runOnGameThread([alive = std::weak_ptr<int>(alive_), callback = std::move(callback)] {
            if (alive.lock()) callback();
        });
    }

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
