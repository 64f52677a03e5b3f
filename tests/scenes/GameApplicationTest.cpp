// The launch sequence against the loopback game server: the first scene with and without a save
// database, the save store's preparation (frame interval, language search paths, interstitials),
// and the moves to the background and back with and without a battle world.
#include "game/scenes/GameApplication.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/anim/EffectManager.h"
#include "engine/base/Clock.h"
#include "engine/base/Device.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/loop/View.h"
#include "engine/scene/Scene.h"
#include "game/core/AppSetting.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/online/PlatformUtil.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/scenes/SplashScene.h"
#include "platform/DesktopAnalyticsPlugin.h"
#include "platform/DesktopStorePlugin.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveDamage.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using apitest::Endpoint;
using kvlma::test::LogCapture;
using kvlma::test::stepFrames;
using Paths = std::vector<std::string>;

// Ends in a slash and must match the search path entry character by character, since launchPaths()
// finds it by comparing strings.
const std::string kPackaged = kvlma::test::sourcePath("assets/default_embedded").string() + "/";

// Counts exact matches in a recorded call list, so a call written with other arguments is not
// included.
int callsOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The search paths in front of the packaged assets the test put there, first searched first.
Paths launchPaths() {
    // Cuts the list at the packaged folder and keeps what lies in front: {a, b, packaged} gives
    // {a, b}. If the packaged folder is not in the list, the whole list is returned.
    Paths paths = engine::FileUtils::getInstance()->getSearchPaths();
    paths.erase(std::find(paths.begin(), paths.end(), kPackaged), paths.end());
    return paths;
}

// Fixture for launches without a battle world. It builds on the loopback server's fixture and adds
// counters for the interstitial set-ups and the background events.
class GameApplicationTest : public apitest::ApiTest {
protected:
    // The search paths start from the packaged folder alone, so whatever launchPaths() returns
    // later was added by the code under test.
    void SetUp() override {
        ApiTest::SetUp();
        engine::FileUtils::getInstance()->setSearchPaths({kPackaged});
        cache = PlatformUtil::getCachePath();
    }
    // The plain scene replaces the launched one within the stepped frame, before the base fixture
    // takes its own parts down.
    void TearDown() override {
        kvlma::test::runSceneWithLayer();
        stepFrames(1);
        ApiTest::TearDown();
    }

    template <typename T>
    T* runningLayer() {
        return scenetest::findInRunningScene<T>();
    }
    // The count runs over the whole test. A test with several launches has to compare it with the
    // value before the launch.
    int interstitialSetUps() const { return callsOf(activity->calls(), "initInters()"); }
    int backgroundEvents() const { return backgroundPosts; }
    // The tests call this after launch(), because the background event goes to the launch's bus.
    // The handler captures the fixture and adds to a counter that is not reset here.
    void countBackgroundEvents() {
        EventManager::getInstance()->setEventHandler<BackgroundEvent>(
            [this](std::shared_ptr<EventBase>) { ++backgroundPosts; });
    }

    GameApplication app;
    // References to the base fixture's pointers, not copies, so they also follow a plug-in that is
    // assigned during SetUp().
    const std::shared_ptr<platform::DesktopStorePlugin>& storePlugin = phone.store;
    const std::shared_ptr<platform::DesktopAnalyticsPlugin>& analytics = phone.analytics;
    std::string cache;
    int backgroundPosts = 0;
};

TEST_F(GameApplicationTest, AFreshInstallShowsTheRestoreSceneAndPreparesNothingUntilItsDone) {
    // A value other than the expected 1024, so that the check after the launch proves that the
    // launch sets the size.
    ss::EffectManager::getInstance()->setBufferSize(16);
    engine::Director* director = engine::Director::getInstance();
    // No view may exist yet; otherwise the checks of its name, size and policy could pass on one
    // that the launch did not make.
    ASSERT_EQ(director->getView(), nullptr);

    ASSERT_TRUE(app.launch());
    EXPECT_EQ(engine::Application::getContextAttributes(), (engine::ContextAttributes{8, 8, 8, 8, 24, 8}));
    ASSERT_NE(director->getView(), nullptr);
    EXPECT_EQ(director->getView()->getName(), "kvlma");
    EXPECT_EQ(director->getView()->getDesignResolutionSize(), engine::Size(540, 960));
    EXPECT_EQ(director->getView()->getResolutionPolicy(), engine::ResolutionPolicy::ShowAll);
    EXPECT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_EQ(ss::EffectManager::getInstance()->getBufferSize(), 1024);
    // The first entry is searched first: the lumaform folder in the cache, then the cache's
    // default folder, then the embedded one. No language folder is there yet, as the language is
    // applied after the save store is prepared.
    EXPECT_EQ(launchPaths(), (Paths{cache + "default/lumaform/", cache + "default/", "default_embedded/"}));
    EXPECT_EQ(callsOf(storePlugin->calls(), "init"), 1);
    // Makes sure that both entries exist before they are read by index.
    ASSERT_GE(storePlugin->calls().size(), 2u);
    EXPECT_EQ(storePlugin->calls()[0], "setListener") << "the purchase manager listens before the plug-in starts";
    EXPECT_EQ(storePlugin->calls()[1], "init");
    EXPECT_EQ(analytics->calls(), (std::vector<std::string>{"init", "startSession"}));

    // Found by the name given to it in the scene; the cast then proves its type. Its start
    // callback must already be set, since the tap further down depends on it.
    auto* load = dynamic_cast<SavedataLoadScene*>(director->getRunningScene()->getChildByName("loadScene"));
    ASSERT_NE(load, nullptr);
    ASSERT_TRUE(static_cast<bool>(load->startCallback));
    stepFrames(1);

    // Before save.db exists the background and the foreground only log.
    countBackgroundEvents();
    {
        LogCapture log;
        // Both moves run through without a save: they log, but post no event, stop no loop, end no
        // analytics session and create no save.db, as the checks after the block show.
        app.enterBackground();
        EXPECT_TRUE(log.contains("バックグラウンドへ"));
        app.enterForeground();
        EXPECT_TRUE(log.contains("バックグラウンドから復帰"));
    }
    EXPECT_EQ(backgroundEvents(), 0);
    EXPECT_FALSE(director->isMainLoopStopped());
    EXPECT_EQ(analytics->calls().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    // Settling comes before the count of zero, so that a user request still on its way would not
    // be missed.
    settle();
    EXPECT_EQ(count(Endpoint::UserCreate), 0u);
    EXPECT_EQ(interstitialSetUps(), 0);
    EXPECT_EQ(launchPaths().size(), 3u);

    // A fresh start: the save store is made, a user asked for, the splash scene comes next.
    scenetest::tapOn(load->getTapToStartButton());
    EXPECT_TRUE(std::filesystem::exists(savePath()));
    EXPECT_EQ(interstitialSetUps(), 1);
    // The scene change takes effect at the end of a frame, so one frame is needed before the
    // splash scene can be found.
    stepFrames(1);
    EXPECT_NE(runningLayer<SplashScene>(), nullptr);
    EXPECT_EQ(runningLayer<SavedataLoadScene>(), nullptr);
    settle();
    EXPECT_EQ(count(Endpoint::UserCreate), 1u);
    EXPECT_FALSE(store()->getToken().empty());
    EXPECT_EQ(director->getAnimationInterval(), 1.0f / 30);  // effect level 2 unless the player lowers it
    // The two English folders now lie in front of the launch's three paths, so a translated file
    // is found before the default one.
    EXPECT_EQ(launchPaths(), (Paths{cache + "en_US/lumaform/", cache + "en_US/", cache + "default/lumaform/",
                                    cache + "default/", "default_embedded/"}));
}

TEST_F(GameApplicationTest, ARestoredBackupContinuesTheEarlierPlayerIntoTheSplashScene) {
    // The earlier installation's save database, backed up on the server.
    const auto user = server->store().createUser("earlier install");
    const auto backupPath = tempPath() / "backup.db";
    {
        // The block ends the database object before the file is read for the upload below, so the
        // bytes are taken from a finished database. It is made with the same key that the tests
        // use for save.db.
        SQLite db(backupPath.string(), apitest::kKey);
        db.prepare("CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)")->exec();
        db.prepare("CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)")->exec();
        // The token is known only at run time and is bound as a parameter; parameters count from
        // 1.
        auto insert = db.prepare("INSERT INTO savedata_text (key, value) VALUES ('token', ?)");
        insert->bind_index(1, user.token);
        insert->exec();
    }
    server->store().storeBackup(user.id, user.token, kvlma::test::readFile(backupPath), "ABCDEFGHIJKL", "abcde");

    ASSERT_TRUE(app.launch());
    stepFrames(1);
    auto* load = runningLayer<SavedataLoadScene>();
    ASSERT_NE(load, nullptr);
    scenetest::tapOn(load->getRestoreButton());
    stepFrames(3);
    // These are the same two values the backup was stored under, so the server can match the
    // request to it.
    scenetest::typeInto(load->getWindow()->getChildByName("id_textfield"), "ABCDEFGHIJKL");
    scenetest::typeInto(load->getWindow()->getChildByName("pass_textfield"), "abcde");
    scenetest::tapOn(load->getOkButton());

    // The restore goes over the server and takes no fixed number of frames, so the test steps
    // until the splash scene appears.
    ASSERT_TRUE(scenetest::stepUntil([this] { return runningLayer<SplashScene>() != nullptr; }));
    EXPECT_EQ(store()->getToken(), user.token);
    EXPECT_EQ(interstitialSetUps(), 1);
    settle();
    // The restored token already names a user, so the launch goes on with it and asks for no new
    // one.
    EXPECT_EQ(count(Endpoint::UserCreate), 0u);
    EXPECT_TRUE(std::filesystem::exists(queuePath()));
}

TEST_F(GameApplicationTest, WithASaveDatabaseTheSplashSceneRunsFirstOnThePreparedStore) {
    // The user, effect level and language are stored before the launch and flushed below, so that
    // the launch finds a save.db on disk and reads its settings from it.
    signedInUser();
    store()->setEffectLevel(0);
    store()->setLanguageType(9);
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    // An interval that no effect level in these tests leads to, so the 1/15 expected after the
    // launch must have been set by it.
    engine::Director::getInstance()->setAnimationInterval(1.0f / 60);

    ASSERT_TRUE(app.launch());
    EXPECT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0f / 15);
    // Language 9 adds no folder of its own, so the launch's three paths stay as they are.
    EXPECT_EQ(launchPaths(), (Paths{cache + "default/lumaform/", cache + "default/", "default_embedded/"}));
    EXPECT_NE(runningLayer<SplashScene>(), nullptr);
    EXPECT_EQ(interstitialSetUps(), 1);
    EXPECT_EQ(callsOf(storePlugin->calls(), "init"), 1);
    EXPECT_EQ(callsOf(analytics->calls(), "startSession"), 1);
    settle();
    EXPECT_EQ(count(Endpoint::UserCreate), 0u);  // the stored token is kept
}

// Calls initAfterSaveData() directly for pairs of effect level and language, without a launch, so
// the cache's default folders do not appear in the expected paths.
TEST_F(GameApplicationTest, TheSavedEffectLevelAndLanguagePickIntervalAndSearchPaths) {
    signedInUser();
    struct Case {
        int effectLevel;
        int language;
        float interval;
        // Written relative to the cache folder; the loop below puts the cache path in front of
        // each entry.
        Paths front;  // the language's paths, in front of the launch's
    };
    // Level 2 gives 30 frames a second, levels 0 and 1 give 15. Both Chinese languages keep the
    // English folders behind their own as a fallback, and code 4, which has no folder here, gets
    // the English ones alone.
    const Case cases[] = {
        {2, 9, 1.0f / 30, {}},
        {0, 0, 1.0f / 15, {"en_US/lumaform/", "en_US/"}},
        {1, 1, 1.0f / 15, {"zh_TW/lumaform/", "zh_TW/", "en_US/lumaform/", "en_US/"}},
        {2, 19, 1.0f / 30, {"zh_CN/lumaform/", "zh_CN/", "en_US/lumaform/", "en_US/"}},
        {2, 4, 1.0f / 30, {"en_US/lumaform/", "en_US/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        store()->setEffectLevel(c.effectLevel);
        store()->setLanguageType(c.language);
        // Starts again from the packaged folder in each round, because the call adds its paths in
        // front of those already present and would otherwise pile them on the previous language's.
        engine::FileUtils::getInstance()->setSearchPaths({kPackaged});
        initAfterSaveData();
        EXPECT_EQ(engine::Director::getInstance()->getAnimationInterval(), c.interval);
        Paths expected;
        for (const std::string& path : c.front) expected.push_back(cache + path);
        EXPECT_EQ(launchPaths(), expected);
    }
}

TEST_F(GameApplicationTest, OnlyAnExemptPlayerWhoIsNotBannedGetsNoInterstitials) {
    signedInUser();
    // This purchase makes the player exempt from interstitials. The ban set next cancels the
    // exemption, so the first launch still sets them up.
    store()->addPurchasedNum(kvlma::settings::packageId() + ".diamond3");
    store()->setBanned(true);
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    ASSERT_TRUE(app.launch());
    EXPECT_EQ(interstitialSetUps(), 1);  // exempt but banned

    // The same rule after a fresh start (a restore brings an exempt player back).
    for (const bool banned : {false, true}) {
        SCOPED_TRACE(banned);
        store()->setBanned(banned);
        GameApplication again;
        // The count already stands at 1 from the launch above, so the difference is checked: 0 for
        // the exempt player, then 1 once the ban is back.
        const int before = interstitialSetUps();
        ASSERT_TRUE(again.launch());
        EXPECT_EQ(interstitialSetUps() - before, banned ? 1 : 0);
        stepFrames(1);
    }
}

TEST_F(GameApplicationTest, TheBackgroundStoresTheOfflineStartAndStopsTheLoopUntilTheForeground) {
    signedInUser();
    auto clock = std::make_shared<engine::ManualClock>();
    // Installed before the launch, so that the times taken from then on come from the manual clock
    // and the stored second can be foretold.
    engine::setClock(clock);
    ASSERT_TRUE(app.launch());
    stepFrames(2);
    countBackgroundEvents();
    // The clock moves on after the launch and the cached time is refreshed with it. A stored value
    // left from the launch would be 42 s too early and fail the check.
    clock->advanceSeconds(42);
    Util::updateNow();

    LogCapture log;
    app.enterBackground();
    EXPECT_EQ(backgroundEvents(), 1);  // to the launch's bus, with no battle world listening
    // The time is stored in whole seconds: the division of the nanoseconds drops the rest. The
    // value is read back as committed text, so one kept in memory alone would not do.
    EXPECT_EQ(committedInt(SaveKeys::LAST_ENEMY_BEAT_TIME),
              std::to_string(static_cast<std::int64_t>(clock->nowNanos() / 1'000'000'000)));
    EXPECT_TRUE(engine::Director::getInstance()->isMainLoopStopped());
    EXPECT_EQ(analytics->calls().back(), "stopSession");
    EXPECT_TRUE(log.contains("バックグラウンドへ"));
    // The total of frames shows whether the loop really stands still: three steps in the
    // background leave it unchanged, three after the return add exactly three.
    const auto frames = engine::Director::getInstance()->getTotalFrames();
    stepFrames(3);
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), frames);

    app.enterForeground();
    EXPECT_FALSE(engine::Director::getInstance()->isMainLoopStopped());
    EXPECT_EQ(analytics->calls().back(), "startSession");
    EXPECT_TRUE(log.contains("バックグラウンドから復帰"));
    stepFrames(3);
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), frames + 3);
    settle();
    engine::setClock(nullptr);
}

// The files a damaged save.db was set aside as, in the writable folder.
std::vector<std::filesystem::path> setAsideSaves() {
    // Looks at the current writable folder without going into subfolders. The order of the entries
    // is not fixed, so the callers check that there is exactly one before they use the first.
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(engine::FileUtils::getInstance()->getWritablePath()))
        if (entry.path().filename().string().starts_with("save.db.damaged-")) kept.push_back(entry.path());
    return kept;
}

// A sound save database with a few rows, written without the save store.
std::string soundSaveBytes(const std::filesystem::path& path) {
    {
        // The database object ends with its block, before the file is read. The statements run in
        // the listed order, tables first, then their indexes and rows. The result is the file's
        // bytes, from which each case can make its own damaged copy.
        SQLite db(path.string(), apitest::kKey);
        for (const char* sql : {"CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)",
                                "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)",
                                "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\")",
                                "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\")",
                                "INSERT INTO savedata_int (key, value) VALUES ('isFirstBoot', 1), ('level', 40)",
                                "INSERT INTO savedata_text (key, value) VALUES ('token', 'earlier-token')"})
            db.prepare(sql)->exec();
    }
    return kvlma::test::readFile(path);
}

// save.db damaged on the device: set aside byte for byte before anything reads it, the player told
// once, and the launch goes on as without a save, so the restore-or-start scene offers the backup.
// An empty save.db (a first start killed before its first flush) is simply no save.
TEST_F(GameApplicationTest, ADamagedSaveIsSetAsideAndTheLaunchGoesOnAsWithoutOne) {
    const std::string sound = soundSaveBytes(tempPath() / "sound.db");
    const engine::Device::MessageBox told{Define::SAVE_DATA_DAMAGED_DIALOG[4 + 1], Define::SAVE_DATA_DAMAGED_DIALOG[1]};
    for (const savedamage::Case& c : savedamage::kCases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps the set-aside files apart, so one kept file can
        // be expected per damaged case. The last part of the test comes back to one of these
        // folders.
        const std::filesystem::path folder = tempPath() / "game" / c.name;
        std::filesystem::create_directories(folder);
        engine::FileUtils::getInstance()->setWritablePath(folder.string() + "/");
        const std::string damaged = savedamage::damage(sound, c.kind);
        kvlma::test::writeFile(savePath(), damaged);
        // The message boxes add up over the rounds, so the number before the launch is the base
        // for the check: one more for a damaged save, none for an empty one.
        const std::size_t boxes = engine::Device::messageBoxes().size();

        GameApplication launch;
        ASSERT_TRUE(launch.launch());
        stepFrames(1);
        EXPECT_NE(runningLayer<SavedataLoadScene>(), nullptr);
        const auto kept = setAsideSaves();
        if (c.damaged) {
            ASSERT_EQ(kept.size(), 1u);
            // Compared inside EXPECT_TRUE so that a failure prints the short message and not two
            // binary files.
            EXPECT_TRUE(kvlma::test::readFile(kept[0]) == damaged) << "the kept file differs from the damaged one";
            // The damaged file has been moved, not copied: nothing is left under the name save.db,
            // and the launch therefore finds no save.
            EXPECT_FALSE(std::filesystem::exists(savePath()));
            ASSERT_EQ(engine::Device::messageBoxes().size(), boxes + 1);
            EXPECT_EQ(engine::Device::messageBoxes().back(), told);
        } else {
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(engine::Device::messageBoxes().size(), boxes);
        }
        // No save: the background and the foreground only log.
        backgroundPosts = 0;
        // Registered again in each round, after that round's launch, so that a background event of
        // this launch would be counted.
        countBackgroundEvents();
        launch.enterBackground();
        launch.enterForeground();
        EXPECT_EQ(backgroundEvents(), 0);
        EXPECT_EQ(interstitialSetUps(), 0);
        // Ends the test at the first case that fails, because the part after the loop relies on
        // the folders and the number of message boxes that the rounds leave behind.
        if (HasFailure()) return;
    }

    // A fresh start after a damaged save: the new save is sound and the kept file stays as it was.
    engine::FileUtils::getInstance()->setWritablePath((tempPath() / "game" / savedamage::kCases[1].name).string() +
                                                      "/");
    // Taken from the folder of the second case, which has to be a damaging one: it holds one
    // set-aside file and no save.db.
    const auto kept = setAsideSaves();
    ASSERT_EQ(kept.size(), 1u);
    const std::string damaged = kvlma::test::readFile(kept[0]);
    ASSERT_TRUE(app.launch());
    stepFrames(1);
    // The total of the whole test: the rounds above account for all 5, and this launch adds none,
    // since it finds no save.db to examine.
    EXPECT_EQ(engine::Device::messageBoxes().size(), 5u) << "told again about a save already set aside";
    auto* load = runningLayer<SavedataLoadScene>();
    ASSERT_NE(load, nullptr);
    scenetest::tapOn(load->getTapToStartButton());
    stepFrames(1);
    EXPECT_NE(runningLayer<SplashScene>(), nullptr);
    // Set in the store first; the move to the background writes it out, and the committed value
    // read below shows that the new save.db takes writes.
    store()->set(SaveKeys::LEVEL, 3);
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(committedInt(SaveKeys::LEVEL), "3");
    EXPECT_EQ(AppSetting::saveDbProblem(savePath(), apitest::kKey, true), "");
    // Checked after the new save has been created and written, so neither step has touched the
    // file that was set aside.
    EXPECT_TRUE(kvlma::test::readFile(kept[0]) == damaged);
    EXPECT_EQ(setAsideSaves().size(), 1u);
}

// A battle world is running: the background stores its playing time, the foreground restarts the
// measure and turns the time away into offline gold and its reminder.
class GameApplicationWorldTest : public worldtest::WorldTest {};

TEST_F(GameApplicationWorldTest, TheWorldKeepsItsPlayingTimeAndCountsTheTimeAway) {
    GameApplication app;
    ASSERT_EQ(save()->confirmSQLite(), SQLITE_OK);  // the launch's first flush: save.db is there from then on
    save()->setTotalPlayingTime(std::chrono::seconds(100));
    // The measure starts here, on top of the 100 s already stored. After 30 s on the clock the
    // move to the background stores 100 + 30 = 130 s.
    world->startMeasureTotalPlayingTime();
    clock->advanceSeconds(30);
    Util::updateNow();

    app.enterBackground();
    EXPECT_EQ(save()->getTotalPlayingTime(), std::chrono::seconds(130));
    EXPECT_TRUE(engine::Director::getInstance()->isMainLoopStopped());
    // The reminder under number 1 is not there yet, so its presence after the return comes from
    // the foreground step.
    EXPECT_EQ(activity->scheduledNotifications().count(1), 0u);

    // Unlike above, the test does not refresh the cached time after this jump, so the return
    // itself has to cope with a clock that is an hour further on.
    clock->advanceSeconds(3600);
    app.enterForeground();
    // Had the measure run on while the game was away, this would be 130 + 3600 = 3730 s.
    EXPECT_DOUBLE_EQ(world->getTotalPlayingTime(), 130.0);  // the hour away is not playing time
    EXPECT_EQ(activity->scheduledNotifications().count(1), 1u);
    EXPECT_FALSE(engine::Director::getInstance()->isMainLoopStopped());
}

}  // namespace
