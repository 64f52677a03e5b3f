/*
 * Builds the player from the saved level and connects it to the battle. The constructor only
 * creates and places it; run, called once the world is reachable, registers the learned skills,
 * adds the player to the world and loads the shot frames. A failed creation leaves player null,
 * which the forwarding methods check, so the battle can go on without one. Shot frames are
 * retained in frames and lent to SpriteBullet through a callback.
 */
#include "game/battle/PlayerManager.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"

namespace {

// Expects 0 to 3, as Player::soldierClass returns; the index is not checked.
const char* classPrefix(int soldierClass) {
    static const char* prefixes[] = {"player_0_0", "player_1_0", "player_2_0", "player_3_0"};
    return prefixes[soldierClass];
}

void fill(std::vector<engine::SpriteFrame*>& list, const std::string& sheet) {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    // The sheet must be in the cache before its frames can be looked up by name. Each frame found
    // is retained for the list, and releaseAll gives that reference back.
    cache->addSpriteFramesWithFile(sheet);
    for (const std::string& key : Util::getSpriteSheetKeysFromPlist(sheet)) {
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(key)) {
            frame->retain();
            list.push_back(frame);
        }
    }
}

void releaseAll(std::vector<engine::SpriteFrame*>& list) {
    for (engine::SpriteFrame* frame : list) frame->release();
    list.clear();
}

}  // namespace

PlayerManager::PlayerManager() {
    const int level = SaveDataManager::getInstance()->get(Player::LEVEL_KEY, 1);
    const PlayerEntity* entity = PlayerModel::getInstance()->get(level);
    if (!entity) {
        engine::log("PlayerManager: no player level %d", level);
        return;
    }
    player = Player::create(*entity);
    if (!player) {
        engine::log("PlayerManager: the player could not be created");
        return;
    }
    // The anchor is the middle of the bottom edge, so the position marks where the character
    // stands.
    player->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    player->setPosition(engine::Vec2(Define::player_x, Define::player_y));
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // A lower position gives a higher order, so nearer characters are drawn in front: at a height
    // of 1000, y = 300 gives 700. The position must be set first.
    player->setLocalZOrder(static_cast<int>(height - player->getPosition().y));
    player->retain();
}

PlayerManager::~PlayerManager() {
    // The frame source installed by setBulletAnime holds this manager weakly and answers null from
    // now on; it is left in place so that a newer manager's source is never removed by this one.
    if (player) {
        // Release comes before reset, because dropping the shared pointer first would leave
        // nothing to call release on.
        player->release();
        player.reset();
    }
    releaseFrames();
}

void PlayerManager::run() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // Done before the player check, so learned skills are registered even when there is no player.
    updatePlayerSkills();
    if (!player) return;
    world->addNode(player.get(), player->getLocalZOrder());
    player->prepareTapEffect();
    player->wait();
    setBulletAnime();
}

bool PlayerManager::onTouchBegan(engine::Touch* touch) {
    // The player has no parent until run adds it to the world, and the conversion below needs one.
    if (!player || !player->getParent()) return false;
    const engine::Vec2 at = player->getParent()->convertToNodeSpace(touch->getLocation());
    if (player->getBoundingBox().containsPoint(at)) return player->onTouchBegan(touch);
    return false;
}

void PlayerManager::onTouchMoved(engine::Touch* touch) {
    if (player) player->onTouchMoved(touch);
}

void PlayerManager::onTouchEnded(engine::Touch* touch) {
    if (player) player->onTouchEnded(touch);
}

void PlayerManager::onFrame(float dt) {
    if (player) player->onFrame(dt);
}

PlayerManager::BigInt PlayerManager::getRealDps() { return player ? player->getRealDps() : BigInt(0); }

void PlayerManager::setTarget(std::weak_ptr<CharacterBase> target, bool automatic) {
    if (player) player->setTarget(std::move(target), automatic);
}

void PlayerManager::updatePlayerSkills() {
    std::vector<PlayerSkillEntity> learned;
    PlayerSkillModel* model = PlayerSkillModel::getInstance();
    SaveDataManager* save = SaveDataManager::getInstance();
    for (int id : model->getSkillIds()) {
        const int level = save->getWithId("player_skill_level_", 0, id);
        if (const PlayerSkillEntity* entity = model->get(id, level)) {
            // Level 0 means not learned, so such a skill is left out even if the model has a row
            // for it.
            if (level > 0) learned.push_back(*entity);
        }
    }
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    // The registered set is replaced as a whole; without this step, skills from an earlier call
    // would remain beside the new ones.
    skills->unregisterPlayerSkill();
    skills->registerPlayerSkill(learned);
}

void PlayerManager::setBulletAnime() {
    // Drops the frames of an earlier call, so the lists hold one class's frames and do not grow.
    releaseFrames();
    const std::string base = std::string("lumaform/effect_attack/") + classPrefix(Player::soldierClass());
    fill(frames.flight, base + "/attack_0_1/images.plist");
    // Critical sheets sit in a sibling folder ending in "_c": class 1 reads
    // "lumaform/effect_attack/player_1_0_c/attack_0_1/images.plist".
    fill(frames.criticalFlight, base + "_c/attack_0_1/images.plist");
    fill(frames.muzzle, base + "/attack_0_0/images.plist");
    fill(frames.criticalMuzzle, base + "_c/attack_0_0/images.plist");
    fill(frames.hit, base + "/attack_0_2/images.plist");
    fill(frames.criticalHit, base + "_c/attack_0_2/images.plist");
    // weak_from_this needs a shared_ptr owner, so this method cannot be called from the
    // constructor. The pointer the callback returns leads into the manager and is valid only while
    // the manager lives, so it should be fetched for each use.
    std::weak_ptr<PlayerManager> weak = weak_from_this();
    SpriteBullet::setFrameSource([weak]() -> const SpriteBullet::Frames* {
        std::shared_ptr<PlayerManager> manager = weak.lock();
        return manager ? &manager->frames : nullptr;
    });
}

void PlayerManager::releaseFrames() {
    releaseAll(frames.flight);
    releaseAll(frames.criticalFlight);
    releaseAll(frames.muzzle);
    releaseAll(frames.criticalMuzzle);
    releaseAll(frames.hit);
    releaseAll(frames.criticalHit);
}
