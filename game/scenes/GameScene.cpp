/*
 * Builds and runs the battle screen: it creates the world and the event bus, loads the HUD layout,
 * and turns world callbacks and bus events into changes of labels, bars, buttons and sound.
 * Control comes in three ways: the engine's frame call drives the world forward, the world calls
 * back through its listeners, and everything else arrives as events whose handles the scene keeps.
 * The scene holds the world only weakly and locks it at each use, so a missing world means that
 * the step is skipped. Construction must come before init, and init before entry, because
 * listeners and handlers use nodes that init looks up.
 */
#include "game/scenes/GameScene.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/EffectManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/SupplyManager.h"
#include "game/battle/World.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/EnemyEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/core/events/SupplyEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/WorldModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/online/AdfuriManager.h"
#include "game/online/AnalyticsManager.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/Hud.h"
#include "game/screens/AchievementLayer.h"
#include "game/screens/SettingLayer.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TransitionPopup.h"
#include "game/widgets/TutorialPopup.h"

namespace {

// Written by createScene and read by getRunning, which finds the running battle by this name
// alone.
constexpr const char* kLayerName = "main_layer";
constexpr const char* kHudLayout = "lumaform/hud_layer.csb";
// Far below the other depths used here, so the picture stays behind the world's nodes, which are
// added to this same layer.
constexpr int kBackgroundDepth = -200;
constexpr float kScreenTransition = 0.1f;
constexpr float kTouchDelay = 0.5f;
// Marks the blink that follows a hit, so the next hit can stop that one action on the HUD layer
// without touching others.
constexpr int kHpFlashTag = 10000;
constexpr int kTimerDepth = 10000;

// Progress slots passed to PlayerAchievement. Slot 4 holds the highest total hero DPS seen and
// slot 6 the highest sum of hero levels; both are only raised here. Slot 7 is only read, as the
// number of prestiges.
constexpr int kAchievementDps = 4;
constexpr int kAchievementHeroLevels = 6;
constexpr int kAchievementPrestiges = 7;

using Touches = std::vector<engine::Touch*>;

bool touchEnded(engine::ui::Widget::TouchEventType type) { return type == engine::ui::Widget::TouchEventType::ENDED; }

// A touch handler that acts only on the touch's end.
void onTap(engine::ui::Button* button, std::function<void()> action) {
    // Callers may pass the result of a failed dynamic_cast: setUpBossButtons checks that its nodes
    // exist but not that they are buttons, so a node of another type simply gets no handler.
    if (button == nullptr) return;
    // The action moves into the listener, so whatever it captures must stay valid for as long as
    // the button can be touched.
    button->addTouchEventListener([action = std::move(action)](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (touchEnded(type)) action();
    });
}

// The key is the common prefix followed by the tutorial's number. A tutorial that was never
// recorded reads as 0 and so counts as not shown.
bool tutorialShown(int type) {
    return SaveDataManager::getInstance()->get(SaveKeys::TUTORIAL_ + std::to_string(type), 0) == 1;
}

// Narrows the big integer to an int without overflow: a count of zero or less gives 0, and
// anything above 1000000 gives 1000000. The callers only need to know whether there was a prestige
// at all.
int prestigeCount() {
    const GameScene::BigInt count = PlayerAchievement::getInstance()->getAchievementProgress(kAchievementPrestiges);
    return count > 0 ? (count > 1000000 ? 1000000 : count.convert_to<int>()) : 0;
}

// Blinks for ever: to opacity 200 in 0.2 s, then to 0 in 0.8 s.
engine::Action* blinkForever() {
    // This action has no end of its own, so whoever runs it must stop it. onBossStageEnd does so
    // before it starts another, which keeps two blinks from working on the same opacity.
    return engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeTo::create(0.2f, 200), engine::FadeTo::create(0.8f, 0)));
}

// A null node or one that is not a loading bar is ignored, so callers can pass the result of a HUD
// lookup unchecked.
void setPercentOf(engine::Node* node, float percent) {
    if (auto* bar = dynamic_cast<engine::ui::LoadingBar*>(node)) bar->setPercent(percent);
}

// Plays one variant of the table, picked at random, as a chain of relative moves from wherever the
// target stands. The table must hold at least one variant, since the pick is a remainder by its
// size.
void runShake(engine::Node* target, const Define::ShakeTable& table) {
    if (target == nullptr) return;
    const Define::Shake& variant = table[Util::random() % table.size()];
    std::vector<engine::FiniteTimeAction*> moves;
    for (const Define::ShakeStep& step : variant)
        moves.push_back(engine::MoveBy::create(step.seconds, engine::Vec2(step.dx, step.dy)));
    target->runAction(engine::Sequence::create(moves));
}

}  // namespace

// ---- creation ----

GameScene* GameScene::owner = nullptr;

// Wraps the layer in a plain scene and names it so that getRunning can find it. Returns null when
// the layer could not be set up, so callers must check before they hand the result to the
// director.
engine::Scene* GameScene::createScene() {
    GameScene* layer = create();
    if (layer == nullptr) {
        engine::log("GameScene: the battle screen cannot be set up");
        return nullptr;
    }
    engine::Scene* scene = engine::Scene::create();
    layer->setName(kLayerName);
    scene->addChild(layer);
    return scene;
}

GameScene* GameScene::create() { return engine::createAndInit<GameScene>(); }

// Null when no scene runs, when the running scene has no child of this name, or when that child is
// of another type. A battle scene that has been created but is not running yet is not found
// either.
GameScene* GameScene::getRunning() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return nullptr;
    return dynamic_cast<GameScene*>(scene->getChildByName(kLayerName));
}

// The shared pointer in self serves as a sign of life: callbacks that can outlive the scene keep a
// weak copy and lock it before they touch the scene.
GameScene::GameScene() : self(std::make_shared<GameScene*>(this)) {
    // A game scene made while an older one still exists (it goes at the next frame's boundary)
    // takes the battle over: the older world and bus end now, with every handler of the old scene.
    if (owner != nullptr) {
        World::finalize();
        EventManager::finalize();
    }
    // Taking ownership here is what protects the new world: when the older scene is destroyed
    // later, its destructor sees another owner and leaves the world and the bus alone.
    owner = this;
    // The bus must exist before the first subscription further down, and the world before init
    // asks for it.
    EventManager::initialize();
    World::initialize();
    KvlAPI::getCompensation();
    // The answer may come after this scene is gone, so the callback captures nothing and writes
    // straight to the save data.
    KvlAPI::getUserData(
        [](KvlAPI::BanStatus status) { SaveDataManager::getInstance()->setBanned(status == KvlAPI::BANNED); });
    KvlAPI::sendAllRequestQueue(false);
    runFetchRankingInfo();
    runFetchRankingIdForReward();
    runSendRankingScore();
    // The background handler goes through the weak token and not through a plain pointer, so an
    // event that arrives during or after destruction finds nothing to lock and does nothing.
    std::weak_ptr<GameScene*> weak = self;
    subscriptions.push_back(EventManager::subscribe<BackgroundEvent>([weak](const BackgroundEvent&) {
        if (auto scene = weak.lock()) (*scene)->sendRankingScore(true);
    }));
}

GameScene::~GameScene() {
    // Dropped first, so every callback that holds the weak token already sees the scene as gone
    // while the rest of the teardown runs.
    self.reset();
    // The world's listeners point into this scene: none of them may run while the world goes.
    if (std::shared_ptr<World> alive = world.lock()) {
        // Five listeners are emptied. The node-removed listener can stay, because it captures
        // nothing of the scene and only detaches the node it is given.
        alive->setNodeAddedListener({});
        alive->setNewLevelListener({});
        alive->setNewWorldListener({});
        alive->setStartBossStageListener({});
        alive->setEndBossStageListener({});
    }
    // The id is -1 while no boss loop plays. A scene left in the middle of a boss stage would
    // otherwise leave its loop sounding, since the sound manager outlives the scene.
    if (bossLoopSeId >= 0) SoundManager::getInstance()->stopLoopSE(bossLoopSeId);
    // The world and the bus end with the scene that holds them; a newer scene holds its own.
    if (owner == this) {
        owner = nullptr;
        World::finalize();
        EventManager::finalize();
    }
}

// Looks only among the direct children of the HUD root; deeper nodes need a second lookup on the
// child. Null means no HUD or no such child.
engine::Node* GameScene::hudChild(const std::string& name) const {
    return hudLayer != nullptr ? hudLayer->getChildByName(name) : nullptr;
}

// Runs in a fixed order: sprite frames, background, world, HUD, buttons, world listeners, labels,
// event handlers, touches. A required node that is missing from the layout ends the set-up with a
// log line and false.
bool GameScene::init() {
    if (!SceneBaseLayer::init()) return false;
    AnalyticsManager::getInstance()->logScreen("GameScene");
    TimeManager* time = TimeManager::getInstance();
    // The time manager is shared by the whole game, so a pause or a blocked back key left by an
    // earlier screen would carry over into the battle without these two lines.
    time->unpause();
    time->backKeyAllowed = true;
    // Loaded before the buttons are set up, because decorateSkillButton takes its ring from the
    // PARTS frames.
    for (Plist plist : {Plist::PARTS, Plist::PARTS_SPECIAL, Plist::MISSION}) Util::addSpriteFrame(plist);
    // The thumbnails the menus, the dialogs and the hero skill information show over the battle.
    for (Plist plist : {Plist::PLAYER_THUMB, Plist::HERO_THUMB, Plist::ARTIFACTS_THUMB, Plist::KVL_THUMB})
        Util::addSpriteFrame(plist);

    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // Created without a picture; onNewLevel, onNewWorld and the boss stage handlers give it a
    // texture later.
    background = engine::Sprite::create();
    background->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    background->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
    addChild(background, kBackgroundDepth);

    // Only a weak reference is kept: World::finalize decides when the battle ends, not this
    // scene's members.
    world = World::getInstance();
    if (world.expired()) {
        engine::log("GameScene: no battle world");
        return false;
    }

    hudLayer = engine::LayoutLoader::createNode(kHudLayout);
    if (hudLayer == nullptr) {
        engine::log("GameScene: cannot load %s", kHudLayout);
        return false;
    }
    hudLayer->setAnchorPoint(engine::Vec2(0, 0));
    hudLayer->setPosition(engine::Vec2(0, 0));
    addChild(hudLayer, Define::ZORDER_HUD);

    if (!setUpBossButtons() || !setUpSkillButtons() || !setUpSupplyAndSlideIns() || !setUpScreenButtons()) return false;
    // These listeners use stageLabel and bossTimerLabel, which are created further down, so
    // nothing before the end of init may make the world report a level or a boss stage.
    installWorldListeners();
    if (!setUpLabels()) return false;
    installEventHandlers();
    installTouchListener();

    // A missing wave block gives a null position as well, so one check covers both lookups.
    engine::Node* waveBlock = hudChild("ui_game_wave_bg");
    engine::Node* stagePosition = waveBlock ? waveBlock->getChildByName("stage_number_base_position") : nullptr;
    if (stagePosition == nullptr) {
        engine::log("GameScene: %s has no stage_number_base_position", kHudLayout);
        return false;
    }
    stageLabel = NumberingUI::create("", NUMBER_IMG_WAVE_TEXT, 18);
    stageLabel->setAnchorPoint(engine::Vec2(0.54f, 0.5f));
    stagePosition->addChild(stageLabel);

    // The resting look: what only a boss stage, an escape, a supply drop or a hit brings up starts
    // hidden, whatever the layout file shows.
    for (engine::Node* node : {bossBattleButton, bossEscapeButton, bossButtonFlash,
                               static_cast<engine::Node*>(supplyButton), hudChild("ui_game_progressbar_time"),
                               hudChild("enemy_total_hp_damage"), hudChild("ui_game_progressbar_enemy_bg_flash")})
        if (node != nullptr) node->setVisible(false);
    // The saved flag tells that the player had escaped from a boss. The HUD then takes the same
    // look that onBossStageEnd gives after an escape: the battle button blinks in place of the
    // stage number.
    if (SaveDataManager::getInstance()->get(SaveKeys::IS_BOSS_ESCAPE, 0) == 1) {
        bossButtonFlash->setVisible(true);
        bossButtonFlash->runAction(blinkForever());
        bossBattleButton->setVisible(true);
        stageLabel->setVisible(false);
    }
    scheduleUpdate();
    return true;
}

// All three nodes are required, as later handlers change their visibility without a check. The two
// taps capture only a weak world, so they need nothing from the scene and do nothing once the
// battle has ended.
bool GameScene::setUpBossButtons() {
    bossBattleButton = hudChild("boss_battle_button");
    bossButtonFlash = hudChild("boss_button_flash");
    bossEscapeButton = hudChild("boss_escape_button");
    if (bossBattleButton == nullptr || bossButtonFlash == nullptr || bossEscapeButton == nullptr) {
        engine::log("GameScene: %s lacks a boss button", kHudLayout);
        return false;
    }
    bossBattleButton->setLocalZOrder(1);
    // Above the battle button, which has order 1, so the blinking light is drawn over it.
    bossButtonFlash->setLocalZOrder(2);
    bossEscapeButton->setLocalZOrder(1);
    std::weak_ptr<World> battle = world;
    onTap(dynamic_cast<engine::ui::Button*>(bossBattleButton), [battle] {
        if (auto alive = battle.lock()) alive->revengeBossStage();
    });
    onTap(dynamic_cast<engine::ui::Button*>(bossEscapeButton), [battle] {
        if (auto alive = battle.lock()) alive->escapeBossStage();
    });
    return true;
}

// The layout counts the buttons from 0 and skills count from 1, so skillButton_2 uses skill 3. The
// arrays follow the layout: the entry for a skill is at its id minus 1, a rule the event handlers
// depend on.
bool GameScene::setUpSkillButtons() {
    for (int i = 0; i < 7; ++i) {
        const std::string index = std::to_string(i);
        auto* button = dynamic_cast<engine::ui::Button*>(hudChild("skillButton_" + index));
        engine::Node* flash = hudChild("skillButton_flash_" + index);
        if (button == nullptr || flash == nullptr) {
            engine::log("GameScene: %s lacks skill button %d", kHudLayout, i);
            return false;
        }
        skillButtons[static_cast<std::size_t>(i)] = button;
        skillFlashes[static_cast<std::size_t>(i)] = flash;
        const int skillId = i + 1;
        onTap(button, [skillId] { PlayerSkillManager::getInstance()->useSkill(skillId, false); });

        // Must come before the two lookups below, which find the meter and the timer by the names
        // given to them there.
        decorateSkillButton(button, flash);
        // Stays null when the ring's frame could not be found, as the meter is then never created.
        skillMeters[static_cast<std::size_t>(i)] =
            dynamic_cast<engine::ProgressTimer*>(button->getChildByName("meter"));
        skillTimers[static_cast<std::size_t>(i)] = dynamic_cast<NumberingUI*>(flash->getChildByName("timer"));
    }
    return true;
}

// Adds the two parts that show a skill's state: a radial meter on the button and a countdown
// number on the flash. Both are attached by name so that setUpSkillButtons can pick them up.
void GameScene::decorateSkillButton(engine::ui::Button* button, engine::Node* flash) {
    if (engine::Sprite* ring = Util::createSpriteWithFrame(Plist::PARTS, "ui_game_btn_circle.png")) {
        engine::ProgressTimer* meter = engine::ProgressTimer::create(ring);
        meter->setType(engine::ProgressTimer::Type::Radial);
        const engine::Size& size = button->getContentSize();
        meter->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        meter->setName("meter");
        button->addChild(meter);
    }

    NumberingUI* timer = NumberingUI::create("0", NUMBER_IMG_ENEMY_HP_TEXT, 12);
    timer->setColor(engine::Color3B(255, 132, 0));
    timer->setScale(1.1f);
    timer->setAnchorPoint(engine::Vec2(0.5f, 0.55f));
    timer->setPosition(engine::Vec2(-3, -1));
    timer->setName("timer");
    // Hidden in two ways, by opacity and by visibility, so code that shows the countdown has to
    // raise both.
    timer->setOpacity(0);
    timer->setVisible(false);
    flash->addChild(timer, kTimerDepth);

    if (engine::Node* cover = button->getChildByName("disabled")) {
        cover->setCascadeOpacityEnabled(false);
        cover->setCascadeColorEnabled(false);
    }
    // With cascading off, fading or tinting the button does not pass to its children, so the meter
    // and the cover keep their own look while the button is dimmed.
    button->setCascadeOpacityEnabled(false);
    button->setCascadeColorEnabled(false);
}

// The glow is a child of the supply button and is required like the button itself, because the
// four supply events hand both to Hud.
bool GameScene::setUpSupplyAndSlideIns() {
    supplyButton = dynamic_cast<engine::ui::Button*>(hudChild("ui_game_btn_supply"));
    supplyGlow = supplyButton ? dynamic_cast<engine::Sprite*>(supplyButton->getChildByName("eff_wait")) : nullptr;
    slideinDiamond = hudChild("slidein_diamond");
    slideinRelic = hudChild("slidein_relic");
    if (supplyButton == nullptr || supplyGlow == nullptr || slideinDiamond == nullptr || slideinRelic == nullptr) {
        engine::log("GameScene: %s lacks the supply button or a slide-in", kHudLayout);
        return false;
    }
    std::weak_ptr<World> battle = world;
    onTap(supplyButton, [battle] {
        if (auto alive = battle.lock())
            if (const auto& supplies = alive->getSupplyManager()) supplies->onSupplyButtonTouched();
    });
    // The number must be named "num", because slideIn looks it up by that name each time it fills
    // in an amount.
    for (engine::Node* panel : {slideinDiamond, slideinRelic})
        if (NumberingUI::replaceFromPosition(panel, "base_pos", "num", NUMBER_IMG_UI_LIST_TEXT, 11) == nullptr) {
            engine::log("GameScene: a slide-in of %s has no base_pos", kHudLayout);
            return false;
        }
    return true;
}

// Checks all four buttons before it subscribes or installs any tap, so the handlers below can use
// the stored pointers without testing them.
bool GameScene::setUpScreenButtons() {
    auto* setting = dynamic_cast<engine::ui::Button*>(hudChild("ui_game_btn_setting"));
    achievementButton = dynamic_cast<engine::ui::Button*>(hudChild("ui_game_btn_achievement"));
    videoRewardButton = dynamic_cast<engine::ui::Button*>(hudChild("ui_game_btn_video_reward"));
    rankingButton = dynamic_cast<engine::ui::Button*>(hudChild("ranking_btn"));
    if (setting == nullptr || achievementButton == nullptr || videoRewardButton == nullptr ||
        rankingButton == nullptr) {
        engine::log("GameScene: %s lacks a screen button", kHudLayout);
        return false;
    }
    onTap(setting, [this] { openSetting(); });
    onTap(achievementButton, [this] { openAchievement(); });
    subscriptions.push_back(EventManager::subscribe<AchievementNoticeUpdateEvent>(
        [this](const AchievementNoticeUpdateEvent&) { updateAchievementBadge(); }));
    // Sent only after the subscription above, so that the handler just installed draws the badge's
    // first state; the other way round the badge would keep the layout's look until the next
    // notice.
    EventManager::getInstance()->sendEvent(std::make_shared<AchievementNoticeUpdateEvent>());

    videoRewardLabel = NumberingUI::create("0", NUMBER_IMG_ENEMY_HP_TEXT, 12);
    videoRewardLabel->setColor(engine::Color3B(255, 132, 0));
    videoRewardLabel->setScale(1.05f);
    videoRewardLabel->setAnchorPoint(engine::Vec2(0.52f, 0.55f));
    // The label is a sibling of the button, not its child, so its place is worked out from the
    // button's position, shifted 2 to the left. It does not follow if the button is moved later.
    videoRewardLabel->setPosition(videoRewardButton->getPosition() + engine::Vec2(-2, 0));
    videoRewardLabel->setOpacity(255);
    videoRewardLabel->setVisible(GoldManager::isTimeOfWatchingMovieEffect());
    hudLayer->addChild(videoRewardLabel);
    onTap(videoRewardButton, [this] { Hud::movieReward(videoRewardButton, videoRewardLabel); });
    Hud::updateMovieRewardButton(videoRewardButton, videoRewardLabel, tutorialShown(TUTORIAL_VIDEO_BONUS));

    rankingButton->setVisible(false);
    onTap(rankingButton, [this] { onRankingButton(); });
    return true;
}

// The settings screen gets only a weak reference to the heroes; if the world is already gone it
// gets an empty one. The screen is built inside the popup's callback, not at the tap, and is
// skipped when it cannot be created.
void GameScene::openSetting() {
    SoundManager::playOn();
    std::weak_ptr<NpcManager> heroes;
    if (auto alive = world.lock()) heroes = alive->getNpcManager();
    TransitionPopup::create(
        [this, heroes] {
            if (SettingLayer* screen = SettingLayer::create(heroes, this)) addChild(screen, Define::ZORDER_FULLSCREEN);
        },
        kScreenTransition, kScreenTransition);
}

void GameScene::openAchievement() {
    SoundManager::playOn();
    TransitionPopup::create(
        [this] {
            if (AchievementLayer* screen = AchievementLayer::create()) addChild(screen, Define::ZORDER_FULLSCREEN);
        },
        kScreenTransition, kScreenTransition);
}

// Uses achievementButton without a check, which holds because the subscription that calls it is
// made after setUpScreenButtons has verified the button.
void GameScene::updateAchievementBadge() {
    if (engine::Node* badge = achievementButton->getChildByName("ui_common_exclamation"))
        badge->setVisible(PlayerAchievement::getInstance()->isThereAchievedButNotAcquired());
}

// The listeners that change the scene hold a plain pointer to it, so they must be emptied before
// the scene is gone; the destructor does this.
void GameScene::installWorldListeners() {
    std::shared_ptr<World> alive = world.lock();
    if (!alive) return;
    // The world's nodes become children of this layer, next to the HUD, so the depth the world
    // passes is compared directly with the HUD's and the menu's order.
    alive->setNodeAddedListener([this](engine::Node* node, int depth) { addChild(node, depth); });
    alive->setNodeRemovedListener([](engine::Node* node) { node->removeFromParentAndCleanup(true); });
    alive->setNewLevelListener([this](int level, int stage) { onNewLevel(level, stage); });
    alive->setNewWorldListener(
        [this](const std::string& picture, const std::string& music) { onNewWorld(picture, music); });
    alive->setStartBossStageListener([this] { onBossStageStart(); });
    alive->setEndBossStageListener([this](bool escaped) { onBossStageEnd(escaped); });
}

// Layout placeholders only mark positions. Each one that is replaced here has its position read
// first and is then removed, because the node may not be used after its removal.
bool GameScene::setUpLabels() {
    engine::Node* goldPlaceholder = hudChild("gold_base_position");
    engine::Node* clockPlaceholder = hudChild("clock_base_position");
    engine::Node* timerPlaceholder = hudChild("boss_timer_base_position");
    engine::Node* namePlaceholder = hudChild("world_name_base_position");
    if (goldPlaceholder == nullptr || clockPlaceholder == nullptr || timerPlaceholder == nullptr ||
        namePlaceholder == nullptr) {
        engine::log("GameScene: %s lacks a label position", kHudLayout);
        return false;
    }
    goldLabel = NumberingUI::create("100", NUMBER_IMG_GOLD, 22);
    // Anchored at its right edge, so a longer amount grows to the left and the right end stays in
    // place.
    goldLabel->setAnchorPoint(engine::Vec2(1, 0));
    goldLabel->setPosition(goldPlaceholder->getPosition());
    goldPlaceholder->removeFromParentAndCleanup(true);
    hudLayer->addChild(goldLabel);
    // The returned handle is kept with the other subscriptions. Without a gold manager the label
    // simply keeps its starting text.
    if (auto alive = world.lock())
        if (const auto& gold = alive->getGoldManager()) subscriptions.push_back(gold->redrawGoldNumber(goldLabel));

    clockLabel = Hud::createClock(clockPlaceholder);
    // Added to the scene and not to the HUD layer, under the order it already carries, so hiding
    // the HUD layer would not hide the clock.
    if (clockLabel != nullptr) addChild(clockLabel, clockLabel->getLocalZOrder());

    bossTimerLabel = NumberingUI::create("0", NUMBER_IMG_BOSS_TIME_COUNT_TEXT, 12);
    bossTimerLabel->setVisible(false);
    bossTimerLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
    bossTimerLabel->setPosition(timerPlaceholder->getPosition());
    timerPlaceholder->removeFromParentAndCleanup(true);
    hudLayer->addChild(bossTimerLabel);

    // The first world name comes from the saved level, as no WorldUpdateEvent has arrived yet. A
    // level without a world entry leaves the sprite empty.
    const int level = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL);
    worldName = engine::Sprite::create();
    if (const WorldEntity* entity = WorldModel::getInstance()->getByLevel(level))
        Hud::setWorldName(worldName, entity->resource);
    worldName->setAnchorPoint(engine::Vec2(0, 0));
    worldName->setPosition(namePlaceholder->getPosition());
    namePlaceholder->removeFromParentAndCleanup(true);
    hudLayer->addChild(worldName);

    // These three may be missing from the layout without failing the set-up: setPercentOf ignores
    // null, and showEnemyHpAfterHit leaves null nodes out of its blink.
    enemyHpBar = hudChild("enemy_total_hp");
    enemyHpDamageBar = hudChild("enemy_total_hp_damage");
    enemyHpFlash = hudChild("ui_game_progressbar_enemy_bg_flash");
    return true;
}

// Keeps the subscription's handle in the scene, so that handlers which capture the scene are held
// together with it and nobody has to store each handle by hand.
template <typename Event, typename Fn>
void GameScene::on(Fn handler) {
    subscriptions.push_back(EventManager::subscribe<Event>(std::move(handler)));
}

void GameScene::installEventHandlers() {
    // An update without a world is passed on as an empty name, which onWorldUpdate takes to mean
    // that the current name stays.
    on<WorldUpdateEvent>([this](const WorldUpdateEvent& update) {
        onWorldUpdate(update.world ? update.world->resource : std::string());
    });
    on<StageDiscountEvent>(
        [this](const StageDiscountEvent& discount) { Hud::updateStageLabel(stageLabel, discount.stage); });
    on<ShakeEvent>([this](const ShakeEvent&) { shake(); });
    on<SupplyDropEvent>([this](const SupplyDropEvent&) { Hud::appearSupplyButton(supplyButton, supplyGlow); });
    on<SupplyGetEvent>([this](const SupplyGetEvent&) { Hud::pushSupplyButton(supplyButton, supplyGlow); });
    on<SupplyAlertEvent>([this](const SupplyAlertEvent&) { Hud::alertSupplyButton(supplyButton, supplyGlow); });
    on<SupplyDropEndEvent>([this](const SupplyDropEndEvent&) { Hud::finishSupplyButton(supplyButton, supplyGlow); });
    on<DiamondItemGetEvent>([this](const DiamondItemGetEvent&) {
        slideIn(slideinDiamond, SaveDataManager::getInstance()->getDiamondCount(true));
    });
    on<RelicItemGetEvent>(
        [this](const RelicItemGetEvent&) { slideIn(slideinRelic, SaveDataManager::getInstance()->getRelicCount()); });

    radar = hudChild("ui_game_radar");
    on<NpcSpawnEvent>([this](const NpcSpawnEvent&) { Hud::updateRadar(radar); });
    on<NpcDieEvent>([this](const NpcDieEvent&) { Hud::updateRadar(radar); });
    on<NpcLevelupEvent>([this](const NpcLevelupEvent&) { updateHeroLevelAchievement(); });
    on<EnemyGroupSpawnEvent>([this](const EnemyGroupSpawnEvent& spawn) { showEnemyHpAtSpawn(spawn.enemies); });
    on<EnemyDieEvent>([this](const EnemyDieEvent&) { Hud::updateRadar(radar); });
    on<EnemyStatusUpdateEvent>([this](const EnemyStatusUpdateEvent&) { showEnemyHpAfterHit(); });
    on<BossTimerUpdateEvent>([this](const BossTimerUpdateEvent& timer) { showBossTimer(timer.timeLeft); });
    on<NewPlayerSkillGetEvent>([this](const NewPlayerSkillGetEvent& learned) {
        const int skillId = learned.skillId;
        Hud::updateSkillButtonEnabledState(skillId, this, false);
        // The player menu posts the news before it registers the new skill with the player-skill
        // manager, so the button is drawn once more in the next frame, when the skill is there.
        runAction(
            engine::CallFunc::create([this, skillId] { Hud::updateSkillButtonEnabledState(skillId, this, false); }));
        TutorialPopup::push(TUTORIAL_PLAYER_SKILLS);
        if (auto alive = world.lock())
            if (const auto& supplies = alive->getSupplyManager()) supplies->setTimer(4);
    });
    on<PlayerSkillUseEvent>([this](const PlayerSkillUseEvent& used) { Hud::playerSkillUsed(used, this); });
    on<PlayerSkillUsingEvent>([this](const PlayerSkillUsingEvent& using_) {
        const int skillId = using_.entity->skill_id;
        // Ids outside 1 to 7 have no button. The test must come before the subtraction is used as
        // an index: id 0 would give -1, which as an unsigned index becomes a huge number. Skill 7
        // uses the last entry, index 6.
        if (skillId < 1 || skillId > 7) return;
        const auto k = static_cast<std::size_t>(skillId - 1);
        Hud::playerSkillUsing(using_, skillMeters[k], skillTimers[k]);
    });
    on<PlayerSkillFinishedEvent>(
        [this](const PlayerSkillFinishedEvent& finished) { Hud::playerSkillFinished(finished, this); });
    on<PlayerSkillDelayEvent>(
        [this](const PlayerSkillDelayEvent& delaying) { Hud::playerSkillDelaying(delaying, this); });
    on<PlayerSkillReadiedEvent>(
        [this](const PlayerSkillReadiedEvent& readied) { Hud::playerSkillReadied(readied, this); });
}

// Passes all touches to the world through weak references. Each handler works on its own copy of
// the list, so later changes to the engine's list do not affect the loop; the touch objects
// themselves are still shared.
void GameScene::installTouchListener() {
    auto* listener = engine::EventListenerTouchAllAtOnce::create();
    std::weak_ptr<World> battle = world;
    listener->onTouchesBegan = [battle](const Touches& touches, engine::Event*) {
        const Touches copy = touches;
        if (auto alive = battle.lock()) alive->onTouchBegan(copy);
    };
    listener->onTouchesMoved = [battle](const Touches& touches, engine::Event*) {
        const Touches copy = touches;
        if (auto alive = battle.lock()) alive->onTouchMoved(copy);
    };
    listener->onTouchesEnded = [battle](const Touches& touches, engine::Event*) {
        const Touches copy = touches;
        if (auto alive = battle.lock()) alive->onTouchEnded(copy);
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

// ---- entry, frame, exit ----

void GameScene::onEnter() {
    // After the base class, the world starts first, then the menu is built on it and the skill
    // buttons are drawn. Without a world none of this happens. A menu that cannot be built is only
    // logged, and the battle goes on without it.
    SceneBaseLayer::onEnter();
    std::shared_ptr<World> alive = world.lock();
    if (!alive) return;
    alive->run();

    MainMenuLayer* menu = MainMenuLayer::create(world);
    if (menu != nullptr) {
        menu->setAnchorPoint(engine::Vec2(0, 0));
        menu->setPosition(engine::Vec2(0, 0));
        addChild(menu, Define::ZORDER_MENU);
    } else {
        engine::log("GameScene: the bottom menu bar cannot be built");
    }
    for (int skillId = 1; skillId <= 7; ++skillId) Hud::updateSkillButtonEnabledState(skillId, this, true);

    SaveDataManager* save = SaveDataManager::getInstance();
    // At most one branch runs. The opening tutorial comes first, then the one after a prestige,
    // and only when neither is due are processingBackground and the interstitial considered. Both
    // tutorials are queued, not opened here, so they wait until update finds the screen free.
    if (!tutorialShown(TUTORIAL_OPENING)) {
        alive->uiActionQueue.push_back([] { TutorialPopup::create(TUTORIAL_OPENING); });
    } else if (save->getAchievementProgress(kAchievementPrestiges) > 0 && !tutorialShown(TUTORIAL_AFTER_PRESTIGE)) {
        alive->uiActionQueue.push_back([] { TutorialPopup::create(TUTORIAL_AFTER_PRESTIGE); });
    } else if (!alive->touchEnabled) {
        alive->processingBackground();
        AdfuriManager::reserveInterstitial(0);
    }
    // A world that starts with touches off gets them back after 0.5 s. The action holds the world
    // strongly, so the flag is still valid to write when the delay ends.
    if (!alive->touchEnabled) {
        std::shared_ptr<World> held = alive;
        runAction(engine::Sequence::create(engine::DelayTime::create(kTouchDelay),
                                           engine::CallFunc::create([held] { held->touchEnabled = true; })));
    }
}

void GameScene::onExit() { SceneBaseLayer::onExit(); }

void GameScene::update(float dt) {
    // Done before anything else in the frame, so that the code below works with this frame's time.
    // Sound and effects are also updated before the world is checked, and so keep running without
    // one.
    Util::updateNow();
    SoundManager::getInstance()->update(dt);
    ss::EffectManager::getInstance()->update(dt);
    std::shared_ptr<World> alive = world.lock();
    if (!alive) return;
    alive->onFrame(dt);

    // Slow work is spread by frame count, not by time. At 30 frames a second the damage labels
    // refresh every 0.1 s and the clock about every 0.33 s; at 15 frames a second both intervals
    // double.
    const std::uint64_t frame = engine::Director::getInstance()->getTotalFrames();
    if (frame % 3 == 0) refreshDamageLabels();
    if (frame % 10 == 0) {
        Hud::updateClock(clockLabel);
        // Until the video tutorial has been shown, the reward button is not refreshed here and
        // keeps the state set elsewhere.
        if (tutorialShown(TUTORIAL_VIDEO_BONUS))
            Hud::updateMovieRewardButton(videoRewardButton, videoRewardLabel, true);
    }
    runDeferredUiAction(*alive);
}

// Runs one waiting action per frame at the most, and none while a full screen is open or time is
// paused, so popups appear one after another and never over a full-screen menu.
void GameScene::runDeferredUiAction(World& battle) {
    const TimeManager* time = TimeManager::getInstance();
    if (time->isFullScreen() || time->isPaused() || battle.uiActionQueue.empty()) return;
    // Taken out and removed from the queue before it runs, because the action may itself add to
    // the queue or change it. An empty function is dropped without a call.
    std::function<void()> action = std::move(battle.uiActionQueue.front());
    battle.uiActionQueue.pop_front();
    if (action) action();
}

// Creates the label on first use and stores it through the reference, so later calls return the
// same one. Without its placeholder the label is still created, at the default position. It is
// anchored at the right and grows to the left.
NumberingUI* GameScene::damageLabel(NumberingUI*& label, const char* placeholder) {
    if (label == nullptr) {
        label = NumberingUI::create("0", NUMBER_IMG_INFO_STATUS_TEXT, 11);
        label->setAnchorPoint(engine::Vec2(1, 0));
        if (engine::Node* position = hudChild(placeholder)) label->setPosition(position->getPosition());
        hudLayer->addChild(label);
    }
    return label;
}

// Formats a number again only when it has changed, since this runs several times a second. The
// known flag marks a first call, so a value of 0 is still formatted once. The returned reference
// points into the cache entry and is good until that entry changes.
const std::string& GameScene::textOf(ShownAmount& shown, const BigInt& value) {
    if (!shown.known || shown.value != value) {
        shown.value = value;
        shown.text = Util::cppIntToSymbol(value);
        shown.known = true;
    }
    return shown.text;
}

void GameScene::refreshDamageLabels() {
    std::shared_ptr<World> alive = world.lock();
    if (!alive) return;
    // The DPS label adds the real values of player and heroes, while the hero label and the
    // achievement below use the heroes' other total, from getNpcTotalDps. The two need not match.
    const BigInt total = alive->getPlayerRealDps() + alive->getNpcTotalRealDps();
    const BigInt tap = alive->getPlayerDmg();
    const BigInt heroes = alive->getNpcTotalDps();
    damageLabel(dpsLabel, "dps_base_position")->setNumber(textOf(shownDps, total));
    damageLabel(dmgLabel, "dmg_base_position")->setNumber(textOf(shownDmg, tap));
    // Sent at every refresh, whether or not the tap damage has changed, so subscribers should
    // expect repeated values.
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::make_shared<PlayerDmgEvent>(tap));
    damageLabel(atkLabel, "atk_base_position")->setNumber(textOf(shownAtk, heroes));
    PlayerAchievement* achievements = PlayerAchievement::getInstance();
    // Keeps a record and not the current value: with 500 stored, a drop to 480 changes nothing and
    // a rise to 520 is saved.
    if (heroes > achievements->getAchievementProgress(kAchievementDps))
        achievements->setAchievementProgress(kAchievementDps, heroes);
}

// The playing time is put into the save data before confirmSQLite, so that it is part of what is
// written; the director is ended last. Without a world only the time is skipped.
void GameScene::killTask() {
    if (auto alive = world.lock()) alive->setTotalPlayingTime();
    SaveDataManager::getInstance()->confirmSQLite();
    engine::log("GameScene: the game ends");
    engine::Director::getInstance()->end();
}

// ---- world listeners ----

void GameScene::onNewLevel(int level, int stage) {
    Hud::updateStageLabel(stageLabel, stage);
    if (engine::Node* gauge = hudChild("level_gauge")) Hud::setLevelGauge(gauge, level);
    // Also takes away a boss picture that onBossStageStart may have set. A level without a world
    // entry keeps the picture it has.
    if (const WorldEntity* entity = WorldModel::getInstance()->getByLevel(level))
        background->setTexture(entity->background);

    const int prestiges = prestigeCount();
    if (level > 20 && !tutorialShown(TUTORIAL_VIDEO_BONUS)) {
        TutorialPopup::push(TUTORIAL_VIDEO_BONUS);
        // Passes true directly because the tutorial has only just been queued, so its saved flag
        // can still read as not shown.
        Hud::updateMovieRewardButton(videoRewardButton, videoRewardLabel, true);
    }
    // The thresholds are lower after a prestige. Without one, level 45 asks for the rating popup
    // only and level 51 for the beginner one too; with one, level 15 asks for the prestige rating
    // and level 21 for both. They are tested at every new level, so a push can repeat.
    if (prestiges <= 0) {
        if (level > 40) TutorialPopup::push(TUTORIAL_RATING);
        if (level > 50) TutorialPopup::push(TUTORIAL_BEGINNER);
    } else {
        if (level > 10) TutorialPopup::push(TUTORIAL_RATING_PRESTIGE);
        if (level > 20) TutorialPopup::push(TUTORIAL_BEGINNER);
    }

    // Only a report whose stage equals the stage count puts the boss controls away. At other
    // stages they are left alone, so the battle button stays available after an escape.
    if (stage == Define::getStageCount()) {
        stageLabel->setVisible(true);
        bossBattleButton->setVisible(false);
        bossEscapeButton->setVisible(false);
        bossButtonFlash->setVisible(false);
    }
}

void GameScene::onNewWorld(const std::string& picture, const std::string& music) {
    SoundManager* sound = SoundManager::getInstance();
    // Comes before the music starts, so a volume that was lowered earlier does not carry over into
    // the new world.
    sound->resetVolume();
    sound->playBGM(music, true, false);
    background->setTexture(picture);
}

void GameScene::onBossStageStart() {
    engine::log("---------- boss battle start ----------");
    const int level = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL);
    const LevelEntity* entity = LevelModel::getInstance()->get(level);
    // The buttons change before the level entry is tested, so the player can still escape when the
    // level has no entry; only the picture and the loop sound are then left out.
    stageLabel->setVisible(false);
    bossBattleButton->setVisible(false);
    bossEscapeButton->setVisible(true);
    bossButtonFlash->setVisible(false);
    if (entity == nullptr) return;
    // The level table writes the text "NULL" for a boss without its own picture; the world's
    // background then stays.
    if (entity->boss_bg_resource != "NULL") background->setTexture(entity->boss_bg_resource);
    // A loop still playing is stopped before its id is overwritten, because the id is the only way
    // to stop it.
    if (bossLoopSeId >= 0) SoundManager::getInstance()->stopLoopSE(bossLoopSeId);
    bossLoopSeId = SoundManager::getInstance()->playLoopSE(entity->se_boss_loop);
}

void GameScene::onBossStageEnd(bool escaped) {
    engine::log("---------- boss battle end ----------");
    // After an escape the battle button and its light take the place of the stage number; after a
    // win the number returns. The escape button goes in both cases.
    stageLabel->setVisible(!escaped);
    bossBattleButton->setVisible(escaped);
    bossEscapeButton->setVisible(false);
    bossButtonFlash->setVisible(escaped);
    // Stopped in both cases, so a repeated escape starts one fresh blink and a win leaves none
    // running on the hidden light.
    bossButtonFlash->stopAllActions();
    if (escaped) bossButtonFlash->runAction(blinkForever());
    if (bossLoopSeId >= 0) {
        SoundManager::getInstance()->stopLoopSE(bossLoopSeId);
        // Marks that no loop is playing, so neither the destructor nor the next boss stage stops
        // an old id again.
        bossLoopSeId = -1;
    }
    // Only an escape restores the world's picture here, because the player stays on the level.
    // After a win the picture is left for the next level or world report to set.
    if (escaped) {
        const int level = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL);
        if (const WorldEntity* entity = WorldModel::getInstance()->getByLevel(level))
            background->setTexture(entity->background);
    }
    if (engine::Node* bar = hudChild("ui_game_progressbar_time")) bar->setVisible(false);
    bossTimerLabel->setVisible(false);
}

// ---- event reactions ----

void GameScene::onWorldUpdate(const std::string& worldNameResource) {
    if (!worldNameResource.empty()) Hud::setWorldName(worldName, worldNameResource);
    // A black cover hides the change of world, fades out in 0.3 s and then removes itself, so no
    // pointer to it needs to be kept.
    auto* black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255));
    addChild(black, Define::ZORDER_FOREGROUND);
    black->runAction(engine::Sequence::create(engine::FadeOut::create(0.3f), engine::RemoveSelf::create()));
    TimeManager* time = TimeManager::getInstance();
    // Clearing the full-screen state also lets runDeferredUiAction go on with popups that were
    // held back during the change.
    time->clearFullScreen();
    time->backKeyAllowed = true;
}

void GameScene::shake() {
    // Each target draws its own random variant, so background, player, heroes and enemies do not
    // move in step. The background shakes even without a world; of the heroes and enemies only the
    // living ones are moved.
    runShake(background, Define::bgShakes);
    std::shared_ptr<World> alive = world.lock();
    if (!alive) return;
    if (const auto& players = alive->getPlayerManager(); players && players->getPlayer())
        runShake(players->getPlayer().get(), Define::playerShakes);
    if (const auto& heroes = alive->getNpcManager())
        for (const auto& weak : heroes->getAliveNpcs())
            if (auto npc = weak.lock()) runShake(npc.get(), Define::npcShakes);
    if (const auto& enemies = alive->getEnemyManager())
        for (const auto& weak : enemies->getAliveEnemys())
            if (auto enemy = weak.lock()) runShake(enemy.get(), Define::enemyShakes);
}

void GameScene::slideIn(engine::Node* panel, const BigInt& amount) {
    const float y = panel->getPosition().y;
    // A second pick-up during the slide stops the running moves and starts again from where the
    // panel is; two chains would otherwise pull at the same position.
    panel->stopAllActions();
    if (auto* number = dynamic_cast<NumberingUI*>(panel->getChildByName("num"))) number->setNumber(amount.str());
    // The panel rests at x 660 and shows at x 540; its height is kept. In, wait and out take 0.3,
    // 2 and 0.3 s, so one pick-up is visible for about 2.6 s.
    panel->runAction(engine::Sequence::create(engine::MoveTo::create(0.3f, engine::Vec2(540, y)),
                                              engine::DelayTime::create(2.0f),
                                              engine::MoveTo::create(0.3f, engine::Vec2(660, y))));
}

void GameScene::updateHeroLevelAchievement() {
    std::shared_ptr<World> alive = world.lock();
    if (!alive || !alive->getNpcManager()) return;
    // Adds up the levels over the whole hero list, not only the living ones, so a fallen hero does
    // not lower the sum. Levels 10, 25 and 5 give 40, which is saved only when it beats the stored
    // record.
    BigInt sum = 0;
    for (const auto& weak : alive->getNpcManager()->getNpcs())
        if (auto npc = weak.lock()) sum += npc->getLevel();
    PlayerAchievement* achievements = PlayerAchievement::getInstance();
    if (sum > achievements->getAchievementProgress(kAchievementHeroLevels))
        achievements->setAchievementProgress(kAchievementHeroLevels, sum);
}

// Sums current and full HP over the group and skips null entries. The percentage is a whole number
// rounded down, so 5 of 1000 HP gives 0 % while current still holds 5.
GameScene::GroupHp GameScene::groupHp(const std::vector<std::shared_ptr<Enemy>>& enemies) {
    BigInt full = 0;
    GroupHp hp;
    for (const auto& enemy : enemies) {
        if (!enemy) continue;
        full += enemy->getEnemyData()->maxHp;
        hp.current += enemy->getHp();
    }
    // A group whose full HP sums to 0 (every enemy released, or enemies of no HP) shows 0 %.
    if (full > 0) {
        // Multiplied before it is divided, since integer division would otherwise lose everything:
        // 1 of 3 HP gives 100 / 3 = 33, not 0. The result is then held between 0 and 100, which
        // also keeps the conversion to int in range.
        const BigInt percent = hp.current * 100 / full;
        hp.percent = percent > 100 ? 100 : percent < 0 ? 0 : percent.convert_to<int>();
    }
    return hp;
}

void GameScene::showEnemyHpAtSpawn(const std::vector<std::shared_ptr<Enemy>>& spawned) {
    // A new group starts with a full bar whatever its HP sums to; later hits replace this with the
    // computed share.
    setPercentOf(enemyHpBar, 100);
    NumberingUI* label = enemyHpLabel;
    if (label == nullptr) {
        label = NumberingUI::create("0", NUMBER_IMG_ENEMY_HP_TEXT, 12);
        label->setAnchorPoint(engine::Vec2(1, 1));
        if (engine::Node* position = hudChild("enemy_hp_base_position")) label->setPosition(position->getPosition());
        label->setName("enemy_current_hp_text");
        hudLayer->addChild(label);
        enemyHpLabel = label;
    }
    std::vector<std::shared_ptr<Enemy>> group;
    // The number covers every enemy the manager holds, not just those in the event, so it agrees
    // with what showEnemyHpAfterHit counts. The event's own list is used only when there is no
    // manager to ask.
    if (auto alive = world.lock(); alive && alive->getEnemyManager()) {
        for (const auto& weak : alive->getEnemyManager()->getEnemys())
            if (auto enemy = weak.lock()) group.push_back(std::move(enemy));
    } else {
        group = spawned;
    }
    label->setNumber(Util::cppIntToSymbol(groupHp(group).current));
    label->setVisible(true);
    Hud::updateRadar(radar);
}

void GameScene::showEnemyHpAfterHit() {
    std::shared_ptr<World> alive = world.lock();
    if (!alive || !alive->getEnemyManager()) return;
    std::vector<std::shared_ptr<Enemy>> group;
    for (const auto& weak : alive->getEnemyManager()->getEnemys())
        if (auto enemy = weak.lock()) group.push_back(std::move(enemy));
    // With no enemy left to count, the bar and the number keep their last values until the next
    // group appears.
    if (group.empty()) return;
    const GroupHp hp = groupHp(group);
    engine::Node* damageBar = enemyHpDamageBar;
    engine::Node* flash = enemyHpFlash;
    setPercentOf(enemyHpBar, static_cast<float>(hp.percent));
    setPercentOf(damageBar, static_cast<float>(hp.percent));

    std::vector<engine::Node*> flashing;
    for (engine::Node* node : {damageBar, flash})
        if (node != nullptr) {
            // Both nodes are hidden before the old blink is stopped, because it may have been
            // interrupted while they were visible. Each hit thus starts from the same dark state.
            node->setVisible(false);
            flashing.push_back(node);
        }
    hudLayer->stopActionByTag(kHpFlashTag);
    auto show = [flashing](bool visible) {
        return engine::CallFunc::create([flashing, visible] {
            for (engine::Node* node : flashing) node->setVisible(visible);
        });
    };
    // Three flashes of 0.1 s with gaps of 0.1 s after a first wait of 0.05 s, 0.55 s in all. The
    // last step hides the nodes, so the resting look returns by itself.
    engine::Action* blink = engine::Sequence::create(
        {engine::DelayTime::create(0.05f), show(true), engine::DelayTime::create(0.1f), show(false),
         engine::DelayTime::create(0.1f), show(true), engine::DelayTime::create(0.1f), show(false),
         engine::DelayTime::create(0.1f), show(true), engine::DelayTime::create(0.1f), show(false)});
    blink->setTag(kHpFlashTag);
    hudLayer->runAction(blink);

    // Damage beyond the remaining HP can make the sum negative; the label then shows 0.
    if (NumberingUI* label = enemyHpLabel) label->setNumber(hp.current > 0 ? Util::cppIntToSymbol(hp.current) : "0");
}

std::string GameScene::bossTimerText(float seconds) {
    // Written as a negated test so that a value that is not a number is caught as well as zero and
    // negative ones; all of them give "0.0".
    if (!(seconds > 0)) seconds = 0;
    const auto whole = static_cast<long long>(std::floor(seconds));
    // Cuts off instead of rounding, so the text never shows more time than is left: 12.39 s gives
    // 12 whole seconds and a tenth of 3, "12.3". The remainder keeps the tenth to a single digit.
    const auto tenth = static_cast<int>(std::floor((seconds - static_cast<float>(whole)) * 10.0f)) % 10;
    return std::to_string(whole) + "." + std::to_string(tenth);
}

void GameScene::showBossTimer(float seconds) {
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(hudChild("ui_game_progressbar_time"));
    // Without the bar the number is not shown either, so the two appear together or not at all.
    if (bar == nullptr) return;
    bar->setVisible(true);
    const int bossTime = Define::getBossTime();
    // The share of the boss time that is left, with a guard against dividing by zero: if the boss
    // time were 30 s, 12 s left would give 40 %.
    bar->setPercent(bossTime > 0 ? seconds / static_cast<float>(bossTime) * 100.0f : 0.0f);
    bossTimerLabel->setVisible(true);
    bossTimerLabel->setNumber(bossTimerText(seconds));
}
