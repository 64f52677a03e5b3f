/*
 * Chooses and carries out the purchases, skill uses and taps of the scripted player. spend asks
 * offers for a fresh list, pays for the cheapest entry through payGold and then runs that entry's
 * callback, which raises the level and the matching counter. The battle methods lock the weakly
 * held world anew on each call and do nothing when it is gone. The two tap methods work on the
 * battle layer they are given instead, and send at most one tap per call, so leaving a screen is
 * spread over several calls.
 */
#include "app/ScriptedPlayer.h"

#include <algorithm>
#include <utility>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/battle/WorldState.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "game/screens/DatabasePopup.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/TransitionPopup.h"
#include "game/widgets/TutorialPopup.h"

namespace {

// The shop's virtual item that resets every skill cooldown.
constexpr int kCooldownResetItem = 3;
// A round never buys more than this, whatever the prices (a price of 0 would otherwise loop).
constexpr int kMaxPurchasesPerRound = 10000;

}  // namespace

ScriptedPlayer::ScriptedPlayer(std::weak_ptr<World> world_) : world(std::move(world_)) {}

// A balance equal to the price is enough: 100 gold pays a price of 100 but not 101. On refusal
// neither the gold nor the counter changes, so the caller can simply stop.
bool ScriptedPlayer::payGold(World& battle, const BigInt& price) {
    const std::shared_ptr<GoldManager>& gold = battle.getGoldManager();
    if (!gold || price < 0 || gold->getShownGold() < price) return false;
    gold->useGold(price);
    counters.goldSpent += price;
    return true;
}

// The list is a snapshot: its prices and levels hold only until the next purchase, so it should be
// rebuilt after each one. The callbacks capture this and must not be run after the ScriptedPlayer
// is gone. They do not take the payment themselves; that has to come first.
std::vector<ScriptedPlayer::Offer> ScriptedPlayer::offers() {
    std::vector<Offer> list;
    std::shared_ptr<World> battle = world.lock();
    if (!battle) return list;

    // The player menu's x1 level button.
    const std::shared_ptr<PlayerManager>& playerManager = battle->getPlayerManager();
    if (playerManager && playerManager->getPlayer()) {
        std::shared_ptr<Player> player = playerManager->getPlayer();
        const int next = player->getLevel() + 1;
        // The price of a level stands in the row of the level being bought: at level 11 the row
        // for 12 is read. Without such a row the top is reached and nothing is offered.
        if (const PlayerEntity* row = PlayerModel::getInstance()->get(next)) {
            list.push_back({"player level " + std::to_string(next), row->getGold(), [this, player] {
                                player->appendLevel(1);
                                ++counters.playerLevels;
                            }});
        }
    }

    // The player menu's skill rows: learn a skill or raise it by one level.
    PlayerSkillModel* skillModel = PlayerSkillModel::getInstance();
    for (int id : skillModel->getSkillIds()) {
        // A skill without a saved level counts as level 0, so its next row is level 1 and buying
        // it means learning the skill.
        const int level = SaveDataManager::getInstance()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, id);
        const PlayerSkillEntity* next = skillModel->get(id, level + 1);
        if (!next) continue;
        // Unlike the player's offer, this one is made even without a player manager. The weak
        // pointer then locks to null and the refresh in the callback is skipped.
        std::weak_ptr<PlayerManager> weakManager = playerManager;
        const int nextLevel = next->level;
        list.push_back({"skill " + std::to_string(id) + " level " + std::to_string(nextLevel), next->getGold(),
                        [this, id, level, nextLevel, weakManager] {
                            // The new level is saved before the event and the refresh, so that
                            // code reading it in response finds the new value. It is set from the
                            // level seen when the list was built, so running the same callback
                            // twice would not raise it twice.
                            SaveDataManager::getInstance()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, level + 1, id);
                            // Only the step from 0 to 1 announces a new skill; going from 1 to 2
                            // sends no event.
                            if (nextLevel == 1) {
                                if (EventManager* events = EventManager::getInstance())
                                    events->sendEvent(std::make_shared<NewPlayerSkillGetEvent>(id));
                            }
                            if (std::shared_ptr<PlayerManager> manager = weakManager.lock())
                                manager->updatePlayerSkills();
                            ++counters.skillLevels;
                        }});
    }

    // Heroes come last, and this order matters because spend takes the first of equal prices.
    addHeroOffers(*battle, list);
    return list;
}

// The callbacks hold the manager and the heroes weakly, so a kept list does not keep them alive. A
// callback whose target is gone changes nothing and counts nothing.
void ScriptedPlayer::addHeroOffers(World& battle, std::vector<Offer>& list) {
    const std::shared_ptr<NpcManager>& heroes = battle.getNpcManager();
    if (!heroes) return;
    NpcLevelModel* levels = NpcLevelModel::getInstance();
    std::weak_ptr<NpcManager> weakHeroes = heroes;

    // The hire button: the next hero at the price of its level 1.
    const int nextId = heroes->getNextNpcId();
    // An id below 1 is taken to mean that there is no further hero to hire.
    if (nextId >= 1) {
        if (const NpcLevelEntity* first = levels->get(nextId, 1)) {
            list.push_back({"hire hero " + std::to_string(nextId), first->getGold(), [this, weakHeroes] {
                                std::shared_ptr<NpcManager> manager = weakHeroes.lock();
                                // The manager picks the hero itself, so the id and price in the
                                // offer match only while the list is fresh. The hire is counted
                                // only if the manager reports success.
                                if (manager && manager->spawnNextNpc()) ++counters.heroesHired;
                            }});
        }
    }
    // Each hero row's x1 level button.
    for (const std::weak_ptr<Npc>& weak : heroes->getNpcs()) {
        std::shared_ptr<Npc> npc = weak.lock();
        if (!npc) continue;
        const NpcLevelEntity* next = levels->get(npc->getId(), npc->getLevel() + 1);
        if (!next) continue;
        list.push_back({"hero " + std::to_string(npc->getId()) + " level " + std::to_string(npc->getLevel() + 1),
                        next->getGold(), [this, weak] {
                            if (std::shared_ptr<Npc> hero = weak.lock()) {
                                hero->appendLevel(1);
                                ++counters.heroLevels;
                            }
                        }});
    }
}

// The offers are rebuilt in each round because a purchase changes the next price. With 100 gold, A
// at 30 and B at 50, A is bought and 70 remain; if A then costs 45 it is bought again and 25
// remain; if its next price is 60, B at 50 is the cheapest, cannot be paid, and the answer is 2.
int ScriptedPlayer::spend() {
    int bought = 0;
    while (bought < kMaxPurchasesPerRound) {
        std::shared_ptr<World> battle = world.lock();
        if (!battle || !battle->getGoldManager()) break;
        std::vector<Offer> list = offers();
        // The cheapest offer; the first of equal prices.
        auto cheapest = std::min_element(list.begin(), list.end(),
                                         [](const Offer& a, const Offer& b) { return a.price < b.price; });
        // When the cheapest offer cannot be paid, no other can either, so the round ends. The test
        // for an empty list must stay first, since there is no element to read then.
        if (cheapest == list.end() || !payGold(*battle, cheapest->price)) break;
        cheapest->buy();
        ++bought;
    }
    return bought;
}

int ScriptedPlayer::useReadySkills() {
    std::shared_ptr<World> battle = world.lock();
    if (!battle) return 0;
    const std::shared_ptr<EnemyManager>& enemies = battle->getEnemyManager();
    if (!enemies || enemies->getAliveEnemys().empty()) return 0;
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    int started = 0;
    for (const PlayerSkillEntity& entity : skills->getSkillEntities()) {
        std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(entity.skill_id);
        // Both times must have run out: the one for the skill's effect and the one for its
        // cooldown.
        if (!skill || skill->getTimeLeft() > 0 || skill->getDelayTimeLeft() > 0) continue;
        // Only skills whose start is confirmed are counted.
        if (skills->useSkill(entity.skill_id, false)) ++started;
    }
    counters.skillUses += started;
    return started;
}

bool ScriptedPlayer::resetCooldownsWithDiamonds() {
    std::shared_ptr<World> battle = world.lock();
    if (!battle || !battle->getGoldManager()) return false;
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    const std::vector<PlayerSkillEntity> learned = skills->getSkillEntities();
    const bool waiting = std::any_of(learned.begin(), learned.end(), [skills](const PlayerSkillEntity& entity) {
        std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(entity.skill_id);
        // A skill still in effect does not count as waiting: 5 left of the effect and 60 of the
        // cooldown gives false, 0 and 60 gives true. One waiting skill is enough to buy the reset,
        // which then covers all skills.
        return skill && skill->getTimeLeft() <= 0 && skill->getDelayTimeLeft() > 0;
    });
    if (!waiting) return false;
    const BigInt price = VirtualItemModel::getInstance()->get(kCooldownResetItem).price;
    const std::shared_ptr<GoldManager>& gold = battle->getGoldManager();
    // useDiamond stands last so that diamonds are taken only after the other tests pass, and its
    // answer decides whether the reset below happens at all.
    if (price < 0 || gold->getDiamond() < price || !gold->useDiamond(price)) return false;
    skills->resetAllSkillCoolTime();
    counters.diamondsSpent += price;
    ++counters.cooldownResets;
    return true;
}

bool ScriptedPlayer::challengeBossAgain() {
    std::shared_ptr<World> battle = world.lock();
    if (!battle) return false;
    // The button shows only in the stages before the boss after an escape.
    if (SaveDataManager::getInstance()->get(SaveKeys::IS_BOSS_ESCAPE, 0) != 1) return false;
    // The name is wrapped in a string so that the characters are compared and not two pointers. In
    // a state with another name the call does nothing and can be repeated later.
    if (std::string(battle->getStateMachine().getState()->getName()) != "WorldStateNormal") return false;
    battle->revengeBossStage();
    ++counters.bossChallenges;
    return true;
}

bool ScriptedPlayer::leaveNextMissionScreen(engine::Node* battleLayer, int touchId) {
    if (battleLayer == nullptr) return false;
    NextMissionInfoLayer* screen = nullptr;
    // Only direct children of the layer are looked at. A transition anywhere among them stops the
    // tap, even when the screen has already been found.
    for (engine::Node* child : battleLayer->getChildren()) {
        // A transition still fading over the screen: the player waits until the card shows.
        if (dynamic_cast<TransitionPopup*>(child) != nullptr) return false;
        if (auto* found = dynamic_cast<NextMissionInfoLayer*>(child)) screen = found;
    }
    // Once started the screen is covered in black until it goes.
    if (screen == nullptr || screen->isStarted()) return false;
    engine::ui::Button* start = screen->getNextButton();
    if (start == nullptr || !start->isVisible()) return false;
    engine::Input::tap(touchId, start->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f)));
    // Counts the tap itself, without waiting for the screen to go. The isStarted test above keeps
    // a started screen from being tapped and counted again.
    ++counters.missionsStarted;
    return true;
}

bool ScriptedPlayer::closeTutorial(engine::Node* battleLayer, int touchId) {
    if (battleLayer == nullptr) return false;
    TutorialPopup* popup = nullptr;
    CustomDialog* dialog = nullptr;
    for (engine::Node* child : battleLayer->getChildren()) {
        if (auto* found = dynamic_cast<TutorialPopup*>(child)) popup = found;
        if (auto* found = dynamic_cast<CustomDialog*>(child)) dialog = found;
    }
    // A dialog is touched only when a tutorial popup stands beside it in the layer, so other
    // custom dialogs are left alone.
    if (popup == nullptr) return false;
    engine::ui::Button* button = nullptr;
    engine::Node* opening = nullptr;
    for (engine::Node* child : popup->getChildren()) {
        auto* help = dynamic_cast<DatabasePopup*>(child);
        if (help == nullptr) continue;
        // A page that has begun to close has no holder any more (it folds away with the buttons).
        if (help->getHolder() == nullptr) return false;
        // The cast gives null when there is no such child or it is not a button; the dialog is
        // then tried instead.
        button = dynamic_cast<engine::ui::Button*>(help->getController()->getChildByName("close"));
        opening = help->getHolder();
    }
    // The help page's close button goes first, and the dialog is used only when no such button was
    // found. The opening node has to change along with the button, because its scale and actions
    // tell whether the content has unfolded.
    if (button == nullptr && dialog != nullptr) {
        button = dialog->getNoButton();
        opening = dialog;
    }
    // The player waits until the page or the dialog has unfolded (and taps nothing while it folds away).
    if (button == nullptr || opening == nullptr || !button->isVisible() || opening->getScaleY() < 1.0f ||
        opening->getNumberOfRunningActions() > 0)
        return false;
    engine::Input::tap(touchId, button->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f)));
    ++counters.tutorialsClosed;
    return true;
}
