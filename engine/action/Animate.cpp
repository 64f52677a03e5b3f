#include "engine/action/Animate.h"

#include <cmath>

#include "engine/action/Animation.h"
#include "engine/scene/Sprite.h"

namespace engine {

Animation* Animation::create(const std::vector<Ref*>& frames, float delayPerUnit, unsigned loops) {
    auto* animation = new Animation;
    for (Ref* f : frames) animation->addFrame(f);
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    animation->autorelease();
    return animation;
}

Animation::~Animation() {
    for (Frame& f : frames_)
        if (f.frame) f.frame->release();
}

void Animation::addFrame(Ref* frame, float delayUnits) {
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
    animate->setDuration(animation->getDuration() * static_cast<float>(animation->getLoops()));
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    for (const Animation::Frame& f : animation->getFrames()) {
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
    std::vector<Ref*> frames;
    const auto& own = animation_->getFrames();
    for (auto it = own.rbegin(); it != own.rend(); ++it) frames.push_back(it->frame);
    Animation* reversed = Animation::create(frames, animation_->getDelayPerUnit(), animation_->getLoops());
    reversed->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    currentIndex_ = -1;
    executedLoops_ = 0;
    releaseAndClear(originalFrame_);
    if (auto* sprite = dynamic_cast<Sprite*>(target); sprite && animation_->getRestoreOriginalFrame())
        retainInto(originalFrame_, sprite->getAnimationFrame());
}

void Animate::stop() {
    if (auto* sprite = dynamic_cast<Sprite*>(target_); sprite && animation_->getRestoreOriginalFrame())
        sprite->setAnimationFrame(originalFrame_);
    ActionInterval::stop();
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (frames.empty()) return;
    const unsigned loops = animation_->getLoops() == 0 ? 1 : animation_->getLoops();
    float inLoop = t;
    if (t < 1.0f && loops > 1) {
        const float scaled = t * static_cast<float>(loops);
        const auto loop = static_cast<unsigned>(scaled);
        if (loop > executedLoops_) {
            executedLoops_ = loop;
            currentIndex_ = -1;
        }
        inLoop = std::fmod(scaled, 1.0f);
    }
    int index = 0;
    for (std::size_t i = 0; i < splitTimes_.size(); ++i)
        if (splitTimes_[i] <= inLoop) index = static_cast<int>(i);
    if (t >= 1.0f) index = static_cast<int>(frames.size()) - 1;
    if (index == currentIndex_) return;
    currentIndex_ = index;
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setAnimationFrame(frames[static_cast<std::size_t>(index)].frame);
}

}  // namespace engine
