#include "engine/anim/AnimationPlayback.h"

#include <algorithm>
#include <cmath>

namespace ss {

namespace {

// Frame times are sums of single-precision frame deltas; a step that falls short of a whole frame
// by rounding alone still counts as one.
constexpr double kFrameEpsilon = 1e-4;
// However long a step, a play that loops for ever visits each frame at most twice per advance.
constexpr int kMaxStepsPerAdvance = 1'000'000;

}  // namespace

void AnimationPlayback::play(const AnimationData* animation, int loopCount, int startFrame) {
    ++generation_;
    animation_ = animation;
    loopCount_ = std::max(0, loopCount);
    loopsDone_ = 0;
    phase_ = 0.0;
    paused_ = false;
    if (!animation_) {
        frame_ = 0;
        playing_ = false;
        startKeysPending_ = false;
        return;
    }
    frame_ = std::clamp(startFrame, 0, animation_->frameCount - 1);
    playing_ = true;
    startKeysPending_ = true;
}

void AnimationPlayback::stop() {
    ++generation_;
    playing_ = false;
    startKeysPending_ = false;
    phase_ = 0.0;
}

void AnimationPlayback::setFrameNo(int frame) {
    if (!animation_) return;
    frame_ = std::clamp(frame, 0, animation_->frameCount - 1);
    phase_ = 0.0;
    startKeysPending_ = false;
}

bool AnimationPlayback::report(int frame, const Listener& listener, std::uint64_t generation) {
    if (!listener.onUserData) return true;
    for (const UserData& data : animation_->userDataAt(frame)) {
        listener.onUserData(data);
        if (generation_ != generation) return false;
    }
    return true;
}

bool AnimationPlayback::stepFrame(const Listener& listener, std::uint64_t generation) {
    const int count = animation_->frameCount;
    if (frame_ + 1 < count) {
        ++frame_;
        return report(frame_, listener, generation);
    }
    // Past the last frame: another round, or the end of a finite play.
    if (loopCount_ == 0 || ++loopsDone_ < loopCount_) {
        frame_ = 0;
        return report(frame_, listener, generation);
    }
    playing_ = false;
    phase_ = 0.0;
    if (listener.onEnd) listener.onEnd();
    return false;
}

void AnimationPlayback::advance(float dt, const Listener& listener) {
    if (!playing_ || paused_ || !animation_) return;
    const std::uint64_t generation = generation_;
    if (startKeysPending_) {
        startKeysPending_ = false;
        if (!report(frame_, listener, generation)) return;
    }
    if (!(dt > 0.0f)) return;
    phase_ += static_cast<double>(dt) * animation_->fps;
    const double count = animation_->frameCount;
    if (loopCount_ == 0 && phase_ > 2 * count) phase_ = count + std::fmod(phase_, count);
    for (int steps = 0; phase_ >= 1.0 - kFrameEpsilon && !paused_; ++steps) {
        if (steps == kMaxStepsPerAdvance) {
            phase_ = 0.0;
            break;
        }
        phase_ -= 1.0;
        if (!stepFrame(listener, generation)) return;
    }
    if (phase_ < 0.0) phase_ = 0.0;
}

}  // namespace ss
