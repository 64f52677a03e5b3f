/*
 * Brings a headless game run to a named screen and saves its picture. A static table holds one row
 * per screen: the run mode, a test for having arrived, a step that brings the screen up, a number
 * of frames to settle and, for some rows, a last check. takeScreenshot walks one row in that
 * order, stopping the scripted player between arrival and the bring-up step. The option parser and
 * the --list output read the same table, so adding a row makes a screen listed, accepted and
 * reachable at once. The helpers find their nodes through the running scene, so they work only
 * while a runner is active.
 */
#include "app/Screenshot.h"

#include <functional>
#include <ostream>
#include <typeinfo>

#include "app/GameRunner.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/loop/View.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "game/battle/Supply.h"
#include "game/battle/SupplyManager.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/menus/MainMenuLayer.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/screens/AchievementLayer.h"
#include "game/screens/BackgroundGoldPopup.h"
#include "game/screens/DatabaseLayer.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/screens/RankingLayer.h"
#include "game/screens/SettingLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/TutorialPopup.h"

namespace {

constexpr int kFramesPerSecond = GameRunner::kFramesPerSecond;
// How long the scripted player may take to bring the game to a screen.
constexpr std::int64_t kMaxFramesToReach = 5 * GameRunner::kFramesPerMinute;
// The battle runs this long with the scripted player (the opening help closed, a few taps and buys)
// before a screen of the battle is shown.
constexpr std::int64_t kBattleWarmUpFrames = 10 * kFramesPerSecond;
constexpr int kTouchId = 9000;

// The language value is used directly as the index, so it has to lie inside the table.
const char* text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

// Searches depth first and tests a node before its children, so with several matches the earliest
// in tree order wins. The start node itself can match, and dynamic_cast also accepts classes
// derived from T. A null start gives null, which lets callers pass on a scene that may not exist.
template <typename T>
T* findNode(engine::Node* node) {
    if (node == nullptr) return nullptr;
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (engine::Node* child : node->getChildren())
        if (T* found = findNode<T>(child)) return found;
    return nullptr;
}

engine::Node* runningScene() { return engine::Director::getInstance()->getRunningScene(); }

// Null when no game scene runs or when the bar is not in its tree, so callers test the result
// before using it.
MainMenuLayer* bottomBar() { return findNode<MainMenuLayer>(GameScene::getRunning()); }

// A finger on the middle of the node, as a person would tap it.
bool tapNode(engine::Node* node) {
    // Refusing a missing or hidden node makes the row's show step fail, and the run then ends with
    // a message instead of a picture of the wrong screen.
    if (node == nullptr || !node->isVisible()) return false;
    const engine::Size size = node->getContentSize();
    // The middle is worked out in the node's own space and then converted: a node of 80 x 40 is
    // tapped at its own (40, 20), wherever it stands on the screen.
    engine::Input::tap(kTouchId, node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    return true;
}

// True means only that a tap was sent. Whether the screen really opened is found out after the
// settle frames, by the row's shown check. An unknown name ends in tapNode refusing the null node.
bool tapHudButton(const char* name) {
    GameScene* game = GameScene::getRunning();
    return game != nullptr && game->getHudLayer() != nullptr && tapNode(game->getHudLayer()->getChildByName(name));
}

// Opens the menu by calling the bar rather than by a tap. It answers true once the call is made,
// and menuOpen confirms the result later.
bool openMenu(MainMenuLayer::Menu menu) {
    MainMenuLayer* bar = bottomBar();
    if (bar == nullptr) return false;
    bar->open(menu, true);
    return true;
}

// One row of the table. The rows are filled by position, so a member that is added or moved
// changes the meaning of each row's values; a new one belongs at the end with a default, as shown
// has.
struct Screen {
    const char* name;
    const char* description;
    RunMode mode;
    // Reached, with the scripted player acting until then.
    std::function<bool(const GameRunner&)> reached;
    // What brings the screen up once the game is there (with the player resting); false when it
    // cannot.
    std::function<bool()> show;
    // Frames stepped between show and the picture, so that input is handled and opening animations
    // can finish. A run that ends earlier cuts them short.
    int settleFrames;
    // What must be on screen once it has settled (nothing more to check when empty).
    std::function<bool()> shown = {};
};

bool sceneIs(const GameRunner& runner, const char* name) { return runner.sceneName() == name; }

// The warm-up counts from the first frame of the game scene and not from the start of the run, so
// a long boot does not eat into it. The frame number is empty until the battle has been seen,
// hence the test before it is dereferenced.
bool inBattle(const GameRunner& runner) {
    const auto first = runner.getFirstGameSceneFrame();
    return GameScene::getRunning() != nullptr && first && runner.getFrame() >= *first + kBattleWarmUpFrames;
}

// The show step of rows whose arrival test already means that the screen is up. It has to answer
// true, because false ends the run as a failure.
bool nothing() { return true; }

// Tells that the bar is open but not which menu it shows. That is enough here because
// takeScreenshot stops the player and closes the bar before the row opens its own menu.
bool menuOpen() {
    MainMenuLayer* bar = bottomBar();
    return bar != nullptr && bar->isOpen();
}

// Takes no arguments so that an instance can stand in the table as a plain function. The scene is
// looked up at the time of the call, so it also works after a row has replaced the scene.
template <typename T>
bool shows() {
    return findNode<T>(runningScene()) != nullptr;
}

// Built on the first call and kept until the program ends, which is why findScreen can hand out
// pointers into it. The callbacks touch the game only when takeScreenshot calls them, so listing
// the screens needs no running game.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"restore-or-start", "the first launch's choice: restore a backup or start fresh", RunMode::Play,
         [](const GameRunner& r) { return sceneIs(r, "SavedataLoadScene"); }, nothing, 30},
        {"splash", "the loading screen while the assets download", RunMode::Play,
         [](const GameRunner& r) { return sceneIs(r, "SplashScene"); }, nothing, 2},
        // After a prestige the splash goes to the class selection: the same scene on the saved game.
        {"class-selection", "the choice of the player's class (after a prestige)", RunMode::Battle,
         [](const GameRunner&) { return GameScene::getRunning() != nullptr; },
         [] {
             // The scene is created before the running one is replaced, so a failed creation
             // leaves the game scene in place and is reported as a failed show step.
             engine::Scene* scene = PlayerSelectScene::createScene();
             if (scene == nullptr) return false;
             engine::Director::getInstance()->replaceScene(scene);
             return true;
         },
         45, shows<PlayerSelectScene>},
        {"first-boot", "the first boot's opening", RunMode::Play,
         [](const GameRunner& r) { return sceneIs(r, "FirstBootScene"); }, nothing, 15},
        {"next-mission", "the next-mission screen of the first boot", RunMode::Play,
         [](const GameRunner&) { return findNode<NextMissionInfoLayer>(runningScene()) != nullptr; }, nothing, 45,
         shows<NextMissionInfoLayer>},
        {"game", "the battle screen with its head-up display and the bottom bar", RunMode::Battle, inBattle, nothing,
         60},
        {"menu-player", "the bottom bar's player menu", RunMode::Battle, inBattle,
         [] { return openMenu(MainMenuLayer::PLAYER); }, 30, menuOpen},
        {"menu-heroes", "the bottom bar's hero menu", RunMode::Battle, inBattle,
         [] { return openMenu(MainMenuLayer::HERO); }, 30, menuOpen},
        {"menu-artifacts", "the bottom bar's artifact menu", RunMode::Battle, inBattle,
         [] { return openMenu(MainMenuLayer::ARTIFACT); }, 30, menuOpen},
        {"menu-shop", "the bottom bar's shop", RunMode::Battle, inBattle, [] { return openMenu(MainMenuLayer::SHOP); },
         30, menuOpen},
        {"database", "the encyclopedia", RunMode::Battle, inBattle,
         [] {
             MainMenuLayer* bar = bottomBar();
             return bar != nullptr && tapNode(bar->getMainMenuButton(MainMenuLayer::DATABASE));
         },
         60, shows<DatabaseLayer>},
        {"settings", "the settings screen", RunMode::Battle, inBattle,
         [] { return tapHudButton("ui_game_btn_setting"); }, 60, shows<SettingLayer>},
        {"achievements", "the achievements screen", RunMode::Battle, inBattle,
         [] { return tapHudButton("ui_game_btn_achievement"); }, 60, shows<AchievementLayer>},
        {"ranking", "the ranking event screen", RunMode::Battle, inBattle, [] { return tapHudButton("ranking_btn"); },
         90, shows<RankingLayer>},
        {"help", "a help page (the boss stage's)", RunMode::Battle, inBattle,
         [] { return TutorialPopup::create(TUTORIAL_BOSS) != nullptr; }, 30, shows<TutorialPopup>},
        {"offline-gold", "the gold earned while away", RunMode::Battle, inBattle,
         [] { return BackgroundGoldPopup::create(GameScene::BigInt(123456)) != nullptr; }, 30,
         shows<BackgroundGoldPopup>},
        {"dialog-notice", "a one-button dialog (too few diamonds)", RunMode::Battle, inBattle,
         [] { return CommonDialog::create(text(Define::DIAMOND_SHORTAGE_DIALOG)) != nullptr; }, 30,
         shows<CommonDialog>},
        {"dialog-quit", "the two-button quit question of the back key", RunMode::Battle, inBattle,
         [] {
             // Press and release go together, so the key is not left held during the settle
             // frames. The true answer says only that the key was sent; the dialog itself is
             // checked afterwards.
             engine::Input::keyPressed(engine::KeyCode::Back);
             engine::Input::keyReleased(engine::KeyCode::Back);
             return true;
         },
         30, shows<CommonDialog>},
        {"dialog-video", "the video-reward question", RunMode::Battle, inBattle,
         [] { return CustomDialog::createMedalUp(text(Define::SELECT_WATCH_MOVIE)) != nullptr; }, 30,
         shows<CommonDialog>},
        {"dialog-supply", "a supply drop's reward", RunMode::Battle, inBattle,
         [] {
             // The amount reaches the dialog only inside this message, so the kind used here and
             // the kind given to createSupply must agree.
             const std::string message = SupplyManager::getSupplyMessage(Supply::KIND_GOLD, GameScene::BigInt(5000));
             return CustomDialog::createSupply(Supply::KIND_GOLD, message) != nullptr;
         },
         30, shows<CommonDialog>},
        {"dialog-prestige", "the prestige question with its relics", RunMode::Battle, inBattle,
         [] { return CustomDialog::createPrestige(GameScene::BigInt(120)) != nullptr; }, 30, shows<CommonDialog>},
        {"dialog-beginner", "the beginner offer", RunMode::Battle, inBattle,
         [] { return CustomDialog::createBeginner() != nullptr; }, 30, shows<CommonDialog>},
        {"dialog-rating", "the review request", RunMode::Battle, inBattle,
         [] { return CustomDialog::createRating() != nullptr; }, 30, shows<CommonDialog>},
    };
    return all;
}

// Compares the whole name, case included. Null means there is no such screen.
const Screen* findScreen(const std::string& name) {
    for (const Screen& screen : screens())
        if (name == screen.name) return &screen;
    return nullptr;
}

}  // namespace

// Hands out copies of the two texts only, which keeps the callbacks and the Screen type private to
// this source.
std::vector<ScreenshotScreen> screenshotScreens() {
    std::vector<ScreenshotScreen> list;
    for (const Screen& screen : screens()) list.push_back({screen.name, screen.description});
    return list;
}

// The default seed named here is the initial value of ScreenshotOptions::seed; the two have to be
// changed together.
std::string screenshotUsage() {
    return "usage: kvlma screenshot SCREEN --out FILE [--seed N] [--verbose]\n"
           "       kvlma screenshot --list\n"
           "Plays the game headless with the scripted player up to SCREEN (the boot screens from a first\n"
           "launch, the others from a save that starts at the battle), lets it come to rest and writes\n"
           "the 540 x 960 frame as a PNG. The same build and seed give the same picture.\n"
           "  --list      name every screen\n"
           "  --out FILE  the PNG to write\n"
           "  --seed N    the run's seed (default 1)\n"
           "  --verbose   the game's log on standard error\n";
}

// Stops at the first argument it cannot take and returns with the error set. For example,
// {"splash", "--out", "a.png", "--seed", "7"} gives screen "splash", out "a.png" and seed 7. A
// repeated --out or --seed overrides the earlier one, while a second screen name is an error.
ScreenshotOptionsResult parseScreenshotOptions(const std::vector<std::string>& args) {
    ScreenshotOptionsResult result;
    ScreenshotOptions& options = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help and list only set a flag and parsing goes on, so a bad argument after --help is
        // still reported.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--out" || arg == "--seed") {
            if (i + 1 >= args.size()) {
                result.error = arg + " needs a value";
                return result;
            }
            // Moving the index on keeps the value from being read as an argument of its own in the
            // next round. It is taken whatever it looks like, even with a leading dash.
            const std::string& value = args[++i];
            if (arg == "--out") {
                options.out = value;
                continue;
            }
            // The seed goes through the run command's own parser, so both commands accept the same
            // numbers and give the same error text. The mode is there only to make the call;
            // nothing but the seed is taken from the result.
            const RunOptionsResult seed = parseRunOptions(RunMode::Battle, {"--seed", value});
            if (!seed.ok()) {
                result.error = seed.error;
                return result;
            }
            options.seed = *seed.options.seed;
        } else if (arg.starts_with("-")) {
            result.error = "unknown argument '" + arg + "'";
            return result;
        } else if (options.screen.empty()) {
            options.screen = arg;
        } else {
            result.error = "one screen at a time (got '" + options.screen + "' and '" + arg + "')";
            return result;
        }
    }
    // Neither help nor the list needs a screen or a file, so the checks below are skipped for
    // them.
    if (options.help || options.list) return result;
    // Only the first problem is reported, in the order missing screen, unknown screen, missing
    // file.
    if (options.screen.empty()) {
        result.error = "name the screen (kvlma screenshot --list names them)";
    } else if (findScreen(options.screen) == nullptr) {
        result.error = "no screen '" + options.screen + "' (kvlma screenshot --list names them)";
    } else if (options.out.empty()) {
        result.error = "--out FILE names the PNG to write";
    }
    return result;
}

// Answers 2 for an unknown screen name, 1 when the run or the writing fails and 0 once the PNG is
// written. The help and list flags are not looked at here, so the caller has to deal with them
// first.
int takeScreenshot(const ScreenshotOptions& options, std::ostream& err) {
    const Screen* screen = findScreen(options.screen);
    if (screen == nullptr) {
        err << "kvlma screenshot: no screen '" << options.screen << "'\n";
        return 2;
    }
    RunOptions run;
    run.mode = screen->mode;
    run.seed = options.seed;
    run.verbose = options.verbose;
    GameRunner runner(run);
    std::string error;
    if (!runner.start(error)) {
        err << "kvlma screenshot: " << error << '\n';
        return 1;
    }
    // The test comes before the step, so a screen that is already up after the start is taken
    // without stepping a frame.
    while (!screen->reached(runner)) {
        // Without the frame limit a screen that is never reached would keep the loop going for as
        // long as the run lasts.
        if (runner.getFrame() >= kMaxFramesToReach || runner.isEnded()) {
            err << "kvlma screenshot: the game did not come to " << screen->name << " (on " << runner.sceneName()
                << " after " << runner.getFrame() << " frames)\n";
            return 1;
        }
        runner.stepFrame();
    }
    // The player rests: what shows is the screen alone. A bottom menu the player had open closes.
    runner.setPlayerActing(false);
    // This has to happen before show: the menu rows open this same bar, and closing it later would
    // undo their work.
    if (screen->mode == RunMode::Battle)
        if (MainMenuLayer* bar = bottomBar()) bar->closeAll(true);
    if (!screen->show()) {
        err << "kvlma screenshot: " << screen->name << " cannot be brought up on " << runner.sceneName() << '\n';
        return 1;
    }
    for (int i = 0; i < screen->settleFrames && !runner.isEnded(); ++i) runner.stepFrame();
    // An empty function counts as false, so rows without a check pass straight on. The check waits
    // until after the settle frames because show may only have sent a tap or a key.
    if (screen->shown && !screen->shown()) {
        err << "kvlma screenshot: " << screen->name << " did not come up (on " << runner.sceneName() << ")\n";
        return 1;
    }
    engine::View* view = engine::Director::getInstance()->getView();
    if (view == nullptr) {
        err << "kvlma screenshot: the game has no view\n";
        return 1;
    }
    // Draws the settled state explicitly, so that the frame saved next is this one and not an
    // earlier one.
    view->drawFrame();
    if (!view->getLastFrame().savePng(options.out, &error)) {
        err << "kvlma screenshot: cannot write " << options.out << ": " << error << '\n';
        return 1;
    }
    // The success line goes to the same stream as the failures; nothing is written to standard
    // output here.
    err << "kvlma screenshot: " << screen->name << " (" << runner.sceneName() << ", frame " << runner.getFrame()
        << ") written to " << options.out << '\n';
    return 0;
}
