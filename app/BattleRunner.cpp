/*
 * Plays a battle with no application around it: start() prepares the folder, clock, generators,
 * search paths and save store, then buildWorld() creates the World and ties it to a plain engine
 * layer. run() repeats stepFrame(), which first plays the scripted input and then lets the
 * Director step one frame, and the layer's update moves the world on in that step. The world, the
 * event bus, the clock, the random source and the log sink belong to the whole process rather than
 * to the runner, so two runners alive at once would share them, and the destructor takes them
 * down. The runner keeps no pointer of its own to the world; its methods ask for it again and cope
 * with its absence.
 */
#include "app/BattleRunner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "config/Settings.h"
#include "engine/base/Clock.h"
#include "engine/base/Director.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/input/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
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
#include "game/core/AppSetting.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/online/KvlAPI.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;

// Requests of an offline battle go to the discard port of the loopback, which refuses them at once.
constexpr const char* kOfflineGameServer = "http://127.0.0.1:9/";

// The battle layer of the running scene: its per-frame update is the game scene's.
class BattleLayer : public engine::Layer {
public:
    static BattleLayer* create() { return engine::createAndInit<BattleLayer>(); }

    // The cached time is refreshed first, so that the sounds and the world work with the time of
    // this frame and not of the last one.
    void update(float dt) override {
        Util::updateNow();
        SoundManager::getInstance()->update(dt);
        // The shared pointer keeps the world alive until the end of this update, even if the
        // action run below lets go of it elsewhere. While there is no world, as before
        // buildWorld() has made one, the frame ends here.
        std::shared_ptr<World> world = World::getInstance().lock();
        if (!world) return;
        world->onFrame(dt);
        // At most one deferred UI action per frame, while nothing full-screen is open and nothing pauses.
        TimeManager* time = TimeManager::getInstance();
        if (!world->uiActionQueue.empty() && !time->isFullScreen() && !time->isPaused()) {
            // The action is moved out and its entry removed before it runs, so an action that
            // queues another one finds the queue in order, and the new one waits for a later
            // frame.
            std::function<void()> action = std::move(world->uiActionQueue.front());
            world->uiActionQueue.pop_front();
            // An entry may hold no function, and calling an empty std::function throws.
            if (action) action();
        }
    }
};

std::string symbol(const BigInt& value) { return Util::cppIntToSymbol(value); }

// Writes minutes and two-digit seconds, dropping the started second: 2729 frames are 90 whole
// seconds, so "1:30". Minutes do not roll over into hours; 162000 frames give "90:00".
std::string gameTime(std::int64_t frames) {
    const std::int64_t seconds = frames / BattleRunner::kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Hired and living heroes.
struct HeroCount {
    int alive = 0;
    int hired = 0;
};
// Without a hero manager both counts are 0, so the progress line shows "0/0".
HeroCount countHeroes(World& world) {
    const std::shared_ptr<NpcManager>& heroes = world.getNpcManager();
    if (!heroes) return {};
    return {static_cast<int>(heroes->getAliveNpcs().size()), static_cast<int>(heroes->getNpcs().size())};
}

// Every row of a table, "key = value", ordered by key.
void dumpRows(std::ostream& out, SQLite& db, const std::string& table, bool integer) {
    // A table name cannot be a bound parameter in SQL, so it is joined into the text; the callers
    // pass fixed names. The ordering lets the dumps of two runs be compared line by line.
    auto statement = db.prepare("SELECT key, value FROM " + table + " ORDER BY key");
    while (statement->exec()) {
        out << "  " << statement->column_string("key") << " = ";
        if (integer)
            out << statement->column_int64("value");
        else
            out << statement->column_string("value");
        out << '\n';
    }
}

}  // namespace

// Only stores the options. Whatever can fail waits for start(), which has a way to report it.
BattleRunner::BattleRunner(BattleOptions options_) : options(std::move(options_)) {}

// Undoes what start() did, however far it came: each part is taken back only if its flag says it
// was set up, or if resetting it does no harm. The world goes before the event bus, the reverse of
// the order they were made in.
BattleRunner::~BattleRunner() {
    if (started) {
        World::finalize();
        EventManager::finalize();
        engine::setClock(nullptr);
        engine::setRandomSource({});
    }
    // Outside the test above because setUpLog() runs before started is set. The sink holds
    // battle.log open, so it is dropped before the folder with that file is removed.
    engine::setLogSink({});
    if (temporaryFolder) {
        // The overload with an error code reports a failed removal there instead of throwing, and
        // an exception must not leave a destructor. A folder named by the user is not touched,
        // since temporaryFolder is set only for one made by mkdtemp.
        std::error_code ignored;
        std::filesystem::remove_all(saveDir, ignored);
    }
}

// Null before the world is built and after it is finalized, so callers test the result. Holding it
// keeps the world alive meanwhile.
std::shared_ptr<World> BattleRunner::getWorld() const { return World::getInstance().lock(); }

void BattleRunner::setUpLog() {
    if (options.verbose) return;  // standard error, the engine's default
    // Neither a stream nor a mutex can be copied, while the sink is a copyable function object;
    // through shared pointers all its copies use the same file and the same lock. Append mode
    // keeps the log of earlier runs when a save is continued.
    auto file = std::make_shared<std::ofstream>(saveDir / "battle.log", std::ios::app);
    auto lock = std::make_shared<std::mutex>();
    engine::setLogSink([file, lock](const std::string& line) {
        // Keeps lines whole when several threads log at once.
        std::lock_guard guard(*lock);
        *file << line << '\n';
        // Flushed line by line, so the log is complete up to the last message even if the process
        // dies.
        file->flush();
    });
}

// The order matters: the inputs are checked before anything is created, the log needs the folder,
// the clock and generators must be in place before the game reads them, and the save store needs
// the writable path. A false return can leave some of this set up; the destructor clears it. The
// offline address is used only if no server option is given and KVLMA_GAME_SERVER is unset or
// empty; with the variable set, this function leaves the server setting alone.
bool BattleRunner::start(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;

    // The master data and the assets this battle is played with.
    const fs::path masterDb = options.masterDb.empty() ? fs::path(builtMasterDbPath()) : fs::path(options.masterDb);
    const fs::path assets = options.assetDir.empty() ? fs::path(builtAssetDir()) : fs::path(options.assetDir);
    if (!fs::is_regular_file(masterDb)) {
        error = "no master database at " + masterDb.string() + " (build the project first, or give --master-db FILE)";
        return false;
    }
    // The default/ folder is tested rather than the tree's root because the search paths below are
    // built from it.
    if (!fs::is_directory(assets / "default")) {
        error = "no asset tree at " + assets.string() + " (it needs a default/ folder; build the project first, or " +
                "give --assets DIR)";
        return false;
    }
    // A default_embedded folder inside the chosen tree wins over the build's own, so a tree given
    // with --assets can bring its packaged files along.
    const fs::path embedded =
        fs::is_directory(assets / "default_embedded") ? assets / "default_embedded" : fs::path(builtEmbeddedAssetDir());

    // The save folder: the given one (created when missing) or a fresh temp folder.
    if (options.saveDir.empty()) {
        // mkdtemp replaces the six X in place, which is why it needs a writable string; afterwards
        // pattern holds the path of the new folder.
        std::string pattern = (fs::temp_directory_path() / "kvlma-battle-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temp folder under " + fs::temp_directory_path().string();
            return false;
        }
        saveDir = pattern;
        temporaryFolder = true;
    } else {
        saveDir = options.saveDir;
        // The error code is not looked at, since the test below settles the matter: it also
        // catches a path that exists but is an ordinary file.
        fs::create_directories(saveDir, failure);
        if (!fs::is_directory(saveDir)) {
            error = "cannot use " + saveDir.string() + " as the save folder";
            return false;
        }
    }
    // Made absolute so that the paths built from it later do not depend on the working directory.
    saveDir = fs::absolute(saveDir);
    // The game reads the master data from its writable folder, where the downloaded assets put it.
    fs::copy_file(masterDb, saveDir / "data.db", fs::copy_options::overwrite_existing, failure);
    // An existing data.db is overwritten, so a continued save plays with the master data of this
    // run. Copying a file onto itself counts as a failure, so --master-db cannot name the data.db
    // of the save folder itself.
    if (failure) {
        error = "cannot copy " + masterDb.string() + " into " + saveDir.string() + ": " + failure.message();
        return false;
    }
    // Not earlier, because battle.log is opened inside the save folder, which is settled only now.
    setUpLog();

    // Server requests: the given server, or nowhere (an offline battle).
    if (!options.gameServer.empty())
        kvlma::settings::overrideGameServerUrl(options.gameServer);
    else if (const char* env = std::getenv("KVLMA_GAME_SERVER"); env == nullptr || *env == '\0')
        kvlma::settings::overrideGameServerUrl(kOfflineGameServer);

    // Time and chance.
    seed = options.seed ? *options.seed : std::random_device()();
    // With the real clock the pointer stays null. The manual clock is told to advance with the
    // engine's frames, so stepFrame() has no need to move it.
    if (!options.realtime) {
        clock = std::make_shared<engine::ManualClock>();
        clock->setAdvanceWithFrames(true);
        engine::setClock(clock);
    }
    // The lambda shares ownership of the generator, which lives as long as the source is
    // installed. Util has a generator of its own that must get the same seed, or a run could not
    // be repeated from the printed number.
    auto generator = std::make_shared<std::mt19937>(seed);
    engine::setRandomSource([generator] { return static_cast<std::uint32_t>((*generator)()); });
    Util::seedRandom(seed);
    // Set as soon as the clock and the random source are installed, not at the end, so that the
    // destructor also removes them when a later step fails.
    started = true;

    // The files of the game: its writable folder and the asset search paths (the last added is
    // searched first: the packaged files, then the downloaded tree, then its layout folder).
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setWritablePath(saveDir.string() + "/");
    files->addSearchPath(embedded.string());
    files->addSearchPath((assets / "default").string());
    files->addSearchPath((assets / "default" / "lumaform").string());

    // The save store and the event bus, as the launch makes them.
    try {
        // Must follow setWritablePath(), since the save is kept in that folder. An exception
        // becomes the error message, so the caller has one way of failure to handle.
        AppSetting::initSaveDb();
    } catch (const std::exception& failed) {
        error = std::string("cannot open the save in ") + saveDir.string() + ": " + failed.what();
        return false;
    }
    EventManager::initialize();
    TimeManager::getInstance()->init();
    // The layer's update normally refreshes the cached time, but no frame has run yet and the
    // world is about to be built.
    Util::updateNow();
    // What the game scene does before it builds the battle: no pause left over, and the sprite
    // sheets the battle's pictures come from (coins and items among them) in the frame cache.
    TimeManager::getInstance()->unpause();
    Util::addSpriteFrame(Plist::PARTS);
    Util::addSpriteFrame(Plist::PARTS_SPECIAL);
    Util::addSpriteFrame(Plist::MISSION);

    // The engine: frames of 1/30 s and a running scene whose battle layer shows the world.
    engine::Director* director = engine::Director::getInstance();
    director->setAnimationInterval(kFrame);
    engine::Scene* scene = engine::Scene::create();
    BattleLayer* layer = BattleLayer::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    // The world is still missing here; an update that came before buildWorld() would find none and
    // return early.
    layer->scheduleUpdate();

    battleLayer = layer;
    if (!buildWorld(error)) return false;
    // Pacing starts from here, after the slow preparation. Counted from an earlier moment, the
    // first frames would run without sleeping to catch up.
    nextRealtimeFrame = std::chrono::steady_clock::now();
    return true;
}

// Shared by start() and rebuildWorld(). It expects battleLayer to be set and no earlier world to
// be left, and makes the script last, so after a false return there is no script for the new
// world.
bool BattleRunner::buildWorld(std::string& error) {
    // A local copy lets the listener below capture the layer pointer alone, without the runner.
    engine::Layer* layer = battleLayer;
    // The battle world with the game scene's listeners.
    try {
        World::initialize();
    } catch (const std::exception& failed) {
        error = std::string("cannot build the battle: ") + failed.what();
        return false;
    }
    std::shared_ptr<World> world = getWorld();
    // Incomplete master data can show up as a missing player instead of an exception, so it is
    // tested for here; the message names the place the log goes to.
    if (!world->getPlayerManager() || !world->getPlayerManager()->getPlayer()) {
        error = "the battle has no player character (the master data or the assets are incomplete; see " +
                (options.verbose ? std::string("the log above") : (saveDir / "battle.log").string()) + ")";
        return false;
    }
    // The listeners are set before run(), so that a node the world adds while starting already has
    // a layer to go to.
    world->setNodeAddedListener([layer](engine::Node* node, int depth) { layer->addChild(node, depth); });
    world->setNodeRemovedListener([](engine::Node* node) { node->removeFromParent(); });
    // These notices have nothing to show here. An empty lambda can still be called, unlike an
    // empty std::function.
    world->setNewLevelListener([](int, int) {});
    world->setNewWorldListener([](const std::string&, const std::string&) {});
    world->setStartBossStageListener([] {});
    world->setEndBossStageListener([](bool) {});
    world->run();
    world->touchEnabled = true;
    // Each world gets its own ScriptedPlayer, so after a rebuild the counters are those of the new
    // one, while frame and taps run on.
    script = std::make_unique<ScriptedPlayer>(world);
    return true;
}

// The script goes first because it was made for the old world, and the world goes before the
// layer's children are cleared. The layer itself stays in the scene with its update scheduled,
// ready for the next world. If building fails there is no script, which stepFrame() allows for.
bool BattleRunner::rebuildWorld(std::string& error) {
    // Both are tested because started is set well before the layer exists, so a start() that
    // failed in between leaves the one without the other.
    if (!started || !battleLayer) {
        error = "the battle has not started";
        return false;
    }
    script.reset();
    World::finalize();
    battleLayer->removeAllChildren();
    return buildWorld(error);
}

// Sends a touch down and up at the enemy's hit position within one frame, straight to the world's
// handlers.
void BattleRunner::tap() {
    std::shared_ptr<World> world = getWorld();
    if (!world || !world->getEnemyManager()) return;
    // The front enemy: the first living one of the group; no enemy, no tap.
    for (const std::weak_ptr<Enemy>& weak : world->getEnemyManager()->getAliveEnemys()) {
        std::shared_ptr<Enemy> enemy = weak.lock();
        if (!enemy) continue;
        // An enemy without a hit position is passed over and the next living one is tried; if none
        // has one, the tap is dropped.
        const auto at = enemy->getHitPosition();
        if (!at) continue;
        engine::Touch touch(nextTouchId++, *at);
        world->onTouchBegan({&touch});
        world->onTouchEnded({&touch});
        // Counts taps delivered, while tapsAsked counts those due; the two drift apart whenever
        // there was nothing to hit.
        ++taps;
        return;
    }
}

// The scripted input comes before the engine frame, so the world deals with it in the same frame.
// During this method frame is the index of the frame being played; after it, the number of frames
// done.
void BattleRunner::stepFrame() {
    // The taps due by the end of this frame at the given rate.
    const auto due = static_cast<std::int64_t>(
        std::floor(static_cast<double>(frame + 1) * options.tapsPerSecond / kFramesPerSecond + 1e-9));
    // The amount due comes from the whole elapsed time, so no rounding adds up. At 5 taps/s frames
    // 0 to 4 give 0 and frame 5 gives 6 * 5 / 30 = 1, the first tap; at 45 taps/s frame 0 owes 1
    // and frame 1 owes two more (3 - 1). The added 1e-9 keeps a result just below a whole number
    // from being rounded down.
    for (std::int64_t pending = due - tapsAsked; pending > 0; --pending) tap();
    // Set to the amount due even if taps were dropped, so a stretch without enemies is not
    // followed by a burst of taps.
    tapsAsked = due;

    // Both calls are offered the next touch id, which is used up only when they answer true.
    if (script && script->leaveNextMissionScreen(battleLayer, nextTouchId)) ++nextTouchId;
    if (script && script->closeTutorial(battleLayer, nextTouchId)) ++nextTouchId;
    // Frame 0 is left out, so the first challenge comes at frame 1800. The once-a-second block
    // below has no such test and also runs at frame 0.
    if (frame > 0 && frame % kFramesPerMinute == 0 && script) script->challengeBossAgain();
    if (frame % kFramesPerSecond == 0 && script) {
        script->useReadySkills();
        script->resetCooldownsWithDiamonds();
        script->spend();
    }

    // The deadline moves on from the previous deadline, not from the present time, so a slow frame
    // is made up for by shorter sleeps after it. A deadline already past returns at once.
    if (options.realtime) {
        nextRealtimeFrame +=
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
        std::this_thread::sleep_until(nextRealtimeFrame);
    }
    engine::Director::getInstance()->stepFrame(kFrame);
    ++frame;
}

// Changes nothing in the game. Level and stage come from the save store, the rest from the live
// world, and a missing manager or player shows as 0.
std::string BattleRunner::progressLine(double framesPerWallSecond) const {
    std::shared_ptr<World> world = getWorld();
    if (!world) return "no battle";
    SaveDataManager* save = SaveDataManager::getInstance();
    const HeroCount heroes = countHeroes(*world);
    const std::shared_ptr<PlayerManager>& players = world->getPlayerManager();
    const int playerLevel = players && players->getPlayer() ? players->getPlayer()->getLevel() : 0;
    const BigInt gold = world->getGoldManager() ? world->getGoldManager()->getShownGold() : BigInt(0);
    char fps[32];
    // Formatted apart so that the rounding to a whole number leaves the stream's own number format
    // alone.
    std::snprintf(fps, sizeof fps, "%.0f", framesPerWallSecond);
    std::ostringstream line;
    line << "[" << gameTime(frame) << "] level " << save->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL) << " stage "
         << save->get(SaveKeys::STAGE, SaveKeys::DEFAULT_STAGE) << " | gold " << symbol(gold) << " | tap damage "
         << symbol(world->getPlayerDmg()) << " | hero DPS " << symbol(world->getNpcTotalDps()) << " | heroes alive "
         << heroes.alive << "/" << heroes.hired << " | player level " << playerLevel << " | " << fps << " frames/s";
    return line.str();
}

// Not const, because it first has the world update its playing time and then commits the save
// store. The commit must come before the files are read below, as another SQLite connection sees
// only committed data.
std::string BattleRunner::stateDump() {
    std::ostringstream out;
    std::shared_ptr<World> world = getWorld();
    SaveDataManager* save = SaveDataManager::getInstance();
    if (world) world->setTotalPlayingTime();
    save->confirmSQLite();

    out << "frames " << frame << "\ntaps " << taps << "\nseed " << seed << '\n';
    if (world) {
        out << "state " << world->getStateMachine().getState()->getName() << '\n';
        out << "level " << save->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL) << "\nstage "
            << save->get(SaveKeys::STAGE, SaveKeys::DEFAULT_STAGE) << '\n';
        if (const auto& players = world->getPlayerManager(); players && players->getPlayer())
            out << "player level " << players->getPlayer()->getLevel() << '\n';
        // The values are written in full, not shortened by symbol() as in the progress line, so
        // that small differences between two runs show.
        out << "tap damage " << world->getPlayerDmg() << "\nhero DPS " << world->getNpcTotalDps() << '\n';
        if (const auto& gold = world->getGoldManager()) {
            out << "gold shown " << gold->getShownGold() << " true " << gold->getTrueGold() << '\n';
            out << "diamonds bought " << gold->getPurchasedDiamonds() << " free " << gold->getFreeDiamonds() << '\n';
            out << "relics " << gold->getRelics() << '\n';
            out << "coins on the field " << gold->getCoins().size() << '\n';
        }
        // Without a manager the whole line is left out; a hero whose object is already gone is
        // skipped.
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
    }
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    // This list comes from the skill manager, so it is written even without a world. An entry with
    // no skill object shows 0 for both times.
    for (const PlayerSkillEntity& entity : skills->getSkillEntities()) {
        std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(entity.skill_id);
        out << "skill " << entity.skill_id << " level " << entity.level << " effect left "
            << (skill ? skill->getTimeLeft() : 0) << " s, cooldown left " << (skill ? skill->getDelayTimeLeft() : 0)
            << " s\n";
    }
    if (script) {
        const ScriptedPlayer::Counters& c = script->getCounters();
        out << "bought: player levels " << c.playerLevels << ", skill levels " << c.skillLevels << ", skills used "
            << c.skillUses << ", cooldown resets " << c.cooldownResets << ", heroes hired " << c.heroesHired
            << ", hero levels " << c.heroLevels << ", boss challenges " << c.bossChallenges << ", missions started "
            << c.missionsStarted << ", tutorials closed " << c.tutorialsClosed << "; gold spent " << c.goldSpent
            << ", diamonds spent " << c.diamondsSpent << '\n';
    }

    // What the save files hold, read through connections of their own.
    const std::string& key = save->getDatabaseKey();
    // A failure here costs only the rest of the save section: what was written before stays in the
    // dump, with the reason after it.
    try {
        SQLite saveDb(KvlAPI::getSaveDbPath(), key);
        out << "save savedata_int\n";
        dumpRows(out, saveDb, "savedata_int", true);
        out << "save savedata_text\n";
        dumpRows(out, saveDb, "savedata_text", false);
        SQLite queue(KvlAPI::getRequestQueueDbPath(), key);
        out << "request_queue\n";
        auto statement = queue.prepare(
            "SELECT id, kind, method, url, query, param, required_at FROM request_queue "
            "ORDER BY id");
        while (statement->exec()) {
            out << "  " << statement->column_int64("id");
            for (const char* column : {"kind", "method", "url", "query", "param", "required_at"})
                out << " | " << statement->column_string(column);
            out << '\n';
        }
    } catch (const std::exception& failed) {
        out << "the save files could not be read: " << failed.what() << '\n';
    }
    return out.str();
}

// Needs a successful start(). The limit is compared with the runner's own frame counter, so frames
// stepped before this call count towards it.
int BattleRunner::run(std::ostream& out) {
    out << "kvlma battle: " << gameTime(options.frames) << " of game time, " << options.tapsPerSecond
        << " taps/s, seed " << seed << (options.realtime ? ", real time" : ", manual clock") << ", save "
        << (temporaryFolder ? "in a temp folder (removed at the end)" : saveDir.string()) << std::endl;
    using Wall = std::chrono::steady_clock;
    const Wall::time_point runStart = Wall::now();
    Wall::time_point minuteStart = runStart;
    std::int64_t minuteFrames = 0;
    while (frame < options.frames) {
        stepFrame();
        ++minuteFrames;
        // Tested after the step, so the default 9000 frames print five lines, the last at 5:00; a
        // run shorter than a minute prints only the first and last lines.
        if (frame % kFramesPerMinute == 0) {
            const double wall = std::chrono::duration<double>(Wall::now() - minuteStart).count();
            out << progressLine(wall > 0 ? static_cast<double>(minuteFrames) / wall : 0.0) << std::endl;
            // Restarted after the line is printed, so the time spent gathering and printing it is
            // not charged to the next minute.
            minuteStart = Wall::now();
            minuteFrames = 0;
        }
    }
    // Taken before the dump, which reads the save files and would otherwise count as playing time.
    const double wall = std::chrono::duration<double>(Wall::now() - runStart).count();
    // Made even if no dump file was asked for, and with it the commit of the save store.
    const std::string dump = stateDump();
    if (script) {
        const ScriptedPlayer::Counters& c = script->getCounters();
        char wallText[32];
        std::snprintf(wallText, sizeof wallText, "%.1f", wall);
        out << "end after " << gameTime(frame) << " of game time (" << frame << " frames in " << wallText
            << " s of wall time), " << taps << " taps; bought " << c.playerLevels << " player levels, " << c.skillLevels
            << " skill levels, " << c.heroesHired << " heroes, " << c.heroLevels << " hero levels; used " << c.skillUses
            << " skills; reset the cooldowns " << c.cooldownResets << " times; took the boss on again "
            << c.bossChallenges << " times" << std::endl;
    }
    if (!options.dumpFile.empty()) {
        std::ofstream file(options.dumpFile, std::ios::trunc);
        file << dump;
        // A stream that could not be opened is already in a failed state, so this one test covers
        // the opening too. The summary has been printed by then; only the exit code and the
        // message tell of the failure.
        if (!file) {
            std::fprintf(stderr, "kvlma battle: cannot write %s\n", options.dumpFile.c_str());
            return 1;
        }
    }
    return 0;
}
