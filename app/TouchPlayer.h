#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Types.h"

namespace engine {
class Node;
class Scene;
namespace ui {
class Button;
class ScrollView;
class Widget;
}  // namespace ui
}  // namespace engine
class AchievementLayer;
class CommonDialog;
class FullScreenLayer;
class GameScene;
class MainMenuLayer;
class MenuLayer;
class NextMissionInfoLayer;
class PlayerNameLayer;
class PlayerSelectScene;
class SavedataLoadScene;
class TutorialPopup;

// The runner's scripted player. Before every frame it looks at the running scene and acts on it the
// way a person with a finger would: only through touches (engine::Input) on what is on screen, found
// by node name or class, at the screen position of the node. It never calls a game operation; what it
// reads of the game (prices, levels, enemy positions) is what the screens show.
//
// What it does, each only while its target shows, is not dimmed, lies under no transition or modal
// layer and has unfolded:
//   - the restore-or-start screen: the fresh start;
//   - the class selection: a class, then the sortie button;
//   - the rename form: types "Runner" into the field and taps OK;
//   - the next-mission screen: its start button;
//   - help pages: their close button; the beginner offer and the review request: no; other dialogs:
//     OK or yes, except no to the quit question and the language change;
//   - the battle: the front enemy at the given tap rate, the coins lying on the field, the supply
//     button, the ready skill buttons, the boss button a while after an escape, the achievements
//     (claims what is claimable, closes the screen), the ranking (opens and closes it), and every few
//     seconds one of the bottom menus: the cheapest affordable player level or skill, hero hire or
//     hero level, the artifact draw, the shop's cooldown reset while a skill cools down, and the
//     prestige once it pays.
//
// Deterministic: what it does depends only on the frame number and on what the screens show; touch
// ids count up from 1.
class TouchPlayer {
public:
    struct Counters {
        int taps = 0;  // taps on enemies
        int coins = 0;
        int skillUses = 0;
        int supplies = 0;
        int playerLevels = 0;
        int skillLevels = 0;  // learning a skill included
        int heroesHired = 0;
        int heroLevels = 0;
        int artifacts = 0;
        int shopBuys = 0;
        int achievementsClaimed = 0;
        int dialogsAnswered = 0;
        int tutorialsClosed = 0;
        int missionsStarted = 0;
        int prestiges = 0;
        int rankingOpened = 0;
        int bossChallenges = 0;
    };

    explicit TouchPlayer(double tapsPerSecond);

    // Looks at the running scene and acts for the frame about to run (frame = frames run so far).
    void act(std::int64_t frame);
    const Counters& getCounters() const { return counters; }
    // One line "taps N, coins N, ..." for the runner's summary.
    std::string describe() const;

private:
    // A question answered with yes is one the player asked for.
    enum class Expectation { NONE, COOLDOWN_RESET, PRESTIGE };
    enum class Stage { OPENING, WORKING, CLOSING };
    // A trip to one bottom menu: open it, buy, close it.
    struct Errand {
        bool active = false;
        int menu = 0;  // MainMenuLayer::Menu
        Stage stage = Stage::OPENING;
        std::int64_t since = 0;
        int actions = 0;
    };
    // A finger resting on a list after a drag; lifted once the list has stopped following it.
    struct Drag {
        bool live = false;
        int id = 0;
        engine::Vec2 at;
        std::int64_t liftAt = 0;
    };
    struct Screen;

    // What is on screen, in one walk over the running scene.
    static void look(engine::Node* node, Screen& screen);

    // Touches.
    int tap(const engine::Vec2& point);
    void tapWidget(engine::ui::Widget* widget);
    // Drags the list so that the widget comes towards the middle of its view; false when it cannot.
    bool scrollTowards(engine::ui::ScrollView* list, engine::ui::Widget* widget);
    bool uiReady() const { return frame >= uiFreeAt; }
    void rest(int frames) { uiFreeAt = frame + frames; }

    // Modal things, whatever the scene.
    void answerDialog(CommonDialog* dialog);
    void fillNameForm(PlayerNameLayer* form);
    void closeTutorial(TutorialPopup* popup);
    void leaveNextMission(NextMissionInfoLayer* screen);

    // The scenes.
    void startFresh(SavedataLoadScene* scene);
    void pickClass(PlayerSelectScene* scene);
    void playBattle(GameScene* game);

    // The battle's parts.
    void tapEnemies(MainMenuLayer* bar);
    bool tapCoin(MainMenuLayer* bar);
    bool useSupply(GameScene* game, MainMenuLayer* bar);
    bool useReadySkill(GameScene* game, MainMenuLayer* bar);
    bool challengeBoss(GameScene* game, MainMenuLayer* bar);
    bool openAchievements(GameScene* game, MainMenuLayer* bar);
    bool openRanking(GameScene* game, MainMenuLayer* bar);
    bool startErrand(GameScene* game, MainMenuLayer* bar);
    void runErrand(MainMenuLayer* bar);
    // One purchase in the open menu (or a drag towards it); false when nothing is left to buy.
    bool buyInMenu(MenuLayer* menu);
    void workFullScreen(FullScreenLayer* screen);
    void workAchievements(AchievementLayer* screen);

    double tapsPerSecond;
    Counters counters;
    std::int64_t frame = 0;
    int nextTouchId = 1;
    std::int64_t tapsAsked = 0;  // enemy taps due so far
    std::int64_t uiFreeAt = 0;   // the earliest frame of the next tap on the interface
    std::int64_t nextCoinTap = 0;
    std::int64_t nextSkillLook = 0;
    std::int64_t nextSupplyLook = 0;
    std::int64_t nextMenuVisit = 0;
    std::int64_t nextAchievementLook = 0;
    std::int64_t nextRankingLook = 0;
    std::int64_t bossButtonSince = -1;  // frame since which the boss button shows, -1 while hidden
    std::int64_t fullScreenSince = -1;  // frame since which a full-screen layer shows, -1 while none
    int visit = 0;                      // position in the round of menus
    Expectation expecting = Expectation::NONE;
    bool typed = false;       // the name is typed into the open rename form
    bool shopWanted = false;  // this shop visit is for the cooldown reset
    Errand errand;
    Drag drag;
};
