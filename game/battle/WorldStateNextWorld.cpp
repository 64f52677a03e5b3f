/*
 * Runs the passage from one world to the next as phases that are chained by flags. enter queues
 * toFanfareProcess, which pauses the battle and starts the fanfare; the fanfare's end sets
 * fanfareEnded, and onFrame answers with toCloseProcess. That phase ends by setting closeEnded,
 * for which a later frame runs toDescriptionProcess and, through the transition, showNextMission.
 * hasEnding is decided once in the first phase and steers the later ones. The pause is lifted by
 * the leave function built in showNextMission, so each path has to end there.
 */
#include "game/battle/WorldStateNextWorld.h"

#include <utility>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/base/Log.h"
#include "engine/scene/Layer.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/GameHooks.h"
#include "game/core/PauseType.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/WorldModel.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr const char* kFanfareFile = "spritestudio/effect_ui/effect_ui_clear_0.ssbp";
constexpr const char* kFanfare = "clear_0/clear";
constexpr const char* kEndingFile = "spritestudio/effect_ui/effect_ui_clear_1.ssbp";
constexpr const char* kEnding = "clear_1/clear";
constexpr const char* kEndingMusic = "bgm/ending";
constexpr float kMusicFade = 2.0f;
constexpr float kFanfareSpan = 2.0f;
constexpr float kFanfareStart = 1.0f;
constexpr float kCoverDelay = 6.0f;
constexpr float kCoverFadeIn = 3.0f;
constexpr float kTransitionFadeOut = 0.3f;

// A node reference that keeps the node alive until it is dropped.
template <class T>
std::shared_ptr<T> retained(T* node) {
    // A null node gives an empty pointer, so a failed create can be tested like any other pointer.
    // Otherwise the count taken here is given back when the last copy goes.
    if (node == nullptr) return {};
    node->retain();
    return std::shared_ptr<T>(node, [](T* held) { held->release(); });
}

// Takes the node out of the battle only; the caller still has to reset its own retained pointer,
// or the node stays in memory.
void removeFromBattle(World& world, engine::Node* node) {
    if (node != nullptr) world.removeNode(node);
}

}  // namespace

WorldStateNextWorld::~WorldStateNextWorld() = default;

void WorldStateNextWorld::enter() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    TimeManager::getInstance()->backKeyAllowed = false;
    // The fanfare starts from the game scene's frame, once no full-screen layer is open and no
    // pause is active.
    world->uiActionQueue.push_back(
        deferred([](WorldState& state) { static_cast<WorldStateNextWorld&>(state).toFanfareProcess(); }));
}

void WorldStateNextWorld::toFanfareProcess() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // Paired with the unpause in the leave function of showNextMission; both must name the same
    // pause type.
    TimeManager::getInstance()->pause(PAUSE_NEXT_WORLD);
    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<MissionClearEvent>());

    // "level" is already the first level of the new world.
    const int level = SaveDataManager::getInstance()->get("level", 1);
    WorldModel* worlds = WorldModel::getInstance();
    // The achievement is only ever raised: with a stored progress of 5, reaching world 3 writes
    // nothing, while a stored 2 becomes 3.
    if (const WorldEntity* reached = worlds->getByLevel(level)) {
        PlayerAchievement* achievement = PlayerAchievement::getInstance();
        if (achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS) < reached->id)
            achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS, reached->id);
    }
    // One level back lies in the world just cleared: if the new world begins at level 11, the
    // record that covers level 10 decides about the ending. A missing record counts as no ending.
    const WorldEntity* cleared = worlds->getByLevel(level - 1);
    hasEnding = cleared != nullptr && cleared->clear_type >= 1;

    fanfarePopup = retained(AnimationPopup::createByPath(kFanfareFile, kFanfare, true));
    ss::Player* player = fanfarePopup ? fanfarePopup->getPlayer() : nullptr;
    // Holds the animation still until the delayed function below calls play.
    if (player != nullptr) player->stop();

    // Starts fully transparent; the FadeIn started with the fanfare darkens it.
    cover = retained(engine::LayerColor::create(engine::Color4B(0, 0, 0, 0)));
    world->addNode(cover.get(), Define::ZORDER_FOREGROUND);

    SoundManager::getInstance()->fadeOut(kMusicFade);

    if (player == nullptr) {
        // A fanfare that cannot be played must not hold the battle for good: the sequence goes on.
        engine::log("WorldStateNextWorld: the fanfare %s cannot be played; skipped", kFanfareFile);
        // The next onFrame treats this like a fanfare that has ended. The cover stays transparent,
        // since its fade is started only by the function below.
        fanfareEnded = true;
        return;
    }
    // The delayed function works on copies and not on this state, which it does not keep alive.
    // The shared pointer keeps the cover alive until the function is destroyed.
    const bool ending = hasEnding;
    std::shared_ptr<engine::LayerColor> darkening = cover;
    // The function fires 1 s after the start. It then starts the cover's own action, which waits 6
    // s and fades for 3 s, so the screen begins to darken at 7 s and is black at 10 s.
    player->runAction(engine::Spawn::create(
        engine::DelayTime::create(kFanfareSpan),
        engine::Sequence::create(
            engine::DelayTime::create(kFanfareStart), engine::CallFunc::create([player, ending, darkening] {
                SoundManager::getInstance()->playSE(ending ? "se/prestige" : "se/missioncomplete", false);
                player->play(kFanfare, 1, 0);
                darkening->runAction(engine::Sequence::create(engine::DelayTime::create(kCoverDelay),
                                                              engine::FadeIn::create(kCoverFadeIn)));
            }))));
    // The callback only sets the flag. Removing the popup here would destroy the player from
    // inside its own callback; onFrame does it later.
    player->setPlayEndCallback([done = deferred([](WorldState& state) {
                                    static_cast<WorldStateNextWorld&>(state).fanfareEnded = true;
                                })](ss::Player*) { done(); });
}

void WorldStateNextWorld::onFrame(float dt) {
    TimeManager::getInstance()->onFrame(dt);
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // Coins left on the field are collected at once.
    if (const std::shared_ptr<Manager>& gold = world->getManagers().gold) gold->onFrame(dt);
    if (const std::shared_ptr<GoldManager>& gold = world->getGoldManager()) gold->correctAll();
    // One phase per frame: a closeEnded that toCloseProcess sets at once is seen in the next
    // frame. Each flag is cleared after its phase has run, so a phase must not set the flag that
    // started it.
    if (fanfareEnded) {
        toCloseProcess();
        fanfareEnded = false;
    } else if (closeEnded) {
        toDescriptionProcess();
        closeEnded = false;
    }
}

void WorldStateNextWorld::toCloseProcess() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    removeFromBattle(*world, fanfarePopup.get());
    fanfarePopup.reset();
    SoundManager* sound = SoundManager::getInstance();
    // The fade-out of the first phase has turned the music down, so the volume is restored before
    // other music plays.
    sound->stopBGM();
    sound->resetVolume();
    // Without an ending the cover stays up and hides the battle until showNextMission removes it.
    if (!hasEnding) {
        closeEnded = true;
        return;
    }
    removeFromBattle(*world, cover.get());
    cover.reset();
    sound->playBGM(kEndingMusic, true, false);
    endingPopup = retained(AnimationPopup::createByPath(kEndingFile, kEnding, true));
    // The offset 101 is higher than the 99 that showNextMission gives the next-mission screen.
    if (endingPopup) endingPopup->setLocalZOrder(Define::ZORDER_FULLSCREEN + 101);
    ss::Player* player = endingPopup ? endingPopup->getPlayer() : nullptr;
    if (player == nullptr) {
        engine::log("WorldStateNextWorld: the ending %s cannot be played; skipped", kEndingFile);
        closeEnded = true;
        return;
    }
    player->setPlayEndCallback([done = deferred([](WorldState& state) {
                                    static_cast<WorldStateNextWorld&>(state).closeEnded = true;
                                })](ss::Player*) { done(); });
}

void WorldStateNextWorld::toDescriptionProcess() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // Empty when the world had no ending or its popup could not be made; a popup that came without
    // a player is still removed here.
    if (endingPopup) {
        removeFromBattle(*world, endingPopup.get());
        endingPopup.reset();
    }
    TransitionPopup::create(
        deferred([](WorldState& state) { static_cast<WorldStateNextWorld&>(state).showNextMission(); }), 0.0f,
        kTransitionFadeOut);
}

void WorldStateNextWorld::showNextMission() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // With an ending, toCloseProcess has already dropped the cover.
    if (!hasEnding && cover) {
        removeFromBattle(*world, cover.get());
        cover.reset();
    }
    // Leaving the screen resumes the battle in the world it shows. The function keeps the world
    // alive for as long as the screen keeps it; it does nothing once this state is no longer
    // installed.
    auto makeLeave = [weak = getSelf(), world](const WorldEntity* shown) -> std::function<void()> {
        return [weak, world, shown] {
            std::shared_ptr<WorldState> state = weak.lock();
            // The state may be destroyed, or still referenced but no longer installed; its
            // callback is then empty. Both cases leave the pause and the events alone.
            if (!state || !state->getCallback()) return;
            TimeManager::getInstance()->unpause(PAUSE_NEXT_WORLD);
            // The hand-over comes before the event and worldUpdated, so that both run with
            // WorldStateNextStage as the successor. The local "state" keeps the old state alive
            // until the function returns.
            static_cast<WorldStateNextWorld&>(*state).handOver(std::make_shared<WorldStateNextStage>());
            if (EventManager* events = EventManager::getInstance())
                events->sendEvent(std::make_shared<WorldUpdateEvent>(shown));
            world->worldUpdated();
        };
    };
    // An empty hook and a hook that returns null end in the same fallback.
    const auto& createScreen = GameHooks::createNextMissionScreen();
    engine::Node* screen = createScreen ? createScreen(makeLeave) : nullptr;
    if (screen == nullptr) {
        // Without the screen there is nothing to leave: the battle goes on at once.
        engine::log("WorldStateNextWorld: the next-mission screen cannot be shown; the battle goes on");
        // The last pair of parentheses calls the new function at once, so the fallback goes
        // through the same unpause, hand-over and events as leaving the screen.
        makeLeave(WorldModel::getInstance()->getByLevel(SaveDataManager::getInstance()->get("level", 1)))();
        return;
    }
    world->addNode(screen, Define::ZORDER_FULLSCREEN + 99);
}
