/*
 * Plays the game as a scripted user, sending touches to the engine's input from act(), which takes
 * the current frame number. act() first lifts a finger left down by a drag, then scans the running
 * scene into a Screen and hands control to one handler for whatever is uppermost: a dialog, a
 * form, a popup, a full-screen layer, the battle or a scene before it. In battle, enemy taps
 * follow their own rate, while interface taps are spaced by uiReady() and rest(). A menu visit
 * spans many frames and keeps its place in errand. Many counters rise only when the game state
 * read after a tap differs from the one read before it.
 */
#include "app/TouchPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/input/EventDispatcher.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/Gold.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/AchievementModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "game/menus/ArmsMenuLayer.h"
#include "game/menus/MainMenuLayer.h"
#include "game/menus/MenuLayer.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/menus/PlayerMenuLayer.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/menus/ShopMenuLayer.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/screens/AchievementLayer.h"
#include "game/screens/BackgroundGoldPopup.h"
#include "game/screens/DatabasePopup.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/screens/RankingLayer.h"
#include "game/screens/RankingResultLayer.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/FullScreenLayer.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/ScrollViewInner.h"
#include "game/widgets/TransitionPopup.h"
#include "game/widgets/TutorialPopup.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::Widget;

// The waits below are counted in act() frames at this rate, so 3 * kFramesPerSecond is 90 frames.
// tapEnemies() also divides by it to turn taps per second into taps per frame.
constexpr int kFramesPerSecond = 30;
// The pace of a person: a tap on the interface every few frames, a look at a dialog before answering.
constexpr int kUiGap = 4;
constexpr int kDialogPause = 8;
constexpr int kSceneButtonPause = 15;
// A bottom menu every 3 s, each visit closed after at most 10 s or 30 taps and drags.
constexpr int kMenuPeriod = 3 * kFramesPerSecond;
constexpr int kErrandLimit = 10 * kFramesPerSecond;
constexpr int kMaxErrandActions = 30;
// A coin every 5 frames, a look at the skill and supply buttons three times a second.
constexpr int kCoinGap = 5;
constexpr int kHudLookGap = 10;
// The boss is taken on again once its button has shown for 30 s (time to grow stronger).
constexpr int kBossWait = 30 * kFramesPerSecond;
constexpr int kAchievementLookGap = 10 * kFramesPerSecond;
constexpr int kRankingLookGap = 120 * kFramesPerSecond;
constexpr int kRankingPoll = kFramesPerSecond;
// A full-screen layer is looked at for a moment before anything is tapped, and closed after 20 s.
constexpr int kScreenGlance = 10;
constexpr int kScreenStay = kFramesPerSecond;
constexpr int kScreenLimit = 20 * kFramesPerSecond;
constexpr int kRankingResultWait = 5 * kFramesPerSecond;
// A drag rests on the list this long before the finger lifts, so the list does not fly on.
constexpr int kDragHold = 5;
// Left free at both ends of a list when dragging: a list 400 high leaves a reach of 360.
constexpr float kDragMargin = 20.0f;
// Ten units beyond the list's own tap threshold, so the gesture counts as a drag and does not
// press the row under the finger.
constexpr float kShortestDrag = MyScrollView::TAP_THRESHOLD + 10.0f;

// Typed into the name form, and compared with the field's text to tell whether typing is still
// needed.
constexpr const char* kPlayerName = "Runner";
// The menus the player visits in turn; the shop only while a skill cools down.
constexpr std::array<MainMenuLayer::Menu, 6> kMenuRound = {MainMenuLayer::PLAYER,   MainMenuLayer::HERO,
                                                           MainMenuLayer::PLAYER,   MainMenuLayer::HERO,
                                                           MainMenuLayer::ARTIFACT, MainMenuLayer::SHOP};
// The shop's virtual item that ends every skill cooldown.
constexpr int kCooldownResetItem = VIRTUAL_ITEM_RESET_SKILL_COOL_TIME + 1;
// The order is a priority: closeButtonOf() returns the first of these that can be pressed, not the
// first that exists.
constexpr std::array<const char*, 5> kCloseButtonNames = {"close_button", "footer_close_button", "header_close_button",
                                                          "close_btn", "close"};

// Takes the middle of the content box in the node's own space and maps it to world space, so
// parents' positions and scales are accounted for. The node must not be null.
Vec2 centreOf(const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// World coordinates are compared with the design size; the edges themselves count as on screen.
bool onScreen(const Vec2& point) {
    return point.x >= 0.0f && point.x <= Define::width && point.y >= 0.0f && point.y <= Define::height;
}

// A widget a finger can press now: shown with everything above it, enabled, and not clipped away.
bool tappable(const Widget* widget) {
    // Only the centre is tested, because that is where tapWidget() presses. A row whose centre is
    // scrolled out of view fails here even if part of it shows, and that is what sends callers to
    // scrollTowards().
    if (widget == nullptr) return false;
    const Vec2 point = centreOf(widget);
    return onScreen(point) && widget->canTakeTouchAt(point);
}

// Opened all the way and still (a window that unfolds, a form, a page).
bool unfolded(const engine::Node* node) {
    // The small tolerance accepts a scale that ends just short of 1 through float rounding. Only
    // the node's own actions are counted, not those of its children.
    return node->getScaleY() >= 0.999f && node->getScaleX() >= 0.999f && node->getNumberOfRunningActions() == 0;
}

// Looks at direct children only. A null parent, a missing name or another class all give null, so
// lookups can be chained without checks in between, as skillReady() does for the countdown.
template <typename T>
T* child(const engine::Node* parent, const std::string& name) {
    return parent != nullptr ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
}

// The first node of class T named `name` below the node, depth first.
template <typename T>
T* findNamed(const engine::Node* root, const std::string& name) {
    // The root itself is not a candidate. A node with the right name but the wrong class does not
    // end the search; its subtree is still walked.
    if (root == nullptr) return nullptr;
    for (engine::Node* node : root->getChildren()) {
        if (node->getName() == name)
            if (auto* found = dynamic_cast<T*>(node)) return found;
        if (T* found = findNamed<T>(node, name)) return found;
    }
    return nullptr;
}

// Unlike findNamed(), this one also accepts the root itself, and the name plays no part.
template <typename T>
T* findFirst(engine::Node* root) {
    if (root == nullptr) return nullptr;
    if (auto* found = dynamic_cast<T*>(root)) return found;
    for (engine::Node* node : root->getChildren())
        if (T* found = findFirst<T>(node)) return found;
    return nullptr;
}

// Does not descend: the first direct child of the class, in child order, or null.
template <typename T>
T* childOfClass(const engine::Node* parent) {
    if (parent == nullptr) return nullptr;
    for (engine::Node* node : parent->getChildren())
        if (auto* found = dynamic_cast<T*>(node)) return found;
    return nullptr;
}

// The button that closes the screen, when one can be pressed.
Button* closeButtonOf(const engine::Node* screen) {
    for (const char* name : kCloseButtonNames) {
        Button* button = findNamed<Button>(screen, name);
        if (tappable(button)) return button;
    }
    return nullptr;
}

// While a menu is open its window and the bar take every touch below their top.
bool coveredByMenu(const MainMenuLayer* bar, const Vec2& point) {
    // A missing or closed bar covers nothing, so callers may pass the null that childOfClass() can
    // return.
    if (bar == nullptr || !bar->isOpen()) return false;
    // The covered area is measured from the bar's own origin: full width, and as high as the
    // button row plus the menu contents.
    const Vec2 local = bar->convertToNodeSpace(point);
    return engine::Rect(0, 0, Define::width, Define::menu_button_height + Define::menu_contents_height)
        .containsPoint(local);
}

// The questions the player never says yes to: quitting the game and switching its language.
bool refusedQuestion(const CommonDialog* dialog) {
    // Recognises the question by its exact text, compared with the entries of both lists. A dialog
    // without a description is not refused, so it gets a yes.
    const engine::ui::Text* description = dialog->getDescription();
    if (description == nullptr) return false;
    const std::string& text = description->getString();
    for (const char* refused : Define::WILL_YOU_EXIT)
        if (text == refused) return true;
    for (const char* refused : Define::SWITCH_LANGUAGE_DIALOG)
        if (text == refused) return true;
    return false;
}

// World::getInstance() gives a weak pointer. The lock keeps the world alive for as long as the
// caller holds the result, and gives null when there is none, so callers test it first.
std::shared_ptr<World> battleWorld() { return World::getInstance().lock(); }

// The first living enemy's hit point, where a finger selects it.
std::optional<Vec2> frontEnemy() {
    // Enemies that are gone, have no hit position or stand off screen are passed over in favour of
    // the next one. An empty result also tells useReadySkill() that there is nothing to fight.
    std::shared_ptr<World> world = battleWorld();
    if (!world || !world->getEnemyManager()) return std::nullopt;
    for (const std::weak_ptr<Enemy>& weak : world->getEnemyManager()->getAliveEnemys()) {
        std::shared_ptr<Enemy> enemy = weak.lock();
        if (!enemy) continue;
        if (const auto at = enemy->getHitPosition(); at && onScreen(*at)) return at;
    }
    return std::nullopt;
}

// Reads the level from the save data, so a purchase counts once the tap has changed the stored
// value.
int savedSkillLevel(int skillId) {
    return SaveDataManager::getInstance()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, skillId);
}

// Gives 0 when there is no world or player. buyInMenu() reads it on both sides of a tap and uses
// only the difference.
int playerLevel() {
    std::shared_ptr<World> world = battleWorld();
    if (!world || !world->getPlayerManager() || !world->getPlayerManager()->getPlayer()) return 0;
    return world->getPlayerManager()->getPlayer()->getLevel();
}

// Found by id, not by position in the list; null when the hero is not there, which the level
// reader in buyInMenu() turns into 0.
std::shared_ptr<Npc> hero(int id) {
    std::shared_ptr<World> world = battleWorld();
    if (!world || !world->getNpcManager()) return nullptr;
    for (const std::weak_ptr<Npc>& weak : world->getNpcManager()->getNpcs())
        if (std::shared_ptr<Npc> npc = weak.lock(); npc && npc->getId() == id) return npc;
    return nullptr;
}

// Counts the entries of the manager's list without checking that each one is still alive.
int heroCount() {
    std::shared_ptr<World> world = battleWorld();
    return world && world->getNpcManager() ? static_cast<int>(world->getNpcManager()->getNpcs().size()) : 0;
}

// Sums the acquired value over the achievement ids. Only the change across a tap matters to
// workAchievements().
int claimedAchievements() {
    int claimed = 0;
    for (int id : AchievementModel::getInstance()->getAchievementIds())
        claimed += SaveDataManager::getInstance()->getAchievementAcquired(id);
    return claimed;
}

// The look of skill button k: shown, learned, white, its meter empty and no countdown: ready.
bool skillReady(GameScene* game, int index) {
    // The index counts from 0. The null test inside tappable() has to come first, since the checks
    // after it use the button directly.
    Button* button = game->getSkillButton(index);
    if (!tappable(button) || button->getOpacity() < 255 || button->getColor() != engine::Color3B::white()) return false;
    if (const engine::Node* cover = button->getChildByName("disabled"); cover != nullptr && cover->isVisible())
        return false;
    if (auto* meter = child<engine::ProgressTimer>(button, "meter"); meter != nullptr && meter->getPercentage() > 0)
        return false;
    // The countdown hangs under a flash node in the HUD layer, not under the button. When either
    // node is absent the skill is taken as not counting down.
    const engine::Node* flash = child<engine::Node>(game->getHudLayer(), "skillButton_flash_" + std::to_string(index));
    const engine::Node* countdown = child<engine::Node>(flash, "timer");
    return countdown == nullptr || !countdown->isVisible();
}

// A learned skill button in its grey cooling-down look.
bool anySkillCoolingDown(GameScene* game) {
    // Does not ask for a tappable button, as skillReady() does: here only the look matters, and
    // the result merely decides whether a shop visit is worth making.
    for (int index = 0; index < 7; ++index) {
        Button* button = game->getSkillButton(index);
        if (button == nullptr || !button->isVisible() || button->getOpacity() < 255) continue;
        if (const engine::Node* cover = button->getChildByName("disabled"); cover != nullptr && cover->isVisible())
            continue;
        if (button->getColor() != engine::Color3B::white()) return true;
    }
    return false;
}

// One purchase button of a menu: its price as the row shows it, what it raises and by how much.
struct Offer {
    // Not owned. The offers are built and used within one buyInMenu() call, so the pointer need
    // not outlive the frame.
    Button* button = nullptr;
    // An arbitrary-precision integer, so prices beyond 64 bits still compare exactly when the
    // cheapest is picked.
    BigInt price = 0;
    // Points to the field of counters that grows by the difference of two progress readings.
    int* counter = nullptr;
    std::function<int()> progress;  // read before and after the tap
};

void offer(std::vector<Offer>& offers, Button* button, const BigInt& price, int* counter,
           std::function<int()> progress) {
    // Drops rows that cannot be bought now: no button, hidden, dimmed or a negative price. A price
    // of 0 is accepted, which the artifact draw relies on. Being off screen is no reason to drop a
    // row, because buyInMenu() can scroll to it.
    if (button == nullptr || !button->isVisible() || !button->isBright() || price < 0) return;
    offers.push_back({button, price, counter, std::move(progress)});
}

}  // namespace

// What one scan of the scene found. act() builds a new one on each frame that gets as far as the
// scan and the pointers are not owned, so nothing in it may be kept for a later frame.
struct TouchPlayer::Screen {
    bool transition = false;
    bool blockingAnimation = false;
    CommonDialog* dialog = nullptr;  // the last one found lies on top
    PlayerNameLayer* nameForm = nullptr;
    TutorialPopup* tutorial = nullptr;
    NextMissionInfoLayer* nextMission = nullptr;
    FullScreenLayer* fullScreen = nullptr;
};

// Zero, a negative rate and NaN all fail the comparison and become 0, which makes tapEnemies() owe
// no taps.
TouchPlayer::TouchPlayer(double tapsPerSecond_) : tapsPerSecond(tapsPerSecond_ > 0 ? tapsPerSecond_ : 0) {}

// Builds a single line without a line break at its end, so the caller decides how to print it.
std::string TouchPlayer::describe() const {
    std::ostringstream line;
    line << "taps " << counters.taps << ", coins " << counters.coins << ", skill uses " << counters.skillUses
         << ", supplies " << counters.supplies << ", player levels " << counters.playerLevels << ", skill levels "
         << counters.skillLevels << ", heroes hired " << counters.heroesHired << ", hero levels " << counters.heroLevels
         << ", artifacts " << counters.artifacts << ", shop buys " << counters.shopBuys << ", achievements claimed "
         << counters.achievementsClaimed << ", dialogs answered " << counters.dialogsAnswered << ", tutorials closed "
         << counters.tutorialsClosed << ", missions started " << counters.missionsStarted << ", prestiges "
         << counters.prestiges << ", rankings opened " << counters.rankingOpened << ", boss challenges "
         << counters.bossChallenges;
    return line.str();
}

// ---- touches ----

int TouchPlayer::tap(const Vec2& point) {
    // Gives each touch a new id from the counter that drags use too, so a tap is not mistaken for
    // part of an earlier gesture.
    const int id = nextTouchId++;
    engine::Input::tap(id, point);
    return id;
}

// The widget must not be null, and callers test tappable() first. Code that compares state around
// this call counts only what the game changes before the call returns.
void TouchPlayer::tapWidget(Widget* widget) { tap(centreOf(widget)); }

// Starts one drag that brings the widget nearer the middle of the list. True means a finger is now
// down and act() will lift it; false means no drag can help, and the caller gives up on the
// widget.
bool TouchPlayer::scrollTowards(engine::ui::ScrollView* list, Widget* widget) {
    if (list == nullptr || widget == nullptr) return false;
    const engine::Size view = list->getContentSize();
    const Vec2 low = list->convertToWorldSpace(Vec2(0, 0));
    const Vec2 high = list->convertToWorldSpace(Vec2(view.width, view.height));
    const float bottom = std::min(low.y, high.y);
    const float top = std::max(low.y, high.y);
    // The longest finger path that stays inside both margins. A list from y 100 to 500 gives 360;
    // a list too low for even the shortest drag is not scrolled.
    const float reach = top - bottom - 2 * kDragMargin;
    if (reach < kShortestDrag) return false;
    const float middle = (bottom + top) / 2;
    // With that list the middle is 300. A widget at 50 needs dy = 250, so the finger goes from 175
    // to 425. One at -400 would need 700, is cut to 360 (120 to 480) and takes further drags on
    // later frames.
    float dy = std::clamp(middle - centreOf(widget).y, -reach, reach);
    // A widget already near the middle gets a longer drag than it needs, since a shorter one could
    // pass for a tap. This may overshoot a little.
    if (std::fabs(dy) < kShortestDrag) dy = dy < 0 ? -kShortestDrag : kShortestDrag;
    // The container runs from view height - inner height (its top showing) to 0 (its bottom showing);
    // a finger moving up moves it up.
    const float position = list->getInnerContainerPosition().y;
    // For a view 400 high and contents 1000 high this is -600, so the position runs from -600 to
    // 0.
    const float lowest = view.height - list->getInnerContainerSize().height;
    // At the end of its travel the list cannot move further that way. Without this test a menu
    // visit would repeat a useless drag until it ran out of actions; half a unit absorbs rounding.
    if ((dy > 0 && position >= -0.5f) || (dy < 0 && position <= lowest + 0.5f)) return false;
    const float x = (low.x + high.x) / 2;
    // Marks the finger as down, which makes act() do nothing else until the lift.
    drag.live = true;
    drag.id = nextTouchId++;
    drag.at = Vec2(x, middle + dy / 2);
    drag.liftAt = frame + kDragHold;
    // The press and the move go out in the same frame; the release follows from act(). A drag
    // begun on frame 100 is lifted on frame 105 at the earliest, at the point stored in drag.at.
    engine::Input::touchBegan(drag.id, Vec2(x, middle - dy / 2));
    engine::Input::touchMoved(drag.id, drag.at);
    return true;
}

// ---- the frame ----

namespace {

// What the scripted player makes of a node: the first of these classes that the node's class derives
// from, or none.
enum class NodeKind { OTHER, TRANSITION, DIALOG, NAME_FORM, TUTORIAL, NEXT_MISSION, ANIMATION, FULL_SCREEN };

// The node must not be null, which look() checks first. The caches are plain statics written
// without a lock, so calls must come from one thread.
NodeKind kindOf(engine::Node* node) {
    // The answer depends on the class alone: each class is looked into once, not on every frame.
    // Keyed by the class's type_info itself: one per class in this program (a second one for a class
    // would only be looked into once more).
    static std::unordered_map<const std::type_info*, NodeKind> known;
    // Nodes of one class come in runs (the sprites of a list, of a number): the last answer first.
    static const std::type_info* lastType = nullptr;
    static NodeKind lastKind = NodeKind::OTHER;
    // With a polymorphic object typeid gives the class it was created as, not engine::Node, so
    // nodes of different classes get separate entries.
    const std::type_info* type = &typeid(*node);
    if (type == lastType) return lastKind;
    if (const auto found = known.find(type); found != known.end()) {
        lastType = type;
        lastKind = found->second;
        return lastKind;
    }
    NodeKind kind = NodeKind::OTHER;
    // The order of the tests matters: a class that derives from two of these takes the earlier
    // branch, so moving a branch can change what look() reports.
    if (dynamic_cast<TransitionPopup*>(node) != nullptr)
        kind = NodeKind::TRANSITION;
    else if (dynamic_cast<CommonDialog*>(node) != nullptr)
        kind = NodeKind::DIALOG;
    else if (dynamic_cast<PlayerNameLayer*>(node) != nullptr)
        kind = NodeKind::NAME_FORM;
    else if (dynamic_cast<TutorialPopup*>(node) != nullptr)
        kind = NodeKind::TUTORIAL;
    else if (dynamic_cast<NextMissionInfoLayer*>(node) != nullptr)
        kind = NodeKind::NEXT_MISSION;
    else if (dynamic_cast<AnimationPopup*>(node) != nullptr)
        kind = NodeKind::ANIMATION;
    else if (dynamic_cast<FullScreenLayer*>(node) != nullptr)
        kind = NodeKind::FULL_SCREEN;
    // OTHER is stored as well, so the plain nodes that make up much of a scene also skip the chain
    // of casts next time.
    known.emplace(type, kind);
    lastType = type;
    lastKind = kind;
    return kind;
}

}  // namespace

// Walks the tree depth first. A hidden node hides its whole subtree, and a later find of the same
// kind replaces an earlier one.
void TouchPlayer::look(engine::Node* node, Screen& screen) {
    if (node == nullptr || !node->isVisible()) return;
    switch (kindOf(node)) {
        case NodeKind::TRANSITION:
            screen.transition = true;
            return;
        case NodeKind::DIALOG:
            screen.dialog = static_cast<CommonDialog*>(node);
            return;
        case NodeKind::NAME_FORM:
            screen.nameForm = static_cast<PlayerNameLayer*>(node);
            return;
        case NodeKind::TUTORIAL:
            screen.tutorial = static_cast<TutorialPopup*>(node);
            return;
        case NodeKind::NEXT_MISSION:
            screen.nextMission = static_cast<NextMissionInfoLayer*>(node);
            return;
        case NodeKind::ANIMATION: {
            // A blocking animation takes every touch until it lets them through again.
            auto* animation = static_cast<AnimationPopup*>(node);
            // Both parts are needed: an animation without a player, or one with no listener of its
            // own registered, does not hold the player up.
            if (animation->getPlayer() != nullptr &&
                !engine::Director::getInstance()->getEventDispatcher()->getListenersForTarget(animation).empty())
                screen.blockingAnimation = true;
            return;
        }
        case NodeKind::FULL_SCREEN:
            screen.fullScreen = static_cast<FullScreenLayer*>(node);
            // Goes on into the children, unlike the cases above, so a dialog opened inside a
            // full-screen layer is still found.
            break;
        case NodeKind::OTHER:
            break;
    }
    for (engine::Node* below : node->getChildren()) look(below, screen);
}

// The frame number must not run backwards, since the waits are kept as frame numbers and compared
// with it. At most one handler is run per call.
void TouchPlayer::act(std::int64_t now) {
    frame = now;
    // While a finger rests on a list no other touch is sent, enemy taps included, and the scene is
    // not even scanned.
    if (drag.live) {
        if (frame >= drag.liftAt) {
            engine::Input::touchEnded(drag.id, drag.at);
            drag.live = false;
            rest(kUiGap);
        }
        return;
    }
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return;
    Screen screen;
    look(scene, screen);
    GameScene* game = GameScene::getRunning();
    // A menu visit belongs to the battle scene, so it is dropped when that scene is no longer
    // running.
    if (game == nullptr) errand = Errand();
    // -1 means no clock is running; workFullScreen() starts it on the first frame it sees a layer.
    if (screen.fullScreen == nullptr || game == nullptr) fullScreenSince = -1;

    // Returns ahead of the resets below, so a pending expectation outlives a transition or
    // blocking animation.
    if (screen.transition || screen.blockingAnimation) return;
    // A question the player asked for comes with the tap that asked; a form left some other way is
    // typed into anew.
    if (screen.dialog == nullptr) expecting = Expectation::NONE;
    if (screen.nameForm == nullptr) typed = false;
    // The order of these checks is the order of precedence. A dialog raised over the name form,
    // for instance, is answered before the form gets any more touches.
    if (screen.dialog != nullptr) return answerDialog(screen.dialog);
    if (screen.nameForm != nullptr) return fillNameForm(screen.nameForm);
    if (screen.tutorial != nullptr) return closeTutorial(screen.tutorial);
    if (screen.nextMission != nullptr) return leaveNextMission(screen.nextMission);
    if (game != nullptr) {
        if (screen.fullScreen != nullptr) return workFullScreen(screen.fullScreen);
        return playBattle(game);
    }
    // Outside the battle only the scene's direct children are tried, and the first that matches is
    // served.
    for (engine::Node* layer : scene->getChildren()) {
        if (auto* load = dynamic_cast<SavedataLoadScene*>(layer)) return startFresh(load);
        if (auto* select = dynamic_cast<PlayerSelectScene*>(layer)) return pickClass(select);
    }
}

// ---- modal things ----

void TouchPlayer::answerDialog(CommonDialog* dialog) {
    // Waits for the opening animation to end, so the buttons are at rest when their centres are
    // computed.
    if (!uiReady() || dialog->getParent() == nullptr || !unfolded(dialog)) return;
    auto* twin = dynamic_cast<CommonTwinButtonDialog*>(dialog);
    auto* custom = dynamic_cast<CustomDialog*>(dialog);
    // Stays null for a kind of dialog that lacks the button, and tappable() rejects null, so the
    // choice below needs no separate checks.
    Button* yes = dialog->getYesButton();
    Button* no = twin != nullptr ? twin->getNoButton() : nullptr;
    Button* ok = custom != nullptr ? custom->getOkButton() : nullptr;

    bool accept = true;
    bool tutorial = false;
    if (custom != nullptr) {
        const std::string& layout = custom->getLayoutName();
        // The beginner pack costs real money; the review request leaves the game; an offer to watch
        // a movie for the gold bonus was not asked for.
        tutorial = layout == "begginer_dialog" || layout == "review_dialog";
        accept = !tutorial && layout != "medal_up_dialog";
    } else if (twin != nullptr) {
        accept = !refusedQuestion(dialog);
    }

    Button* choice = nullptr;
    // An OK button that can be pressed comes first. The value of accept matters only further down,
    // between the yes and no of a twin dialog.
    if (tappable(ok)) {
        choice = ok;
    } else if (twin != nullptr) {
        choice = accept ? yes : no;
    } else {
        choice = yes;  // a notice: its OK
    }
    // Leaves without resting, so the same dialog is tried again on the next frame.
    if (!tappable(choice)) return;
    // True for yes, OK and the single button of a notice; false only when the no button was
    // picked.
    const bool yesSaid = choice != no;
    // Read before the tap, because the tap may close the dialog.
    const bool prestigeQuestion = custom != nullptr && custom->getLayoutName() == "player_prestige_layer";
    tapWidget(choice);
    rest(kDialogPause);
    if (tutorial) {
        ++counters.tutorialsClosed;
    } else {
        ++counters.dialogsAnswered;
    }
    // A shop purchase is counted on the yes to a plain two-button dialog that follows the shop
    // tap. A custom dialog turning up in its place does not count.
    if (yesSaid && expecting == Expectation::COOLDOWN_RESET && custom == nullptr && twin != nullptr)
        ++counters.shopBuys;
    if (yesSaid && prestigeQuestion) ++counters.prestiges;
    // One answer uses up the expectation, so a second dialog in a row is not credited to the same
    // tap.
    expecting = Expectation::NONE;
}

void TouchPlayer::fillNameForm(PlayerNameLayer* form) {
    // Works in up to three steps on separate frames: tap the field, type the name, press the
    // button. What is already done is read from the field and from typed.
    if (!uiReady() || !unfolded(form)) return;
    auto* field = findFirst<engine::ui::TextField>(form);
    Button* ok = findNamed<Button>(form, "button");
    if (field == nullptr || ok == nullptr) return;
    // Once typed is set the button is pressed whatever the field shows, so a field that alters or
    // shortens the name does not cause endless retyping.
    if (field->getString() != kPlayerName && !typed) {
        if (engine::ui::TextField::getAttached() != field) {
            // The tap on the field brings up the keyboard.
            if (!tappable(field)) return;
            tapWidget(field);
            rest(kUiGap);
            return;
        }
        // Empties the field one character at a time. The result of deleteBackward() ends the loop
        // if the field refuses, which would otherwise never stop.
        while (field->getStringLength() > 0 && field->deleteBackward()) {
        }
        field->insertText(kPlayerName);
        typed = true;
        rest(kDialogPause);
        return;
    }
    if (!tappable(ok)) return;
    tapWidget(ok);
    // If the form stays up after this tap with a different text in it, the name is typed again.
    typed = false;
    ++counters.dialogsAnswered;
    rest(kDialogPause);
}

void TouchPlayer::closeTutorial(TutorialPopup* popup) {
    if (!uiReady()) return;
    // Until its page shows (0.6 s) the popup is an empty cover.
    auto* help = childOfClass<DatabasePopup>(popup);
    // The page's parts appear at different moments, so each is checked; until they exist the call
    // just waits for a later frame.
    if (help == nullptr || help->getHolder() == nullptr || help->getController() == nullptr) return;
    const engine::Node* holder = help->getHolder();
    if (holder->getScaleY() < 0.999f || holder->getNumberOfRunningActions() > 0) return;
    auto* close = child<Button>(help->getController(), "close");
    if (!tappable(close)) return;
    tapWidget(close);
    ++counters.tutorialsClosed;
    rest(kDialogPause);
}

void TouchPlayer::leaveNextMission(NextMissionInfoLayer* screen) {
    // After the tap the screen can stay visible for a while. The started check keeps a second tap
    // from being sent and counted as another mission.
    if (!uiReady() || screen->isStarted()) return;
    Button* start = screen->getNextButton();
    if (!tappable(start)) return;
    tapWidget(start);
    ++counters.missionsStarted;
    rest(kSceneButtonPause);
}

// ---- the scenes before the battle ----

void TouchPlayer::startFresh(SavedataLoadScene* scene) {
    if (!uiReady()) return;
    // The restore window is never opened: the player starts a new game.
    if (scene->getWindow() != nullptr && scene->getWindow()->isVisible()) return;
    Widget* start = scene->getTapToStartButton();
    if (!tappable(start)) return;
    tapWidget(start);
    // A full second, to give the scene change time to begin before another tap is considered.
    rest(kFramesPerSecond);
}

void TouchPlayer::pickClass(PlayerSelectScene* scene) {
    if (!uiReady()) return;
    const engine::Node* layout = scene->getLayout();
    if (layout == nullptr) return;
    // Moves on by one class with each prestige and wraps round. If there were 3 classes, prestiges
    // 0, 1 and 2 would give 1, 2 and 0.
    const int wanted = (1 + counters.prestiges) % PlayerSelectScene::kClassCount;
    // Takes two calls: the first taps the wanted class, and after the pause the selection matches
    // and the confirm button is tapped instead.
    const std::string name = PlayerSelectScene::selected_player_class != wanted
                                 ? "player_select_btn_" + std::to_string(wanted)
                                 : std::string("select_btn");
    auto* button = child<Widget>(layout, name);
    if (!tappable(button)) return;
    tapWidget(button);
    rest(kSceneButtonPause);
}

// ---- the battle ----

void TouchPlayer::playBattle(GameScene* game) {
    // May be null. The covering test, startErrand() and runErrand() accept that.
    MainMenuLayer* bar = childOfClass<MainMenuLayer>(game);
    // Comes before the menu and pacing checks, so fighting goes on during a menu visit and while
    // the interface is resting.
    tapEnemies(bar);
    if (errand.active) return runErrand(bar);
    // Each of these returns true only when it has acted, so the chain stops at the first one that
    // did and their order is their priority. Coins are left for frames on which none acted and no
    // menu visit is under way.
    if (uiReady() && (useSupply(game, bar) || useReadySkill(game, bar) || challengeBoss(game, bar) ||
                      openAchievements(game, bar) || openRanking(game, bar) || startErrand(game, bar)))
        return;
    tapCoin(bar);
}

void TouchPlayer::tapEnemies(MainMenuLayer* bar) {
    // The total number of taps owed since frame 0, not a count per frame, so fractions are not
    // lost. At 50 taps a second the totals for frames 0, 1 and 2 are 1, 3 and 5, giving 1, 2 and 2
    // taps. The tiny addend keeps a whole number that came out slightly low from being floored to
    // the one below.
    const auto due =
        static_cast<std::int64_t>(std::floor(static_cast<double>(frame + 1) * tapsPerSecond / kFramesPerSecond + 1e-9));
    const std::int64_t pending = due - tapsAsked;
    // Updated before the target is looked for, so taps due while there is no enemy, or while a
    // menu covers it, are dropped and do not pile up. Those from frames on which this method was
    // not called are made up at the next call.
    tapsAsked = due;
    if (pending <= 0) return;
    // Looked up once for the batch, so all the taps of this frame land on the same point.
    const std::optional<Vec2> target = frontEnemy();
    if (!target || coveredByMenu(bar, *target)) return;
    for (std::int64_t i = 0; i < pending; ++i) {
        tap(*target);
        ++counters.taps;
    }
}

bool TouchPlayer::tapCoin(MainMenuLayer* bar) {
    // Coins keep their own clock and do not go through uiReady(), so collecting neither waits for
    // interface taps nor delays them.
    if (frame < nextCoinTap) return false;
    std::shared_ptr<World> world = battleWorld();
    if (!world || !world->getGoldManager()) return false;
    for (const std::shared_ptr<Gold>& coin : world->getGoldManager()->getCoins()) {
        // A coin still in the air, or already picked up, is left alone.
        if (coin->touched || !coin->isVisible() || coin->getNumberOfRunningActions() > 0) continue;
        const Vec2 at = coin->convertToWorldSpace(Vec2(0, 0));
        if (!onScreen(at) || coveredByMenu(bar, at)) continue;
        tap(at);
        // Counts only if the tap really marked this coin as touched. The wait is set either way,
        // so misses are spaced as well.
        if (coin->touched) ++counters.coins;
        nextCoinTap = frame + kCoinGap;
        return true;
    }
    return false;
}

bool TouchPlayer::useSupply(GameScene* game, MainMenuLayer* bar) {
    if (frame < nextSupplyLook) return false;
    // Moved on before the look itself, so a look that finds nothing also costs the full gap of 10
    // frames. useReadySkill() does the same.
    nextSupplyLook = frame + kHudLookGap;
    Button* supply = game->getSupplyButton();
    // A drop on offer: the button shown in full, still, with its glow pulsing (white, then red
    // while the drop is about to leave).
    const engine::Node* glow = supply != nullptr ? supply->getChildByName("eff_wait") : nullptr;
    if (!tappable(supply) || supply->getOpacity() < 255 || supply->getNumberOfRunningActions() > 0 || glow == nullptr ||
        glow->getNumberOfRunningActions() == 0 || coveredByMenu(bar, centreOf(supply)))
        return false;
    tapWidget(supply);
    // A drop on offer answers with the button's pop.
    if (supply->getNumberOfRunningActions() > 0) ++counters.supplies;
    rest(kDialogPause);
    return true;
}

bool TouchPlayer::useReadySkill(GameScene* game, MainMenuLayer* bar) {
    if (frame < nextSkillLook) return false;
    nextSkillLook = frame + kHudLookGap;
    // Skills are for enemies.
    if (!frontEnemy()) return false;
    // At most one skill per look, the lowest index first, so several ready skills go off one after
    // another.
    for (int index = 0; index < 7; ++index) {
        if (!skillReady(game, index) || coveredByMenu(bar, centreOf(game->getSkillButton(index)))) continue;
        // Counted when the skill's cooldown starts with the tap.
        std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(index + 1);
        // Skill ids start at 1 while button indexes start at 0. A ready skill has little or no
        // delay left, so a rise right after the tap shows that it was used.
        const std::int64_t before = skill ? skill->getDelayTimeLeft() : 0;
        tapWidget(game->getSkillButton(index));
        if (skill && skill->getDelayTimeLeft() > before) ++counters.skillUses;
        rest(kUiGap);
        return true;
    }
    return false;
}

bool TouchPlayer::challengeBoss(GameScene* game, MainMenuLayer* bar) {
    auto* boss = child<Button>(game->getHudLayer(), "boss_battle_button");
    if (!tappable(boss)) {
        // Losing the button restarts the wait, so it has to stay tappable at each look. First seen
        // on frame 1000, it is pressed on frame 1900 at the earliest.
        bossButtonSince = -1;
        return false;
    }
    if (bossButtonSince < 0) bossButtonSince = frame;
    // A menu over the button holds the tap back but does not restart the clock.
    if (frame - bossButtonSince < kBossWait || coveredByMenu(bar, centreOf(boss))) return false;
    tapWidget(boss);
    ++counters.bossChallenges;
    bossButtonSince = -1;
    rest(kDialogPause);
    return true;
}

bool TouchPlayer::openAchievements(GameScene* game, MainMenuLayer* bar) {
    if (frame < nextAchievementLook) return false;
    nextAchievementLook = frame + kAchievementLookGap;
    auto* button = child<Button>(game->getHudLayer(), "ui_game_btn_achievement");
    // The screen is opened only while the exclamation badge shows on its button; without it the
    // next look is 300 frames away.
    const engine::Node* badge = button != nullptr ? button->getChildByName("ui_common_exclamation") : nullptr;
    if (badge == nullptr || !badge->isVisible() || !tappable(button) || coveredByMenu(bar, centreOf(button)))
        return false;
    tapWidget(button);
    rest(kDialogPause);
    return true;
}

bool TouchPlayer::openRanking(GameScene* game, MainMenuLayer* bar) {
    if (frame < nextRankingLook) return false;
    Button* button = game->getRankingButton();
    if (!tappable(button) || coveredByMenu(bar, centreOf(button))) {
        // A button that cannot be pressed is tried again after a second. The long gap of two
        // minutes is set only after a real tap.
        nextRankingLook = frame + kRankingPoll;
        return false;
    }
    tapWidget(button);
    nextRankingLook = frame + kRankingLookGap;
    // Either layer may answer the button, and it is counted only when one is a direct child of the
    // game scene right after the tap.
    if (childOfClass<RankingLayer>(game) != nullptr || childOfClass<RankingResultLayer>(game) != nullptr)
        ++counters.rankingOpened;
    rest(kDialogPause);
    return true;
}

bool TouchPlayer::startErrand(GameScene* game, MainMenuLayer* bar) {
    if (bar == nullptr || frame < nextMenuVisit) return false;
    MainMenuLayer::Menu menu = kMenuRound[static_cast<std::size_t>(visit)];
    // Advanced before the shop is ruled out; otherwise the round would stay stuck on the shop
    // until some skill cooled down.
    visit = (visit + 1) % static_cast<int>(kMenuRound.size());
    if (menu == MainMenuLayer::SHOP && !anySkillCoolingDown(game)) {
        // Nothing to get in the shop now: the next menu of the round comes next time.
        nextMenuVisit = frame + kMenuPeriod;
        return false;
    }
    errand = Errand();
    errand.active = true;
    errand.menu = menu;
    errand.since = frame;
    // Lets buyInMenu() ask for the cooldown reset once; cleared by that tap or at the end of the
    // visit.
    if (menu == MainMenuLayer::SHOP) shopWanted = true;
    // Called at once, since the interface was ready when this was reached, so the menu button can
    // be tapped in the same frame.
    runErrand(bar);
    return true;
}

// Advances the visit by at most one step per call. The stages run from OPENING through WORKING to
// CLOSING, and OPENING can go straight to CLOSING when the menu's button cannot be pressed.
void TouchPlayer::runErrand(MainMenuLayer* bar) {
    // The wait for the next menu is counted from the end of this visit, so a long visit does not
    // eat into it.
    auto finish = [this] {
        errand = Errand();
        shopWanted = false;
        nextMenuVisit = frame + kMenuPeriod;
    };
    if (bar == nullptr) return finish();
    if (!uiReady()) return;
    const auto menu = static_cast<MainMenuLayer::Menu>(errand.menu);
    // The time limit does not stop the visit outright: it only turns it to CLOSING, so the menu is
    // still shut by a tap.
    if (errand.stage != Stage::CLOSING && frame - errand.since > kErrandLimit) errand.stage = Stage::CLOSING;
    switch (errand.stage) {
        case Stage::OPENING: {
            // The stage changes only once the bar reports the right menu open. Until then the
            // button is tapped again after each pause, up to the time limit.
            if (bar->isOpen() && bar->getCurrentMenu() == menu) {
                errand.stage = Stage::WORKING;
                return;
            }
            Button* button = bar->getMainMenuButton(menu);
            if (!tappable(button)) {
                errand.stage = Stage::CLOSING;
                return;
            }
            tapWidget(button);
            rest(kUiGap);
            return;
        }
        case Stage::WORKING: {
            MenuLayer* layer = bar->getMenu(menu);
            // A prestige or a virtual item closes the menu by itself.
            if (!bar->isOpen() || layer == nullptr) return finish();
            // The menu slides in; a list moves on after a drag.
            if (!layer->isVisible() || layer->getNumberOfRunningActions() > 0) return;
            // A row's position is only of use when the list is still; a tap aimed during the
            // movement could land on another row.
            if (const MyScrollView* list = layer->getScrollView();
                list != nullptr && (list->isAutoScrolling() || list->isDragging()))
                return;
            // The limit is tested first, so no purchase is tried once 30 actions are done. A false
            // from buyInMenu() means nothing is left that it can do here.
            if (errand.actions >= kMaxErrandActions || !buyInMenu(layer)) errand.stage = Stage::CLOSING;
            ++errand.actions;
            return;
        }
        case Stage::CLOSING: {
            // The close tap is repeated until the bar reports itself closed, and only then does
            // the visit end.
            if (!bar->isOpen()) return finish();
            Button* close = bar->getBarCloseButton();
            if (!tappable(close)) close = bar->getWindowCloseButton();
            // With neither close button within reach the visit ends all the same, so the player
            // does not hang in this stage.
            if (!tappable(close)) return finish();
            tapWidget(close);
            rest(kUiGap);
            return;
        }
    }
}

// Does one thing per call, a tap or a drag, and returns true if it did. The player, hero and
// artifact menus fill a list of offers from which the cheapest is taken; the prestige and the shop
// item are handled directly and return early.
bool TouchPlayer::buyInMenu(MenuLayer* menu) {
    std::vector<Offer> offers;
    if (auto* player = dynamic_cast<PlayerMenuLayer*>(menu)) {
        // Once the prestige pays, it comes before everything else.
        auto* prestige = child<Button>(player->getPrestigeItem(), "prestige_button");
        if (prestige != nullptr && prestige->isVisible() && PlayerMenuLayer::getPrestigeRelic() > 0) {
            // After the drag the next call comes back here and finds the button in view. If the
            // list cannot move, false closes the menu.
            if (!tappable(prestige)) return scrollTowards(player->getScrollView(), prestige);
            tapWidget(prestige);
            expecting = Expectation::PRESTIGE;
            rest(kUiGap);
            return true;
        }
        offer(offers, child<Button>(player->getPlayerRow(), "level_up_button"), player->getLevelPrice(1),
              &counters.playerLevels, playerLevel);
        PlayerSkillModel* skills = PlayerSkillModel::getInstance();
        for (int id : skills->getSkillIds()) {
            // The entry for the level after the saved one holds the price. There is none past the
            // last level, so such a skill makes no offer.
            const PlayerSkillEntity* next = skills->get(id, savedSkillLevel(id) + 1);
            if (next == nullptr) continue;
            offer(offers, child<Button>(player->getSkillRow(id), "level_up_button"), next->getGold(),
                  &counters.skillLevels, [id] { return savedSkillLevel(id); });
        }
    } else if (auto* heroes = dynamic_cast<NpcMenuLayer*>(menu)) {
        std::shared_ptr<World> world = battleWorld();
        // 0 stands for no further hero to hire and skips the model lookup.
        const int nextId = world && world->getNpcManager() ? world->getNpcManager()->getNextNpcId() : 0;
        const NpcLevelEntity* first = nextId >= 1 ? NpcLevelModel::getInstance()->get(nextId, 1) : nullptr;
        if (first != nullptr && heroes->getListContainer() != nullptr) {
            // The rows are all tried with the same price, but child() gives null for those without
            // a hire button and offer() ignores them.
            for (engine::Node* row : heroes->getListContainer()->getChildren())
                offer(offers, child<Button>(row, "npc_get_button"), first->getGold(), &counters.heroesHired, heroCount);
        }
        for (const auto& [id, row] : heroes->getRows()) {
            // Copied to a plain variable because C++17 does not let a lambda capture a structured
            // binding.
            const int heroId = id;
            offer(offers, child<Button>(row, "npc_levelup_button"), heroes->getPrice(NPC_MENU_SKIP_LEVEL, 1, id),
                  &counters.heroLevels, [heroId] {
                      std::shared_ptr<Npc> npc = hero(heroId);
                      return npc ? npc->getLevel() : 0;
                  });
        }
    } else if (auto* arms = dynamic_cast<ArmsMenuLayer*>(menu)) {
        // The first row draws a new artifact.
        const engine::Node* list = arms->getListContainer();
        // The price of 0 is only a filler: this is the one offer in this menu, so it is compared
        // with nothing.
        if (list != nullptr && !list->getChildren().empty())
            offer(offers, child<Button>(list->getChildren().front(), "button"), 0, &counters.artifacts,
                  [] { return static_cast<int>(PlayerArtifact::getInstance()->getArtifactEntities().size()); });
    } else if (auto* shop = dynamic_cast<ShopMenuLayer*>(menu)) {
        // The cooldown reset, found by its name; asked once per visit.
        const std::string name = VirtualItemModel::getInstance()->get(kCooldownResetItem).name;
        // An empty name is ruled out first, as it would match the first row whose label is empty.
        if (shopWanted && !name.empty() && shop->getListContainer() != nullptr) {
            for (engine::Node* row : shop->getListContainer()->getChildren()) {
                const auto* label = child<engine::ui::Text>(row, "name");
                auto* button = child<Button>(row, "button");
                if (label == nullptr || label->getString() != name || button == nullptr || !button->isBright())
                    continue;
                // shopWanted stays set during the drag, so the next call looks for the same row
                // again.
                if (!tappable(button)) return scrollTowards(shop->getScrollView(), button);
                tapWidget(button);
                expecting = Expectation::COOLDOWN_RESET;
                // The next call then finds nothing wanted and returns false, which ends the shop
                // visit.
                shopWanted = false;
                rest(kUiGap);
                return true;
            }
        }
        return false;
    }

    // The cheapest; the first of equal prices.
    auto cheapest = std::min_element(offers.begin(), offers.end(),
                                     [](const Offer& a, const Offer& b) { return a.price < b.price; });
    // No offers means that nothing can be bought now, and the caller closes the menu.
    if (cheapest == offers.end()) return false;
    // Only the cheapest offer is pursued. When it is out of view this call spends itself on a
    // drag, and the offers are collected afresh next time.
    if (!tappable(cheapest->button)) return scrollTowards(menu->getScrollView(), cheapest->button);
    const int before = cheapest->progress();
    tapWidget(cheapest->button);
    const int after = cheapest->progress();
    // A level that goes from 12 to 13 adds 1, and a tap that buys several levels adds them all.
    // One that changes nothing adds nothing but still uses up one of the visit's actions.
    if (after > before) *cheapest->counter += after - before;
    rest(kUiGap);
    return true;
}

void TouchPlayer::workFullScreen(FullScreenLayer* screen) {
    // Started by the first layer seen and reset by act() when none is left, so two layers in
    // direct succession share one clock.
    if (fullScreenSince < 0) fullScreenSince = frame;
    const std::int64_t shown = frame - fullScreenSince;
    if (!uiReady() || shown < kScreenGlance) return;
    // The welcome-back popup goes by itself.
    if (dynamic_cast<BackgroundGoldPopup*>(screen) != nullptr) return;
    if (auto* achievements = dynamic_cast<AchievementLayer*>(screen)) {
        // Past the limit the code falls through to the close button below, even if claims remain.
        if (shown < kScreenLimit) return workAchievements(achievements);
    } else if (auto* result = dynamic_cast<RankingResultLayer*>(screen)) {
        // The reward of a finished event is claimed; the screen closes itself after the claim.
        Button* reward = result->getRewardButton();
        // The reward is tried from 30 frames on. Without one to press, the screen is left alone
        // until 150 frames have passed and then closed like the others.
        if (shown >= kScreenStay && tappable(reward) && reward->isBright()) {
            tapWidget(reward);
            rest(kFramesPerSecond);
            return;
        }
        if (shown < kRankingResultWait) return;
    } else if (shown < kScreenStay) {
        return;
    }
    if (Button* close = closeButtonOf(screen)) {
        tapWidget(close);
        rest(kSceneButtonPause);
    }
}

void TouchPlayer::workAchievements(AchievementLayer* screen) {
    MyScrollView* list = screen->getList();
    if (list != nullptr && (list->isAutoScrolling() || list->isDragging())) return;
    // The first row that can be claimed, top down.
    const engine::Node* container = list != nullptr ? childOfClass<engine::Node>(list->getInnerContainer()) : nullptr;
    if (container != nullptr) {
        for (engine::Node* row : container->getChildren()) {
            auto* claim = child<Button>(row, "button");
            if (claim == nullptr || !claim->isVisible() || !claim->isBright()) continue;
            if (!tappable(claim)) {
                // A started drag ends this call and the row is found again later. If the list
                // cannot move, the search stops and the screen is closed.
                if (scrollTowards(list, claim)) return;
                break;
            }
            const int before = claimedAchievements();
            tapWidget(claim);
            // Measured on the save data around the tap, so a press that claims nothing is not
            // counted; the lower bound of 0 keeps the counter from falling.
            counters.achievementsClaimed += std::max(0, claimedAchievements() - before);
            rest(kUiGap);
            return;
        }
    }
    // Reached when no row can be claimed, or when the first one that can is out of reach.
    if (Button* close = closeButtonOf(screen)) {
        tapWidget(close);
        rest(kSceneButtonPause);
    }
}
