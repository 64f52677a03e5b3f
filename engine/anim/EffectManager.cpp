/*
 * Counts the places that live emitters take in a shared buffer and adds up the time stepped while
 * some are taken. Callers give back with release the number acquire granted, which may be less
 * than they asked for. The frame step registered at construction captures the instance, so
 * destroyInstance removes it before deleting.
 */
#include "engine/anim/EffectManager.h"

#include <algorithm>

#include "engine/base/Loop.h"

namespace ss {

EffectManager* EffectManager::instance_ = nullptr;

EffectManager* EffectManager::getInstance() {
    if (instance_ == nullptr) instance_ = new EffectManager;  // lives until the process ends
    return instance_;
}

void EffectManager::destroyInstance() {
    if (instance_ == nullptr) return;
    engine::Loop::get()->removeFrameStep(instance_->frameStep_);
    delete instance_;
    instance_ = nullptr;
}

EffectManager::EffectManager() {
    frameStep_ = engine::Loop::get()->addFrameStep(
        "animation effects", [this](float dt) { update(dt); }, false);
}

void EffectManager::setBufferSize(int size) {
    if (size >= 1) bufferSize_ = size;
}

int EffectManager::acquire(int wanted) {
    // After a shrink to 10 with 12 active, the -2 left clamps to 0; with 8 active and 5 wanted, 2
    // are granted.
    const int granted = std::clamp(bufferSize_ - active_, 0, std::max(0, wanted));
    active_ += granted;
    return granted;
}

void EffectManager::release(int count) { active_ = std::max(0, active_ - std::max(0, count)); }

void EffectManager::update(float dt) {
    engine::Loop* director = engine::Loop::get();
    if (director->isInFrame()) {
        // steppedInFrame_ lets the first step inside a frame through even when the frame number
        // equals the initial steppedFrame_.
        if (steppedInFrame_ && steppedFrame_ == director->getTotalFrames()) return;
        steppedInFrame_ = true;
        steppedFrame_ = director->getTotalFrames();
    }
    ++steps_;
    if (active_ > 0 && dt > 0.0f) emitterTime_ += dt;
}

}  // namespace ss
