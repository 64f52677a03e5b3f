/*
 * Plays the prestige animation and then turns the finished run into a fresh one. enter starts the
 * animation and arranges for animationEnded to be set, at once when nothing can be played; onFrame
 * sees the flag and hands over, and the hand-over calls exit. exit does the whole reset in the
 * save store, so its order matters: whatever the records and relics are computed from is read
 * before it is overwritten. The restart at the splash scene comes last, when the new values have
 * been set.
 */
#include "game/battle/WorldStatePrestige.h"

#include <memory>
#include <vector>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/base/Log.h"
#include "engine/scene/Layer.h"
#include "game/battle/Calc.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/GameHooks.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/widgets/AnimationPopup.h"

namespace {

constexpr const char* kAnimation = "prestige_0/prestige";
constexpr float kMusicFade = 2.0f;
constexpr float kAnimationSpan = 2.0f;
constexpr float kAnimationStart = 0.5f;
constexpr float kCoverDelay = 6.16f;
constexpr float kCoverFadeIn = 3.0f;

SaveDataManager* save() { return SaveDataManager::getInstance(); }

// Called from the delayed function when the animation starts, or straight from enter when it is
// skipped, so listeners hear of the prestige on both paths.
void announcePrestige() {
    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<PrestigeStartEvent>());
}

// The heroes of the world's hero manager that still exist.
std::vector<std::shared_ptr<Npc>> heroesOf(World& world) {
    // The strong pointers in the list keep the heroes alive while a caller loops over them.
    // Without a hero manager the list is empty and the loops do nothing.
    std::vector<std::shared_ptr<Npc>> heroes;
    if (!world.getNpcManager()) return heroes;
    for (const std::weak_ptr<Npc>& weak : world.getNpcManager()->getNpcs())
        if (std::shared_ptr<Npc> npc = weak.lock()) heroes.push_back(std::move(npc));
    return heroes;
}

}  // namespace

void WorldStatePrestige::enter() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    TimeManager::getInstance()->backKeyAllowed = false;

    AnimationPopup* popup = AnimationPopup::create("effect_ui", "effect_ui_prestige_0", kAnimation, true);
    ss::Player* player = popup != nullptr ? popup->getPlayer() : nullptr;
    // Keeps the animation on hold until the delayed function calls play.
    if (player != nullptr) player->stop();

    engine::LayerColor* cover = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    world->addNode(cover, Define::ZORDER_FOREGROUND);

    SoundManager::getInstance()->fadeOut(kMusicFade);

    if (player == nullptr) {
        // An animation that cannot be played must not stop the prestige: it goes on at the next frame.
        engine::log("WorldStatePrestige: the prestige animation cannot be played; skipped");
        announcePrestige();
        // Nothing is handed over from inside enter; the flag leaves that to onFrame.
        animationEnded = true;
        return;
    }
    cover->retain();  // held by the action's function for as long as the action exists
    // Gives back the count taken above when the last copy of the function is destroyed, whether or
    // not it ever ran.
    std::shared_ptr<engine::LayerColor> darkening(cover, [](engine::LayerColor* held) { held->release(); });
    // At 0.5 s the event goes out and sound and animation start. The cover's action begins then
    // too: it waits 6.16 s and fades for 3 s, so darkening starts at 6.66 s and is complete at
    // 9.66 s.
    player->runAction(engine::Spawn::create(
        engine::DelayTime::create(kAnimationSpan),
        engine::Sequence::create(engine::DelayTime::create(kAnimationStart),
                                 engine::CallFunc::create([player, darkening] {
                                     announcePrestige();
                                     SoundManager::getInstance()->playSE("se/prestige", false);
                                     player->play(kAnimation, 1, 0);
                                     darkening->runAction(engine::Sequence::create(
                                         engine::DelayTime::create(kCoverDelay), engine::FadeIn::create(kCoverFadeIn)));
                                 }))));
    // Only the flag is set here, so the state is not replaced from within the player's own
    // callback.
    player->setPlayEndCallback([done = deferred([](WorldState& state) {
                                    static_cast<WorldStatePrestige&>(state).animationEnded = true;
                                })](ss::Player*) { done(); });
}

void WorldStatePrestige::onFrame(float /*dt*/) {
    if (!animationEnded) return;
    // Cleared before the hand-over, because no member may be written after it.
    animationEnded = false;
    // The hand-over runs exit (the reset); this state is not touched afterwards.
    handOver(std::make_shared<WorldStateNone>());
}

void WorldStatePrestige::exit() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    SaveDataManager* store = save();
    SoundManager::getInstance()->stopBGM();
    // Read before "level" goes back to 1; the relics below are granted for this old level.
    const int oldLevel = store->get("level", 1);
    // Has to run before the writes below, since it reads the player level, the level and the
    // heroes' levels of the run that ends.
    registRecode();

    store->set("level", 1);
    store->set("is_boss_escape", 0);
    store->set("stage", 1);
    store->set("player_level_", 1);

    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    // A copy, taken before the skills are cancelled, so the loop below still knows which ids to
    // reset.
    const std::vector<PlayerSkillEntity> learned = skills->getSkillEntities();
    skills->cancelAll();
    NpcSkillManager::getInstance()->unregisterAll();
    TimeManager* time = TimeManager::getInstance();
    for (const PlayerSkillEntity& skill : learned) {
        // The value comes before the id in setWithId: 0 is the new level and the skill id
        // completes the key. The start times are cleared with it, so no effect or delay of the old
        // run carries over.
        store->setWithId("player_skill_level_", 0, skill.skill_id);
        time->setSkillEffectStartTime(skill.skill_id, 0);
        time->setSkillDelayStartTime(skill.skill_id, 0);
    }
    // Death and heal times go together with both levels, as a time left behind would belong to a
    // hero of the old run.
    for (const std::shared_ptr<Npc>& npc : heroesOf(*world)) {
        const int id = npc->getId();
        time->setNpcDieTime(id, 0);
        time->setNpcHealTime(id, 0);
        store->setWithId("npc_level_", 0, id);
        store->setWithId("npc_hp_level_", 0, id);
    }

    store->setGold(0);
    store->setBackgroundGold(0);
    store->setBackGroundStartTime();

    PlayerAchievement* achievement = PlayerAchievement::getInstance();
    // Counts this prestige as well: a stored progress of 4 becomes 5.
    const Calc::BigInt prestiges = achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES) + 1;
    achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, prestiges);
    engine::log("%s回目のプレステージ", prestiges.str().c_str());

    // Stays 0 when the old level has no record; the prestige still completes, only without relics.
    Calc::BigInt relics = 0;
    if (const LevelEntity* level = LevelModel::getInstance()->get(oldLevel)) {
        relics = Calc::relic(level->reset_relic);
    } else {
        engine::log("WorldStatePrestige: no level record %d; no relics", oldLevel);
    }
    engine::log("%s のレリックを入手", relics.str().c_str());
    // The setter takes the new total, not the gain: 30 relics held and 12 granted store 42.
    store->setRelicCount(store->getRelicCount() + relics);
    // Must be set before the restart, because the scenes that follow pick up the pending prestige
    // from the store.
    store->setPrestiged();

    // The game scene, and with it the battle, ends when the new splash scene takes over.
    if (const auto& restart = GameHooks::restartAtSplash()) restart();
}

// Reads the store and the living heroes as they are at the call, so it gives the run's values only
// before exit resets them.
void WorldStatePrestige::registRecode() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    SaveDataManager* store = save();
    store->setMaxPlayerLvSinceStart(store->get("player_level_", 1));
    int attackLevels = 0;
    int armourLevels = 0;
    for (const std::shared_ptr<Npc>& npc : heroesOf(*world)) {
        const NpcData& data = npc->getNpcData();
        // A hero without a level record adds nothing: levels 10, none and 5 give 15. The armour
        // sum below follows the same rule with its own record.
        if (data.levelEntity != nullptr) attackLevels += data.levelEntity->level;
        if (data.hpEntity != nullptr) armourLevels += data.hpEntity->level;
    }
    store->setMaxTotalAtkLvSinceStart(attackLevels);
    store->setMaxTotalArmorLvSinceStart(armourLevels);
    store->setMaxMissonSinceStart(store->get("level", 1));
}
