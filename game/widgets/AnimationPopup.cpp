#include "game/widgets/AnimationPopup.h"

#include "engine/anim/Player.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "game/core/Define.h"
#include "game/core/Placement.h"
#include "game/core/Util.h"

std::map<std::string, AnimationPopup*> AnimationPopup::nameTable;

void AnimationPopup::resetStatics() { nameTable.clear(); }

AnimationPopup* AnimationPopup::create(const std::string& folder, const std::string& dataName,
                                       const std::string& animation, bool blocking) {
    return build(Util::createSSPlayer(folder, dataName, animation, 1, false), blocking);
}

AnimationPopup* AnimationPopup::createByPath(const std::string& ssbpPath, const std::string& animation, bool blocking) {
    return build(Util::createSSPlayer(ssbpPath, animation, 1, false), blocking);
}

AnimationPopup* AnimationPopup::build(ss::Player* ssPlayer, bool blocking) {
    auto* popup = engine::createAndInit<AnimationPopup>();
    if (popup == nullptr) return nullptr;

    // Over the battle through the world; without one (outside the game scene) over the running
    // scene's layer at the same depth.
    if (PlacementHost::place(popup, Define::ZORDER_ANIMATION) == PlacementHost::Where::Nowhere) {
        engine::log("AnimationPopup: no running scene to play in");
    }

    // A file or animation that cannot be played would otherwise leave a popup (and, blocking, a
    // touch blocker) on screen for good: such a popup goes at its first update.
    if (ssPlayer == nullptr || ssPlayer->getPlayAnimeName().empty()) {
        engine::log("AnimationPopup: nothing to play");
        if (ssPlayer != nullptr) popup->addChild(ssPlayer);
        return popup;
    }
    popup->player = ssPlayer;
    popup->addChild(ssPlayer);

    if (blocking) {
        ssPlayer->setUserDataCallback([popup](ss::Player*, const ss::UserData& data) {
            if (data.integer == USER_DATA_RELEASE_TOUCHES) popup->releaseTouches();
        });
        Util::blockRaycast(popup);
    }
    ssPlayer->setPlayEndCallback([popup](ss::Player*) { popup->player = nullptr; });
    return popup;
}

AnimationPopup::~AnimationPopup() {
    const auto it = nameTable.find(getName());
    if (it != nameTable.end() && it->second == this) nameTable.erase(it);
}

bool AnimationPopup::init() {
    if (!engine::Layer::init()) return false;
    setPosition(270, 480);
    scheduleUpdate();
    return true;
}

void AnimationPopup::releaseTouches() {
    engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
}

void AnimationPopup::setCallback(std::function<void()> function) {
    if (player == nullptr) return;
    player->setUserDataCallback([this, function = std::move(function)](ss::Player*, const ss::UserData& data) {
        if (data.integer == USER_DATA_RELEASE_TOUCHES) {
            releaseTouches();
        } else if (data.integer == USER_DATA_CALLBACK) {
            if (function) function();
        }
    });
}

void AnimationPopup::update(float dt) {
    engine::Layer::update(dt);
    if (player == nullptr) removeFromParent();
}

void AnimationPopup::setName(const std::string& name) {
    if (name.empty()) return;
    const auto it = nameTable.find(name);
    // The former bearer goes at once; its onExit drops its entry.
    if (it != nameTable.end() && it->second != this) it->second->removeFromParent();
    engine::Layer::setName(name);
    nameTable[name] = this;
}

void AnimationPopup::onExit() {
    engine::Layer::onExit();
    // Only this popup's own entry: a newcomer may already bear the name.
    const auto it = nameTable.find(getName());
    if (it != nameTable.end() && it->second == this) nameTable.erase(it);
}

AnimationPopup* AnimationPopup::findByName(const std::string& name) {
    const auto it = nameTable.find(name);
    return it == nameTable.end() ? nullptr : it->second;
}

void AnimationPopup::removeByName(const std::string& name) {
    const auto it = nameTable.find(name);
    if (it != nameTable.end()) it->second->removeFromParent();
}
