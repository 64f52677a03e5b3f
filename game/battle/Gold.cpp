/*
 * Builds a dropped item as a node with one picture and sends it on a jump from the drop point to
 * its landing point. The picture child carries a name by kind, by which the gold manager finds it
 * again during the flight. Price and kind are fixed in init; lifeTime and touched are left to the
 * manager.
 */
#include "game/battle/Gold.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/scene/Sprite.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/Util.h"

namespace {

constexpr float kJumpTime = 0.75f;
constexpr float kJumpHeight = 128.0f;
constexpr float kBounceTime = 0.25f;
constexpr float kBounceHeight = 16.0f;
constexpr int kPickUpEffectDepth = 7100;

struct Picture {
    const char* frame;
    const char* child;
};

Picture pictureOf(Gold::Extension extension) {
    switch (extension) {
        case Gold::DIAMOND:
            return {"diamond_1_icon.png", "diamond"};
        case Gold::RELIC:
            return {"diamond_0_icon.png", "relic"};
        case Gold::GOLD:
            break;
    }
    return {"gold.png", "gold"};
}

}  // namespace

std::shared_ptr<Gold> Gold::create(const BigInt& price, const engine::Vec2& start, const engine::Vec2& landing,
                                   Extension extension, float delay) {
    auto* gold = new Gold;
    // The deleter gives back the reference that new created, also when init fails and held goes
    // out of scope.
    std::shared_ptr<Gold> held(gold, [](Gold* g) { g->release(); });
    if (!gold->init(price, start, landing, extension, delay)) return nullptr;
    return held;
}

bool Gold::init(const BigInt& price_, const engine::Vec2& start, const engine::Vec2& landing, Extension extension_,
                float delay) {
    if (!Node::init()) return false;
    price = price_;
    extension = extension_;
    setPosition(start);

    const Picture picture = pictureOf(extension);
    engine::Sprite* sprite = Util::createSpriteWithFrame(Plist::PARTS, picture.frame);
    if (!sprite) return false;
    sprite->setName(picture.child);
    addChild(sprite);
    setContentSize(sprite->getContentSize());

    // Adds 0 to 99 ms to the delay, so that the coins of one drop do not jump in step.
    const float wait = static_cast<float>(Util::random() % 100) / 1000.0f + delay;
    // The second jump starts and ends at the landing point, which makes it a small bounce on the
    // spot.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(wait),
        engine::EaseIn::create(engine::JumpTo::create(kJumpTime, landing, kJumpHeight, 1), 1.0f),
        engine::JumpTo::create(kBounceTime, landing, kBounceHeight, 1)));
    lifeTime = 0.0f;
    return true;
}

void Gold::makeTappedEffect(const std::string& name) {
    // The name "item_0" gives the player "effect_item_0" and the animation "item_0/get_0".
    ss::Player* effect = Util::createSSPlayer("effect_item", "effect_" + name, name + "/get_0", 1, false);
    if (!effect) return;
    effect->setPosition(getPosition());
    if (auto world = World::getInstance().lock()) world->addNode(effect, kPickUpEffectDepth);
}
