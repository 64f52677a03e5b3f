#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Define.h"
#include "game/core/EventSubscription.h"
#include "game/scenes/SceneBaseLayer.h"

namespace engine {
class Node;
class Scene;
class ProgressTimer;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine
class NumberingUI;
class World;
class Enemy;

// The battle screen. It holds the battle world for as long as it lives (its construction makes the
// world and, when none exists, the event bus; its destruction ends both, so every handler goes with
// it), draws the head-up display "lumaform/hud_layer.csb", wires the display's buttons to the world
// and to the other screens, turns the world's listeners and the bus's events into changes of the
// display, and hands the player's touches to the world.
//
// When it enters the stage it starts the world, puts the bottom menu bar on, queues the opening or
// the prestige tutorial (or else processes the time spent away) and enables battle touches 0.5 s
// later. Its frame runs the battle, refreshes the damage read-outs every third frame and the clock
// every tenth, and runs at most one deferred UI action of the world (tutorials, interstitials,
// offline gold) while no full-screen layer is open and nothing pauses.
//
// While it runs it polls the game server every 60 s for the current ranking event and for rewards of
// finished ones (the ranking button follows them) and sends the player's score every 60 s and on
// every move to the background. Answers that arrive after the scene is gone are dropped.
class GameScene : public SceneBaseLayer {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // A scene holding a new game scene layer named "main_layer"; null when the layer cannot be set
    // up (the caller keeps its own scene then).
    [[nodiscard]] static engine::Scene* createScene();
    [[nodiscard]] static GameScene* create();
    // The game scene of the running scene, or null.
    static GameScene* getRunning();

    GameScene();
    ~GameScene() override;

    [[nodiscard]] bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Quits the game: stores the playing time, commits the save store and asks the engine to end.
    void killTask();

    // ---- rankings ----
    void runFetchRankingInfo();
    void runFetchRankingIdForReward();
    void runSendRankingScore();
    void updateRankingButtonVisibility();
    int getRankingScore(Define::RANKING_TYPE type);
    void sendRankingScore(bool insert);

    // ---- what the screen shows (for the runner's player and tests) ----
    engine::Node* getHudLayer() const { return hudLayer; }
    engine::Sprite* getBackground() const { return background; }
    NumberingUI* getStageLabel() const { return stageLabel; }
    NumberingUI* getDpsLabel() const { return dpsLabel; }
    NumberingUI* getDmgLabel() const { return dmgLabel; }
    NumberingUI* getAtkLabel() const { return atkLabel; }
    NumberingUI* getClockLabel() const { return clockLabel; }
    NumberingUI* getBossTimerLabel() const { return bossTimerLabel; }
    NumberingUI* getGoldLabel() const { return goldLabel; }
    engine::Sprite* getWorldNameSprite() const { return worldName; }
    engine::ui::Button* getSkillButton(int index) const { return skillButtons.at(static_cast<std::size_t>(index)); }
    engine::ui::Button* getSupplyButton() const { return supplyButton; }
    engine::ui::Button* getVideoRewardButton() const { return videoRewardButton; }
    engine::ui::Button* getRankingButton() const { return rankingButton; }
    NumberingUI* getVideoRewardLabel() const { return videoRewardLabel; }
    int getBossLoopSeId() const { return bossLoopSeId; }

    // Gives a skill button of the layout what the skill drawing needs: the progress ring "meter"
    // on the button and the hidden countdown "timer" on its flash node.
    static void decorateSkillButton(engine::ui::Button* button, engine::Node* flash);

    // The frame's one deferred UI action: runs the front action of the world's queue, unless a
    // full-screen layer is open or a pause is active. At most one per call; an action queued
    // meanwhile waits for a later frame. Only the battle screen's frame (and tests standing in for
    // it) take from the queue.
    static void runDeferredUiAction(World& world);

    // The percent of the group's HP left (0 for a group whose full HP sums to 0) and the HP left.
    struct GroupHp {
        int percent = 0;
        BigInt current = 0;
    };
    static GroupHp groupHp(const std::vector<std::shared_ptr<Enemy>>& enemies);
    // The boss countdown's text: whole seconds, a point and the tenth, both truncated ("12.3").
    static std::string bossTimerText(float seconds);

private:
    // Set-up steps.
    bool setUpBossButtons();
    bool setUpSkillButtons();
    bool setUpSupplyAndSlideIns();
    bool setUpScreenButtons();
    void installWorldListeners();
    bool setUpLabels();
    void installEventHandlers();
    // Subscribes a handler of the scene for the scene's life.
    template <typename Event, typename Fn>
    void on(Fn handler);
    void installTouchListener();

    // World listeners.
    void onNewLevel(int level, int stage);
    void onNewWorld(const std::string& background, const std::string& music);
    void onBossStageStart();
    void onBossStageEnd(bool escaped);

    // Event reactions.
    void onWorldUpdate(const std::string& worldNameResource);
    void shake();
    void slideIn(engine::Node* panel, const BigInt& amount);
    void updateHeroLevelAchievement();
    void showEnemyHpAtSpawn(const std::vector<std::shared_ptr<Enemy>>& enemies);
    void showEnemyHpAfterHit();
    void showBossTimer(float seconds);
    void updateAchievementBadge();
    void blinkBossButton();

    // Frame duties.
    void refreshDamageLabels();

    void onRankingButton();
    void openSetting();
    void openAchievement();

    // A label of the three damage read-outs, made at the placeholder's position on first use.
    NumberingUI* damageLabel(NumberingUI*& label, const char* placeholder);
    // An amount a read-out shows and its text, made again only when the amount changes.
    struct ShownAmount {
        bool known = false;
        BigInt value;
        std::string text;
    };
    static const std::string& textOf(ShownAmount& shown, const BigInt& value);
    engine::Node* hudChild(const std::string& name) const;

    std::array<engine::ui::Button*, 7> skillButtons{};
    std::array<engine::Node*, 7> skillFlashes{};
    // The "meter" and "timer" of each skill button, found once: they live as long as the buttons.
    std::array<engine::ProgressTimer*, 7> skillMeters{};
    std::array<NumberingUI*, 7> skillTimers{};
    std::weak_ptr<World> world;
    NumberingUI* stageLabel = nullptr;
    engine::Node* hudLayer = nullptr;
    engine::Node* radar = nullptr;
    NumberingUI* dpsLabel = nullptr;
    NumberingUI* dmgLabel = nullptr;
    NumberingUI* atkLabel = nullptr;
    ShownAmount shownDps;
    ShownAmount shownDmg;
    ShownAmount shownAtk;
    NumberingUI* clockLabel = nullptr;
    NumberingUI* bossTimerLabel = nullptr;
    engine::ui::Button* videoRewardButton = nullptr;
    engine::ui::Button* rankingButton = nullptr;
    NumberingUI* videoRewardLabel = nullptr;
    int bossLoopSeId = -1;

    engine::Sprite* background = nullptr;
    engine::Sprite* worldName = nullptr;
    NumberingUI* goldLabel = nullptr;
    // The enemy group's HP bars and the flash behind them, found once; the HP figure, made with the
    // first group.
    engine::Node* enemyHpBar = nullptr;
    engine::Node* enemyHpDamageBar = nullptr;
    engine::Node* enemyHpFlash = nullptr;
    NumberingUI* enemyHpLabel = nullptr;
    engine::ui::Button* supplyButton = nullptr;
    engine::Sprite* supplyGlow = nullptr;
    engine::Node* slideinDiamond = nullptr;
    engine::Node* slideinRelic = nullptr;
    engine::ui::Button* achievementButton = nullptr;
    engine::Node* bossBattleButton = nullptr;
    engine::Node* bossEscapeButton = nullptr;
    engine::Node* bossButtonFlash = nullptr;

    // Answers of the game server hold this weakly: once the scene is gone they find it expired.
    std::shared_ptr<GameScene*> self;
    // The scene's handlers on its bus (they also end with the bus when the scene ends it).
    std::vector<EventSubscription> subscriptions;
    // The game scene whose world and event bus exist now (the newest one made).
    static GameScene* owner;

public:
    // Forgets the scene that owns the world and the bus (tests, between cases, once that scene is
    // left behind).
    static void resetStatics() { owner = nullptr; }
};
