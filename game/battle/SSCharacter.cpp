/*
 * Connects a character to its animation player and to the points and timeline of its orbit layout.
 * ssAdd creates the player, and until then the animation calls do nothing and the getters answer
 * an empty string or 0. setOrbit fills the retained pointers that the position getters and
 * stepOrbit read and the destructor releases. ssStep and stepOrbit share one step size, so both
 * keep the same pace.
 */
#include "game/battle/SSCharacter.h"

#include "engine/anim/ResourceManager.h"
#include "engine/loop/Director.h"
#include "game/core/SaveDataManager.h"

namespace {

// Searches depth first, the root included, and the first match wins. A null root gives null, which
// leaves the orbit points unset.
engine::Node* findByName(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (engine::Node* child : root->getChildren())
        if (engine::Node* found = findByName(child, name)) return found;
    return nullptr;
}

}  // namespace

// The animation player is not released here, as the scene graph owns it.
SSCharacter::~SSCharacter() {
    engine::releaseAndClear(orbitTimeline);
    engine::releaseAndClear(moveNode);
    engine::releaseAndClear(atkNode);
    engine::releaseAndClear(dmgNode);
    engine::releaseAndClear(hpNode);
}

void SSCharacter::setOrbit(engine::Node* orbitRoot, engine::TimelineAction* timeline) {
    engine::retainInto(moveNode, findByName(orbitRoot, "move"));
    engine::retainInto(atkNode, findByName(orbitRoot, "atk"));
    engine::retainInto(dmgNode, findByName(orbitRoot, "dmg"));
    engine::retainInto(hpNode, findByName(orbitRoot, "hp"));
    engine::retainInto(orbitTimeline, timeline);
}

CharacterBase::Position SSCharacter::pointPosition(engine::Node* point) {
    if (!point || !point->getParent()) return std::nullopt;
    // A node's position is given in its parent's coordinates, so the parent has to convert it.
    return point->getParent()->convertToWorldSpace(point->getPosition());
}

void SSCharacter::createPlayer(engine::Node* parent) {
    ssPlayer = ss::Player::create(ss::ResourceManager::getInstance());
    if (parent) parent->addChild(ssPlayer);
}

void SSCharacter::ssAdd(engine::Node* parent, const std::string& path) {
    createPlayer(parent);
    std::optional<std::string> name = ss::ResourceManager::dataNameOf(path);
    // The player already exists here but has no data, and the data name keeps its old value.
    if (!name) return;
    dataName = *name;
    // The data must be registered before setData can select it by name.
    ssPlayer->getResourceManager()->addData(path);
    ssPlayer->setData(dataName);
    ssPlayer->setQualityLevel(SaveDataManager::getInstance()->getEffectLevel());
}

void SSCharacter::ssAdd(engine::Node* parent, const std::string& path, const std::string& name) {
    createPlayer(parent);
    ssPlayer->getResourceManager()->addData(path);
    ssPlayer->setData(name);
}

void SSCharacter::ssPlay(const std::string& animationName, int loopCount, int startFrame) {
    if (ssPlayer) ssPlayer->play(animationName, loopCount, startFrame);
}

void SSCharacter::ssPause() {
    if (ssPlayer) ssPlayer->pause();
}

void SSCharacter::ssStop() {
    if (ssPlayer) ssPlayer->stop();
}

int SSCharacter::stepSizeFor(float animationInterval) {
    // An exact float comparison: only an interval equal to this very quotient matches. 2 frames at
    // 30 steps a second, or 4 at 15, make 60.
    if (animationInterval == 1.0f / 30.0f) return 2;
    if (animationInterval == 1.0f / 15.0f) return 4;
    return 1;
}

void SSCharacter::ssStep() {
    if (!ssPlayer) return;
    const int step = stepSizeFor(engine::Director::getInstance()->getAnimationInterval());
    const int frameCount = ssPlayer->getMaxFrame();
    if (frameCount >= 2) {
        int frame = ssPlayer->getFrameNo() + step;
        // With 10 frames the last is 9: from 9 a step of 2 gives 11, which wraps to 1.
        if (frame > frameCount - 1) frame %= frameCount;
        ssPlayer->setFrameNo(frame);
    }
    ssPlayer->pause();
}

void SSCharacter::stepOrbit() {
    if (!orbitTimeline) return;
    const int step = stepSizeFor(engine::Director::getInstance()->getAnimationInterval());
    const int end = orbitTimeline->getEndFrame();
    int frame = orbitTimeline->getCurrentFrame() + step;
    // The end frame itself is shown, so the cycle has end + 1 frames: with end 59, frame 58 plus 2
    // gives 60, which wraps to 0.
    if (frame > end) frame %= (end + 1);
    orbitTimeline->gotoFrameAndPlay(frame);
    // gotoFrameAndPlay sets the timeline running, so it is paused again until the next hand step.
    orbitTimeline->pause();
}

void SSCharacter::setColor(int r, int g, int b) {
    if (ssPlayer) ssPlayer->setColor(r, g, b);
}

void SSCharacter::setSSCallback(std::function<void()> callback) {
    if (!ssPlayer) return;
    // An empty function is not wrapped, since calling it at the end of the animation would throw.
    if (!callback) {
        ssPlayer->setPlayEndCallback({});
        return;
    }
    ssPlayer->setPlayEndCallback([callback = std::move(callback)](ss::Player*) { callback(); });
}

void SSCharacter::saveSSCurrentFrame(const std::string& animationName, int frame) {
    // A later save under the same name overwrites the earlier frame.
    savedFrames[animationName] = frame;
}

int SSCharacter::loadSSCurrentFrame(const std::string& animationName) const {
    auto it = savedFrames.find(animationName);
    return it == savedFrames.end() ? 0 : it->second;
}

std::string SSCharacter::getSSPackName() const { return ssPlayer ? ssPlayer->getPlayPackName() : std::string(); }

std::string SSCharacter::getSSAnimeName() const { return ssPlayer ? ssPlayer->getPlayAnimeName() : std::string(); }

int SSCharacter::getSSCurrentFrame() const { return ssPlayer ? ssPlayer->getFrameNo() : 0; }
