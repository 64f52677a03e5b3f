/*
 * Builds frame animations and plays them on a sprite. Animate fixes its total duration and the
 * frame start fractions when it is created, then maps elapsed time to a frame index and passes
 * that to showFrame, which touches the sprite only when the index changes. On a target that is not
 * a Sprite it runs for its full time and shows nothing.
 */
#include "engine/action/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops) {
    auto* animation = new Animation;
    for (SpriteFrame* f : frames) animation->addSpriteFrame(f);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    animation->autorelease();
    return animation;
}

Animation::~Animation() {
    for (Frame& f : frames_)
        if (f.frame) f.frame->release();
}

// A null frame is stored too and takes up its delay like any other.
void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    if (frame) frame->retain();
    frames_.push_back({frame, delayUnits});
}

float Animation::getTotalDelayUnits() const {
    float total = 0.0f;
    for (const Frame& f : frames_) total += f.delayUnits;
    return total;
}

Animate* Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    auto* animate = new Animate;
    animation->retain();
    animate->animation_ = animation;
    // Zero loops count as one. Four one-unit frames at 0.25 s with 2 loops last 2 s.
    animate->setDuration(durationNotAbove(static_cast<double>(animation->getTotalDelayUnits()) *
                                          static_cast<double>(animation->getDelayPerUnit()) *
                                          static_cast<double>(std::max(1u, animation->getLoops()))));
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    for (const Animation::Frame& f : animation->getFrames()) {
        // Each frame's start is the sum of the units before it, so four equal frames give 0, 0.25,
        // 0.5 and 0.75. A total of 0 puts every start at 0 and avoids the division.
        animate->splitTimes_.push_back(total > 0.0f ? accumulated / total : 0.0f);
        accumulated += f.delayUnits;
    }
    animate->autorelease();
    return animate;
}

Animate::~Animate() {
    releaseAndClear(originalFrame_);
    releaseAndClear(animation_);
}

Animate* Animate::clone() const { return create(animation_); }

Animate* Animate::reverse() const {
    std::vector<SpriteFrame*> frames;
    const auto& own = animation_->getFrames();
    for (auto it = own.rbegin(); it != own.rend(); ++it) frames.push_back(it->frame);
    Animation* reversed = Animation::create(frames, animation_->getDelayPerUnit(), animation_->getLoops());
    // Animation::create leaves this flag false, so it has to be copied.
    reversed->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    currentIndex_ = -1;
    // The same action can be started again, for example by Repeat, so a frame kept from an earlier
    // run is dropped first.
    releaseAndClear(originalFrame_);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) return;
    // Has to be read before the first frame replaces it on the sprite.
    if (animation_->getRestoreOriginalFrame()) retainInto(originalFrame_, sprite->getSpriteFrame());
    // The first frame shows from the start.
    if (!animation_->getFrames().empty()) {
        currentIndex_ = 0;
        sprite->setSpriteFrame(animation_->getFrames().front().frame);
    }
}

void Animate::stop() {
    if (auto* sprite = dynamic_cast<Sprite*>(target_); sprite && animation_->getRestoreOriginalFrame())
        sprite->setSpriteFrame(originalFrame_);
    // Comes after the restore, because the base clears target_.
    ActionInterval::stop();
}

void Animate::updateTo(double elapsed) {
    // Frame starts in time, not in fractions: a frame of 1/30 s starts exactly when 1/30 s is reached.
    const auto& frames = animation_->getFrames();
    if (frames.empty()) return;
    const double loopLength = static_cast<double>(animation_->getTotalDelayUnits()) * animation_->getDelayPerUnit();
    // Also keeps a loop length of 0 away from fmod. update(1.0f) shows the last frame.
    if (elapsed >= static_cast<double>(duration_) || loopLength <= 0.0) {
        update(1.0f);
        return;
    }
    // With four frames of 0.25 s and 2 loops, 1.3 s gives 0.3 s into the loop. The last start not
    // above that is 0.25, so index 1 is shown.
    const double inLoop = std::fmod(elapsed, loopLength);
    int index = 0;
    double start = 0.0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (start <= inLoop) index = static_cast<int>(i);
        start += static_cast<double>(frames[i].delayUnits) * animation_->getDelayPerUnit();
    }
    showFrame(index);
}

void Animate::showFrame(int index) {
    // A frame set on the sprite by other code therefore stays until the index next changes.
    if (index == currentIndex_) return;
    currentIndex_ = index;
    if (auto* sprite = dynamic_cast<Sprite*>(target_))
        sprite->setSpriteFrame(animation_->getFrames()[static_cast<std::size_t>(index)].frame);
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (frames.empty()) return;
    const unsigned loops = animation_->getLoops() == 0 ? 1 : animation_->getLoops();
    const float inLoop = loops > 1 ? std::fmod(t * static_cast<float>(loops), 1.0f) : t;
    int index = 0;
    for (std::size_t i = 0; i < splitTimes_.size(); ++i)
        if (splitTimes_[i] <= inLoop) index = static_cast<int>(i);
    // With 2 loops, t = 1 wraps to 0 and would pick the first frame, so the end is set to the last
    // one explicitly.
    if (t >= 1.0f) index = static_cast<int>(frames.size()) - 1;
    showFrame(index);
}

}  // namespace engine
