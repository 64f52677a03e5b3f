/*
 * Runs the whole application from its launch, where the player must find the way through the real
 * screens. start() prepares the folder, the log, the clock, the generators and the server
 * addresses, then launches a GameApplication; run() steps the Director until the frames are used
 * up or the game asks to end. For an address that is not given, a loopback GameServer runs inside
 * this process and follows the manual clock if there is one. Input comes from a window or, without
 * one, from a TouchPlayer acting before each frame. The world and the save may not exist yet in
 * the early screens, so the reports test for them.
 */
#include "app/GameRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "app/SaveStateReport.h"
#include "app/TouchPlayer.h"
#include "config/Settings.h"
#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/loop/Director.h"
#include "engine/loop/View.h"
#include "engine/scene/Scene.h"
#include "engine/window/WindowView.h"
#include "game/battle/Enemy.h"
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
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "game/online/Http.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/GameApplication.h"
#include "game/scenes/GameScene.h"
#include "tools/gameserver/GameServer.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;
namespace fs = std::filesystem;

// How long a frame waits at most for the transfers in flight (a download of the archives included).
constexpr std::chrono::seconds kTransferWait{30};
constexpr std::int64_t kRankingOpenSeconds = 15 * 60;
constexpr std::int64_t kRankingAggregateSeconds = 5 * 60;

std::string symbol(const BigInt& value) { return Util::cppIntToSymbol(value); }

// The started second is dropped: 100 frames are 3 whole seconds, so "0:03".
std::string gameTime(std::int64_t frames) {
    const std::int64_t seconds = frames / GameRunner::kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// A setting's value: the flag's, else the environment's, else empty.
std::string chosen(const std::string& flag, const char* variable) {
    // A variable that is set but empty gives the same result as one that is not set, and the
    // caller falls back to its default.
    if (!flag.empty()) return flag;
    const char* value = std::getenv(variable);
    return value != nullptr ? std::string(value) : std::string();
}

// The token is the player's secret: it never reaches the dump.
std::string masked(std::string text, const std::string& secret) {
    // An empty string is found at every position, so without this test the loop below would insert
    // the mark forever.
    if (secret.empty()) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "<token>");
    return text;
}

// Every row of a table, "key = value", ordered by key.
void dumpRows(std::ostream& out, SQLite& db, const std::string& table, bool integer, const std::string& secret) {
    // Integer values are written as they are; only text goes through masked(), as the token is a
    // text value.
    auto statement = db.prepare("SELECT key, value FROM " + table + " ORDER BY key");
    while (statement->exec()) {
        out << "  " << statement->column_string("key") << " = ";
        if (integer)
            out << statement->column_int64("value");
        else
            out << masked(statement->column_string("value"), secret);
        out << '\n';
    }
}

}  // namespace

GameRunner::GameRunner(RunOptions options_) : options(std::move(options_)) {}

// Takes things down in order of use: the player and the window first, then the scenes, the
// application that made them, and the server they talked to. The clock, the random source and the
// log outlast all of these, since teardown may still read the time or write a line. Members that
// start() did not reach are null and are skipped.
GameRunner::~GameRunner() {
    player.reset();
    if (window) {
        // The window closes with the run.
        engine::Director* director = engine::Director::getInstance();
        // The Director lets go of the view only if it is still this window; another view set in
        // the meantime stays.
        if (director->getView() == window) director->setView(nullptr);
        // Gives back the reference taken with retain() in start().
        window->release();
        window = nullptr;
    }
    if (started) {
        // The scenes go as the application ends (the battle screen's world and event bus with it),
        // also when the game ended itself and no frame runs any more.
        // Bounded: a transfer still running then only answers into a queue nobody drains.
        static_cast<void>(mlt::Http::waitForIdle(std::chrono::seconds(5)));
        engine::Director::getInstance()->purgeScenes();
    }
    application.reset();
    // There is no server if both addresses were given or start() failed before making it.
    if (server) server->stop();
    if (started) {
        engine::setClock(nullptr);
        engine::setRandomSource({});
    }
    // The sink keeps kvlma.log open, so it is dropped before the folder is removed.
    engine::setLogSink({});
    if (temporaryFolder) {
        // With an error code remove_all does not throw on a file it cannot delete, which matters
        // in a destructor.
        std::error_code ignored;
        fs::remove_all(saveDir, ignored);
    }
}

// Closing the window also ends the run this way; run() asks the window afterwards to tell the two
// cases apart.
bool GameRunner::isEnded() const { return engine::Director::getInstance()->isEndRequested(); }

void GameRunner::setUpLog() {
    if (options.verbose) return;  // standard error, the engine's default
    // The sink must be copyable, so the stream and the mutex are shared between its copies. Opened
    // for appending, the log of a continued folder grows from run to run.
    auto file = std::make_shared<std::ofstream>(saveDir / "kvlma.log", std::ios::app);
    auto lock = std::make_shared<std::mutex>();
    engine::setLogSink([file, lock](const std::string& line) {
        // One line at a time, whichever thread it comes from, and each is flushed so that a crash
        // does not lose it.
        std::lock_guard guard(*lock);
        *file << line << '\n';
        file->flush();
    });
}

// Sets saveDir to an absolute path of an existing folder. temporaryFolder becomes true only for a
// folder made here, and the destructor deletes the folder on that flag alone.
bool GameRunner::prepareFolder(std::string& error) {
    std::error_code failure;
    if (options.saveDir.empty()) {
        // mkdtemp fills in the X characters in the string itself, so the buffer must be writable
        // and then holds the final path.
        std::string pattern = (fs::temp_directory_path() / "kvlma-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temp folder under " + fs::temp_directory_path().string();
            return false;
        }
        saveDir = pattern;
        temporaryFolder = true;
    } else {
        saveDir = options.saveDir;
        // The outcome is judged by the folder test below, which also refuses a path taken by an
        // ordinary file.
        fs::create_directories(saveDir, failure);
        if (!fs::is_directory(saveDir)) {
            error = "cannot use " + saveDir.string() + " as the game's folder";
            return false;
        }
    }
    saveDir = fs::absolute(saveDir);
    return true;
}

// The two addresses are chosen separately, each from its flag and then its environment variable.
// One loopback server fills whichever is empty: with only a game server given, the game talks to
// that one and downloads its assets from the loopback.
bool GameRunner::startServers(std::string& error) {
    const std::string gameUrl = chosen(options.gameServer, "KVLMA_GAME_SERVER");
    const std::string assetUrl = chosen(options.assetServer, "KVLMA_ASSET_SERVER");
    if (gameUrl.empty() || assetUrl.empty()) {
        const fs::path archives =
            options.archiveDir.empty() ? fs::path(builtArchiveDir()) : fs::path(options.archiveDir);
        // The archives matter only if the loopback is to serve them, so a given asset server makes
        // catalog.json unnecessary.
        if (assetUrl.empty() && !fs::is_regular_file(archives / "catalog.json")) {
            error = "no catalog.json in " + archives.string() + " (build the project first, or give --archives DIR)";
            return false;
        }
        gameserver::ServerOptions serverOptions;
        // The server's data lives below the game folder: it goes with a temp folder and is found
        // again when a given folder is continued.
        serverOptions.dataDir = saveDir / "server";
        serverOptions.assetDir = archives;
        server = std::make_unique<gameserver::GameServer>(serverOptions);
        try {
            server->start();
        } catch (const std::exception& failed) {
            error = std::string("cannot start the loopback server: ") + failed.what();
            return false;
        }
        // The server keeps the game's time, so that its ranking phases follow the game's clock.
        if (clock) server->setClock(static_cast<std::int64_t>(engine::nowSeconds()));
        // Comes after the clock is set, because the event's times are counted from the server's
        // present time.
        offerRankingEvent();
    }
    // An address is empty only if the block above ran, so the server exists wherever it is used
    // here.
    kvlma::settings::overrideGameServerUrl(gameUrl.empty() ? server->baseUrl() : gameUrl);
    kvlma::settings::overrideAssetServerUrl(assetUrl.empty() ? server->assetBaseUrl() : assetUrl);
    return true;
}

void GameRunner::offerRankingEvent() {
    // A tap-count event on a fresh server: open for the first quarter hour of the game, its results
    // out five minutes after it ends, a participation reward of diamonds.
    gameserver::GameStore& store = server->store();
    // A continued folder may bring a store with a current event; adding another one each time
    // would pile them up.
    if (store.currentRankingEvent()) return;
    const std::int64_t now = server->now();
    gameserver::RankingEvent event;
    event.type = 0;
    event.startAt = now;
    // With a start at second T the event closes at T + 900 and its results are due at T + 1200.
    event.endAt = now + kRankingOpenSeconds;
    event.aggregateAt = event.endAt + kRankingAggregateSeconds;
    event.rewards = {{0, 1, 50}};
    store.addRankingEvent(event);
}

// Each step relies on those before it: the log needs the folder, the server takes its time from
// the clock, the save needs the writable path, and the launch needs the addresses and the view. On
// false the object may be half prepared, and destroying it cleans up.
bool GameRunner::start(std::string& error) {
    if (!prepareFolder(error)) return false;
    setUpLog();
    // Time and chance.
    seed = options.seed ? *options.seed : std::random_device()();
    // In real time the clock pointer stays null, which elsewhere means that the server is left to
    // keep its own time.
    if (!options.realtime) {
        clock = std::make_shared<engine::ManualClock>();
        clock->setAdvanceWithFrames(true);
        engine::setClock(clock);
    }
    auto generator = std::make_shared<std::mt19937>(seed);
    // The source holds the generator alive by sharing it. Util is seeded on its own below, with
    // the same number, so both sequences can be repeated.
    engine::setRandomSource([generator] { return static_cast<std::uint32_t>((*generator)()); });
    Util::seedRandom(seed);
    // Set before the servers are started, so a failure from here on still has the clock and the
    // random source removed.
    started = true;
    if (!startServers(error)) return false;

    // The game's writable folder, and the packaged files of this build (the launch adds its own
    // search paths in front of them).
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Has to precede the test for an existing save below, which concerns the save of this run's
    // folder.
    files->setWritablePath(saveDir.string() + "/");
    files->addSearchPath(builtEmbeddedAssetDir());
    reportSaveStateOn(std::cerr);

    // Only a new folder in battle mode is prepared this way. The other modes leave the first boot
    // to the launch, and an existing save is continued as it stands.
    if (options.mode == RunMode::Battle && !GameApplication::isSaveDbExisting()) {
        // A save past its first boot: the launch goes from the splash into the battle.
        try {
            initAfterSaveData();
        } catch (const std::exception& failed) {
            error = std::string("cannot prepare the save in ") + saveDir.string() + ": " + failed.what();
            return false;
        }
        // A slower answer lands in a later frame, as it would on the phone.
        static_cast<void>(mlt::Http::waitForIdle(kTransferWait));
        // Steps the Director directly, with no time passing, so this frame is not counted in the
        // runner's frame number.
        engine::Director::getInstance()->stepFrame(0.0f);  // the new user's token lands
        // Set after the token frame above and before the launch, which reads it to choose its
        // first screen.
        SaveDataManager::getInstance()->setIsFirstBoot();
    }

    if (options.window) {
        // The launch keeps a view that is already there: the window becomes the game's view.
        std::string why;
        window = engine::window::WindowView::create("kvlma", &why);
        if (window == nullptr) {
            error = "cannot open a window (" + why + ")";
            return false;
        }
        // The runner keeps a reference of its own, so the pointer stays valid even if the Director
        // changes its view.
        window->retain();
        engine::Director::getInstance()->setView(window);
    }
    // Done before the launch, so that a bad path is reported at once and not at the first picture.
    if (!options.screenshotDir.empty()) {
        std::error_code failed;
        std::filesystem::create_directories(options.screenshotDir, failed);
        if (failed) {
            error = "cannot make the screenshot folder " + options.screenshotDir + ": " + failed.message();
            return false;
        }
    }

    // The preparation above is left out of the time to the battle screen, which is measured from
    // this moment.
    launchedAt = std::chrono::steady_clock::now();
    application = std::make_unique<GameApplication>();
    try {
        // The launch can fail by answering false or by throwing; both end as a message and a false
        // return.
        if (!application->launch()) {
            error = "the application did not launch";
            return false;
        }
    } catch (const std::exception& failed) {
        error = std::string("the application failed to launch: ") + failed.what();
        return false;
    }
    // In a window the input is the user's, so there is a player or a window but not both.
    // stepFrame() tests each pointer for itself.
    if (!options.window) player = std::make_unique<TouchPlayer>(options.tapsPerSecond);
    nextRealtimeFrame = std::chrono::steady_clock::now();
    return true;
}

// Waits for transfers first, then collects input, paces, sets the server's clock and lets the
// Director run the frame. The waiting costs wall time only: under the manual clock an answer
// arrives after the same number of frames however slow the transfer was, provided it ends within
// the wait.
void GameRunner::stepFrame() {
    // Bounded, as above: a transfer still running answers in a later frame.
    if (mlt::Http::inFlight() > 0) static_cast<void>(mlt::Http::waitForIdle(kTransferWait));
    // Events and the player's touches come before the engine frame, so that this frame already
    // reacts to them.
    if (window) window->pollEvents();
    if (player && playerActing) player->act(frame);
    // A window runs at the game's own frame interval, as the device would.
    const float dt = window ? engine::Director::getInstance()->getAnimationInterval() : kFrame;
    // Moves the deadline by the same dt the engine is given, so wall time and game time stay in
    // step at either frame length. Counting from the old deadline lets later frames make up for a
    // late one.
    if (options.realtime) {
        nextRealtimeFrame +=
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(dt));
        std::this_thread::sleep_until(nextRealtimeFrame);
    }
    // The server is brought to the time reached so far before the frame runs, so requests sent in
    // it meet a server with the game's time.
    if (server && clock) server->setClock(static_cast<std::int64_t>(engine::nowSeconds()));
    engine::Director::getInstance()->stepFrame(dt);
    ++frame;
    // Recorded once, at the first frame that ends with a running GameScene. The counter has
    // already moved on, so the value is the number of frames played, this one included.
    if (!firstGameSceneFrame && GameScene::getRunning() != nullptr) {
        firstGameSceneFrame = frame;
        secondsToGameScene = std::chrono::duration<double>(std::chrono::steady_clock::now() - launchedAt).count();
    }
}

// Draws anew before saving, because getLastFrame() holds the result of the latest drawFrame() and
// stepping alone need not have produced one.
bool GameRunner::saveNumberedScreenshot(std::string& error) {
    engine::View* view = engine::Director::getInstance()->getView();
    if (view == nullptr) {
        error = "no view to draw";
        return false;
    }
    char name[32];
    // Padded to five digits so that the files sort in the order they were taken: number 7 becomes
    // 00007.png. The number is used up even if the writing fails.
    std::snprintf(name, sizeof name, "%05d.png", ++screenshotsTaken);
    const fs::path path = fs::path(options.screenshotDir) / name;
    view->drawFrame();
    std::string why;
    if (!view->getLastFrame().savePng(path.string(), &why)) {
        error = "cannot write " + path.string() + ": " + why;
        return false;
    }
    return true;
}

// Names the screen by the class of the scene's second child; a scene with fewer than two children
// is called empty.
std::string GameRunner::sceneName() const {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return "no scene";
    const auto& children = scene->getChildren();
    engine::Node* layer = children.size() > 1 ? children[1] : nullptr;
    if (layer == nullptr) return "empty scene";
    // Dereferencing the pointer makes typeid give the class of the actual object and not
    // engine::Node.
    std::string name = typeid(*layer).name();
    // The mangled name of a class of the global namespace is its length followed by the name.
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    // "9GameScene" becomes "GameScene". A class inside a namespace starts with a letter instead,
    // as in "N6engine5LayerE", and is returned unchanged.
    return digits > 0 ? name.substr(digits) : name;
}

// Before the battle exists the line holds just the time, the screen and the speed; the battle
// figures join in once there is a world.
std::string GameRunner::progressLine(double framesPerWallSecond) const {
    std::ostringstream line;
    line << "[" << gameTime(frame) << "] " << sceneName();
    std::shared_ptr<World> world = World::getInstance().lock();
    if (world && SaveDataManager::getInstance() != nullptr) {
        SaveDataManager* save = SaveDataManager::getInstance();
        const std::shared_ptr<GoldManager>& gold = world->getGoldManager();
        line << " | level " << save->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL) << " stage "
             << save->get(SaveKeys::STAGE, SaveKeys::DEFAULT_STAGE) << " | gold "
             << symbol(gold ? gold->getShownGold() : BigInt(0)) << " | diamonds "
             << symbol(gold ? gold->getDiamond() : BigInt(0)) << " | relics "
             << symbol(gold ? gold->getRelics() : BigInt(0)) << " | DPS "
             << symbol(world->getPlayerRealDps() + world->getNpcTotalRealDps()) << " | tap damage "
             << symbol(world->getPlayerDmg()) << " | hero DPS " << symbol(world->getNpcTotalDps());
    }
    char fps[32];
    std::snprintf(fps, sizeof fps, "%.0f", framesPerWallSecond);
    line << " | " << fps << " frames/s";
    return line.str();
}

// Writes to the game before it reads: the playing time is brought up to date and the store
// committed, since the connections opened further down see only committed rows.
std::string GameRunner::stateDump() {
    std::ostringstream out;
    std::shared_ptr<World> world = World::getInstance().lock();
    SaveDataManager* save = SaveDataManager::getInstance();
    if (world) world->setTotalPlayingTime();
    // In the early screens there may be no save file yet, and then there is nothing to commit.
    if (GameApplication::isSaveDbExisting()) save->confirmSQLite();

    out << "frames " << frame << "\nseed " << seed << "\nscene " << sceneName() << '\n';
    if (firstGameSceneFrame) out << "battle screen from frame " << *firstGameSceneFrame << '\n';
    if (world) {
        out << "state " << world->getStateMachine().getState()->getName() << '\n';
        out << "level " << save->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL) << "\nstage "
            << save->get(SaveKeys::STAGE, SaveKeys::DEFAULT_STAGE) << '\n';
        if (const auto& players = world->getPlayerManager(); players && players->getPlayer())
            out << "player level " << players->getPlayer()->getLevel() << '\n';
        // Full numbers rather than the shortened ones of the progress line, so that two dumps can
        // be compared exactly.
        out << "tap damage " << world->getPlayerDmg() << "\nhero DPS " << world->getNpcTotalDps() << '\n';
        if (const auto& gold = world->getGoldManager()) {
            out << "gold shown " << gold->getShownGold() << " true " << gold->getTrueGold() << '\n';
            out << "diamonds bought " << gold->getPurchasedDiamonds() << " free " << gold->getFreeDiamonds() << '\n';
            out << "relics " << gold->getRelics() << '\n';
            out << "coins on the field " << gold->getCoins().size() << '\n';
        }
        // A missing manager leaves out its line, and entries whose object is gone are skipped.
        if (const auto& heroes = world->getNpcManager()) {
            out << "heroes";
            for (const auto& weak : heroes->getNpcs())
                if (auto npc = weak.lock())
                    out << " " << npc->getId() << ":level " << npc->getLevel() << (npc->isDied() ? " dead" : "")
                        << " hp " << npc->getHp();
            out << '\n';
        }
        if (const auto& enemies = world->getEnemyManager()) {
            out << "enemies";
            for (const auto& weak : enemies->getEnemys())
                if (auto enemy = weak.lock()) out << ' ' << enemy->getHp();
            out << '\n';
        }
        // Asked for only when there is a world, unlike the save section below, which depends on
        // the save file alone.
        PlayerSkillManager* skills = PlayerSkillManager::getInstance();
        for (const PlayerSkillEntity& entity : skills->getSkillEntities()) {
            std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(entity.skill_id);
            out << "skill " << entity.skill_id << " level " << entity.level << " effect left "
                << (skill ? skill->getTimeLeft() : 0) << " s, cooldown left " << (skill ? skill->getDelayTimeLeft() : 0)
                << " s\n";
        }
    }
    if (player) out << "player: " << player->describe() << '\n';

    // What the save files hold, read through connections of their own.
    if (!GameApplication::isSaveDbExisting()) {
        // Ends the dump here: the key, the token and both database files belong to a save that
        // does not exist.
        out << "no save yet\n";
        return out.str();
    }
    const std::string& key = save->getDatabaseKey();
    // Read only to be masked: the rows below pass through masked() with it, so the dump can be
    // shown to others. Without a token the text is left as it is.
    const std::string token = save->get(SaveKeys::TOKEN, "");
    // If a file cannot be opened or read, the part already gathered is kept and the reason is
    // added.
    try {
        SQLite saveDb(KvlAPI::getSaveDbPath(), key);
        out << "save savedata_int\n";
        dumpRows(out, saveDb, "savedata_int", true, token);
        out << "save savedata_text\n";
        dumpRows(out, saveDb, "savedata_text", false, token);
        SQLite queue(KvlAPI::getRequestQueueDbPath(), key);
        out << "request_queue\n";
        auto statement = queue.prepare(
            "SELECT id, kind, method, url, query, param, required_at FROM request_queue "
            "ORDER BY id");
        // Each text column is masked, since a request's url, query or param would otherwise carry
        // the token into the dump.
        while (statement->exec()) {
            out << "  " << statement->column_int64("id");
            for (const char* column : {"kind", "method", "url", "query", "param", "required_at"})
                out << " | " << masked(statement->column_string(column), token);
            out << '\n';
        }
    } catch (const std::exception& failed) {
        out << "the save files could not be read: " << failed.what() << '\n';
    }
    return out.str();
}

// Needs a successful start(). Answers 0 for a finished run, and 1 if a screenshot or the dump file
// could not be written.
int GameRunner::run(std::ostream& out) {
    // The largest frame count stands for no limit; printed as a time it would be meaningless.
    const bool untilClosed = options.frames == std::numeric_limits<std::int64_t>::max();
    out << "kvlma " << modeName(options.mode) << ": "
        << (untilClosed ? std::string("until the window closes") : gameTime(options.frames) + " of game time")
        << (window ? ", in a window" : ", ");
    // The tap rate belongs to the TouchPlayer, which a run in a window does not have.
    if (!window) out << options.tapsPerSecond << " taps/s";
    out << ", seed " << seed << (options.realtime ? ", real time" : ", manual clock") << ", game folder "
        << (temporaryFolder ? "in a temp folder (removed at the end)" : saveDir.string())
        << (server ? ", loopback server at " + server->baseUrl() : std::string()) << std::endl;
    using Wall = std::chrono::steady_clock;
    const Wall::time_point runStart = Wall::now();
    Wall::time_point minuteStart = runStart;
    std::int64_t minuteFrames = 0;
    std::string lastScene = sceneName();
    out << "[" << gameTime(frame) << "] " << lastScene << std::endl;
    // Turns the interval in seconds into frames: 0.5 s gives 15. An interval of 0.01 s would round
    // to 0, and the remainder taken by it in the loop would be a division by zero, hence at least
    // 1.
    const std::int64_t screenshotFrames =
        std::max<std::int64_t>(1, std::llround(options.screenshotEvery * kFramesPerSecond));
    // The game can end itself before the frames are used up, through its own quit question or a
    // closed window.
    while (frame < options.frames && !isEnded()) {
        // Remembered before the step, so that comparing it afterwards catches the one frame in
        // which the battle screen appeared.
        const bool beforeBattle = !firstGameSceneFrame;
        stepFrame();
        ++minuteFrames;
        if (beforeBattle && firstGameSceneFrame) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f", secondsToGameScene);
            out << "[" << gameTime(frame) << "] the battle screen's first frame: " << seconds
                << " s of wall time after the launch (frame " << frame << ")" << std::endl;
        }
        // Prints only changes of screen, so the output shows the way through the game without a
        // line for every frame.
        if (const std::string scene = sceneName(); scene != lastScene) {
            out << "[" << gameTime(frame) << "] " << scene << std::endl;
            lastScene = scene;
        }
        if (!options.screenshotDir.empty() && frame % screenshotFrames == 0) {
            std::string error;
            if (!saveNumberedScreenshot(error)) {
                // A failed picture ends the run at once, without the summary and without the dump
                // file.
                std::fprintf(stderr, "kvlma %s: %s\n", modeName(options.mode), error.c_str());
                return 1;
            }
        }
        if (frame % kFramesPerMinute == 0) {
            const double wall = std::chrono::duration<double>(Wall::now() - minuteStart).count();
            out << progressLine(wall > 0 ? static_cast<double>(minuteFrames) / wall : 0.0) << std::endl;
            // Restarted after printing, so the cost of the line does not lower the next minute's
            // speed.
            minuteStart = Wall::now();
            minuteFrames = 0;
        }
    }
    // Measured before the dump is made, so reading the databases does not count as playing.
    const double wall = std::chrono::duration<double>(Wall::now() - runStart).count();
    const bool endedItself = isEnded();
    // Gathered even without a dump file, which also commits the save once more at the end of the
    // run.
    const std::string dump = stateDump();
    char wallText[32];
    std::snprintf(wallText, sizeof wallText, "%.1f", wall);
    // An ended application with a closed window is put down to the window; otherwise the game
    // asked for it. If the frames simply ran out, neither line is printed.
    if (endedItself && window != nullptr && window->isClosed())
        out << "the window was closed after " << gameTime(frame) << " of game time" << std::endl;
    else if (endedItself)
        out << "the game ended itself after " << gameTime(frame)
            << " of game time (a language change or the quit question ends the application)" << std::endl;
    out << "end after " << gameTime(frame) << " of game time (" << frame << " frames in " << wallText
        << " s of wall time) on " << sceneName() << "; " << (player ? player->describe() : std::string()) << std::endl;
    if (!options.dumpFile.empty()) {
        std::ofstream file(options.dumpFile, std::ios::trunc);
        file << dump;
        // Covers a file that could not be opened as well, since such a stream is already failed.
        // The summary is out by then, so the exit code is what a calling script has to look at.
        if (!file) {
            std::fprintf(stderr, "kvlma %s: cannot write %s\n", modeName(options.mode), options.dumpFile.c_str());
            return 1;
        }
    }
    return 0;
}
