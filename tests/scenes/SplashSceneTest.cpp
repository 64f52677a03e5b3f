// The splash scene against the loopback game and asset server: the catalog, the download queue and
// its markers, downloading and unpacking archives (the build's real ones and small made ones), the
// retry of a failed round, the progress bar, the texture preload and the hand-over by boot stage.
#include "game/scenes/SplashScene.h"

#include <zip.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/Model.h"
#include "game/core/models/NpcModel.h"
#include "game/online/ConnectionWarning.h"
#include "game/scenes/FirstBootScene.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/assets/AssetPacker.h"

namespace {

namespace fs = std::filesystem;
using gameserver::Endpoint;
using kvlma::test::kFrame;
using kvlma::test::LogCapture;
using kvlma::test::writeFile;
using Entries = std::vector<std::pair<std::string, std::string>>;

// A zip archive with the entries in the given order (deflated).
std::string makeZip(const fs::path& path, const Entries& entries) {
    // ZIP_TRUNCATE drops what an archive at this path held before, so a test can serve the same
    // name twice with different contents. ZIP_CREATE covers the first time, when the file does not
    // exist yet.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (archive == nullptr) return "";
    for (const auto& [name, bytes] : entries) {
        // A name with a trailing slash becomes a folder entry of its own, and the bytes paired
        // with it are ignored.
        if (name.ends_with("/")) {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The last argument (0) leaves the buffer with the caller: libzip does not free it and
        // reads it no earlier than zip_close(). The strings in `entries` must therefore outlive
        // the close, which the reference parameter ensures.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // Once added, the source belongs to the archive. After a failed add it still belongs to
        // the caller and has to be freed here.
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0)
            zip_source_free(source);
    }
    // libzip compresses and writes at the close, so the digest must be taken after it. Hashing
    // earlier would find no finished file.
    EXPECT_EQ(zip_close(archive), 0);
    return assets::md5OfFile(path);
}

std::string readFile(const fs::path& path) {
    // An absent file reads as "<missing>" instead of as empty text, so a comparison with expected
    // contents fails visibly, and an EXPECT_NE against a digest also holds when there is no file.
    return engine::FileUtils::getInstance()->readFile(path.string()).value_or("<missing>");
}

// Every file under the folder whose name ends in the suffix.
std::vector<std::string> filesEndingIn(const fs::path& folder, const std::string& suffix) {
    // The folder itself must exist, as the iterator throws otherwise. Folders inside it whose
    // names end in the suffix are listed too, and the order is unspecified.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().string().ends_with(suffix)) found.push_back(entry.path().string());
    return found;
}

// Writes a smaller uncompressed size into both headers of the archive's only entry, as an archive
// that hides how much it unpacks to would.
void understateSize(const fs::path& path, std::uint32_t size) {
    // In the zip format the uncompressed size sits 22 bytes into the local file header (PK\3\4)
    // and 24 bytes into the central directory record (PK\1\2). Both are patched so that they
    // agree. find() returns the first match, which is why the archive may hold just one entry.
    std::string bytes = readFile(path);
    for (const auto& [signature, offset] : {std::pair{std::string("PK\3\4", 4), 22}, {std::string("PK\1\2", 4), 24}}) {
        const auto at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        // Zip fields are little-endian, so the lowest byte goes first: a size of 10 is written as
        // 0A 00 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    writeFile(path, bytes);
}

// A signed-in player whose cache folder is tempPath()/game, the loopback server serving
// tempPath()/assets as the asset server, and the shipped layouts and loading animation on the
// search path. No scene runs until start().
class SplashSceneTest : public apitest::ApiTest {
protected:
    // The base set-up has to come first, because the server and the store used below come from it.
    // The warning flag is static and the device records are shared, so both are reset or a test
    // would see what an earlier one left. Boot stage 1 makes the game scene the default
    // destination, and a test that wants another overrides it before start().
    void SetUp() override {
        ApiTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(std::string(KVLMA_SOURCE_DIR) + "/assets/default_embedded/");
        kvlma::settings::overrideAssetServerUrl(server->assetBaseUrl());
        engine::Device::clearRecords();
        ConnectionWarning::hasWarned = false;
        signedInUser();
        store()->set(SaveKeys::IS_FIRST_BOOT, 1);
    }
    void TearDown() override {
        // Leave the splash before the server goes: its answers must find it gone.
        kvlma::test::runSceneWithLayer();
        // The frame lets the replacement scene take over. After that the raw pointer to the splash
        // layer must not be used, hence the reset on the next line.
        engine::Director::getInstance()->stepFrame(kFrame);
        splash = nullptr;
        // No model keeps a connection to this test's master database for a later test.
        Model::releaseMasterDatabase();
        ApiTest::TearDown();
        kvlma::settings::overrideAssetServerUrl("");
        // The sound manager outlives the test, so music begun by the splash would otherwise still
        // be playing in the next one.
        SoundManager::getInstance()->stopBGM();
    }

    fs::path assetDir() const { return tempPath() / "assets"; }
    // The cache folder is one level below tempPath(), so an archive entry that climbs out with
    // ".." would land in tempPath(), where a test can look for it.
    fs::path cacheDir() const { return tempPath() / "game"; }

    // Serves a catalog of the given archives ("size" as given, "md5" of the served file).
    void serveCatalog(const std::vector<assets::ArchiveInfo>& archives) {
        // The catalog lies beside the archives it lists. It is a snapshot: changing an archive
        // afterwards leaves the old size and digest in it until this is called again.
        assets::writeCatalog(archives, assetDir() / "catalog.json");
    }
    // Serves one archive made of the entries; the answer is its catalog record with `size`.
    assets::ArchiveInfo serveZip(const std::string& name, const Entries& entries, std::uint64_t size = 0) {
        // The archive is written but not listed; the caller passes the returned record to
        // serveCatalog(). A `size` of 0 means the real file size, while another value is what the
        // catalog will claim, whatever the file's length. The digest is that of the written file
        // in both cases.
        const fs::path path = assetDir() / name;
        const std::string md5 = makeZip(path, entries);
        return {name, size != 0 ? size : fs::file_size(path), md5};
    }

    // Runs a new splash scene and finds its layer among the scene's children. It can be called
    // again within a test to play a second launch: the cache folder, the save data and the
    // server's request counts carry over, while `splash` and `gameSeconds` start anew.
    void start() {
        engine::Director::getInstance()->runWithScene(SplashScene::createScene());
        engine::Director::getInstance()->stepFrame(kFrame);
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        ASSERT_NE(scene, nullptr);
        for (engine::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<SplashScene*>(child)) splash = layer;
        ASSERT_NE(splash, nullptr);
        // The frame stepped above already counts, so limits given to runUntil() are measured from
        // the start of the scene.
        gameSeconds = kFrame;
    }

    // Frames of 1/30 s, letting transfers land before each, until the condition holds or the game
    // time limit passes.
    bool runUntil(const std::function<bool()>& condition, float limitSeconds = 30.0f) {
        // The limit is a point on the game clock since start(), not a duration:
        // runUntil(condition, 4.5f) called at 4.0 s runs for half a second. Wrapped in
        // EXPECT_FALSE, the call shows that the condition stayed false at each check up to that
        // point.
        while (gameSeconds < limitSeconds) {
            if (condition()) return true;
            // Transfers take real time while game time advances by a fixed step, so without this
            // pause the game clock could reach its limit before the loopback server had answered.
            static_cast<void>(mlt::Http::waitForIdle(std::chrono::milliseconds(20)));  // a short pause at most
            engine::Director::getInstance()->stepFrame(kFrame);
            gameSeconds += kFrame;
        }
        // The loop tests before stepping, so the outcome of the last frame still has to be looked
        // at here.
        return condition();
    }
    bool runFor(float seconds) {
        // Turns a duration into a point on the game clock. The limit lies a second beyond it, so
        // the condition ends the run and the result is true. Time moves in whole frames, so the
        // stop can come up to one frame late.
        const float until = gameSeconds + seconds;
        return runUntil([&] { return gameSeconds >= until; }, until + 1.0f);
    }
    // The splash names its next scene when it decides to leave, while the layer still exists. Call
    // this before the scene is replaced, as it reads through `splash`.
    bool movedOn() { return !splash->getChosenScene().empty(); }

    // Borrowed from the running scene and set by start(). It dangles once that scene is replaced,
    // so tests that play on past the hand-over clear it.
    SplashScene* splash = nullptr;
    // Game time in seconds since the latest start(), advanced by runUntil() alone.
    float gameSeconds = 0.0f;
};

TEST_F(SplashSceneTest, DownloadsAndUnpacksTheBuildsArchivesThenStartsWithoutDownloadingAgain) {
    // The build leaves two trees here: the archives with their catalog, and under "cache" the
    // files those archives should unpack to.
    const fs::path built = fs::path(KVLMA_BINARY_DIR) / "assets";
    for (const auto& entry : fs::directory_iterator(built / "archives"))
        fs::copy_file(entry.path(), assetDir() / entry.path().filename());
    const auto catalog = SplashScene::parseCatalog(readFile(assetDir() / "catalog.json"));
    ASSERT_FALSE(catalog.empty());

    start();
    ASSERT_TRUE(runUntil([&] { return movedOn(); }));
    // The catalog's own request is not counted under Endpoint::Asset, so the number equals that of
    // the archives.
    EXPECT_EQ(count(Endpoint::Asset), catalog.size());
    std::int64_t total = 0;
    for (const auto& zip : catalog) {
        EXPECT_EQ(readFile(cacheDir() / zip.name), zip.md5) << "the archive is replaced by its marker";
        total += zip.size;
    }
    EXPECT_EQ(splash->getTotalBytes(), total);
    EXPECT_EQ(splash->getDoneBytes(), total);
    // Every file of the unpacked tree the asset tool lays out is in the cache folder, byte for byte.
    std::size_t files = 0;
    // The comparison runs from the expected tree to the cache folder, so additional files in the
    // cache, such as the markers, do not matter.
    for (const auto& entry : fs::recursive_directory_iterator(built / "cache")) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), built / "cache");
        ASSERT_EQ(readFile(cacheDir() / relative), readFile(entry.path())) << relative;
        ++files;
    }
    // Guards against an empty or nearly empty expected tree, with which the loop above would pass
    // without having compared much.
    EXPECT_GT(files, 10u);
    EXPECT_EQ(count(Endpoint::Overwrite), 1u);
    EXPECT_TRUE(server->waitForRequests(Endpoint::UserSavedata, 1, std::chrono::seconds(10)))
        << "the save data goes up as the splash moves on";

    // The next start finds every marker: nothing is fetched and the bar never shows.
    const std::size_t fetched = count(Endpoint::Asset);
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(splash->getTotalBytes(), 0);
    EXPECT_EQ(splash->getDownloadRounds(), 0);
    ASSERT_TRUE(runUntil([&] { return movedOn(); }));
    EXPECT_FALSE(splash->getDownloadBar()->isVisible());
    EXPECT_EQ(count(Endpoint::Asset), fetched);
}

TEST_F(SplashSceneTest, ShowsAtLeastTwoSecondsThenPreloadsAndWaitsTwoMoreBeforeMovingOn) {
    serveCatalog({});
    start();
    // With an empty catalog there is nothing to queue, so the archives are ready almost at once
    // and the waits that follow come from the splash's own timing.
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }, 1.0f));
    // (To 1.95 s: frame times are summed in single precision, so the 60th frame may pass 2 s.)
    EXPECT_FALSE(runUntil([&] { return count(Endpoint::Overwrite) > 0 || splash->getState() != 1; }, 1.95f))
        << "no overwrite request in the first two seconds";
    ASSERT_TRUE(runUntil([&] { return splash->getState() == SplashScene::TEXTURES_LOADED; }, 3.0f));
    EXPECT_EQ(count(Endpoint::Overwrite), 1u);
    EXPECT_TRUE(splash->isOverwriteAnswered());
    // Two seconds of showing plus two of preloading put the move at about 4 s on the game clock.
    // The check ends at 3.95 s for the same rounding reason as above, and the next one allows
    // until 4.5 s.
    EXPECT_FALSE(runUntil([&] { return movedOn(); }, 3.95f)) << "two more seconds once the preload started";
    ASSERT_TRUE(runUntil([&] { return movedOn(); }, 4.5f));
    // The state returns from TEXTURES_LOADED to WORKING when the splash moves on, so
    // TEXTURES_LOADED has to be caught before that.
    EXPECT_EQ(splash->getState(), SplashScene::WORKING);
    EXPECT_TRUE(server->waitForRequests(Endpoint::UserSavedata, 1, std::chrono::seconds(10)));
    // The preload asked the texture cache for the 22 sheets.
    EXPECT_EQ(SplashScene::preloadTextures().size(), 22u);
}

TEST_F(SplashSceneTest, WaitsForTheOverwriteAnswerBeforeMovingOn) {
    serveCatalog({});
    // The fault must be set before start(), as the overwrite request goes out about two seconds
    // into the scene.
    server->setFault(Endpoint::Overwrite, apitest::stallFault(std::chrono::milliseconds(5000)));
    start();
    ASSERT_TRUE(runUntil([&] { return splash->getState() == SplashScene::TEXTURES_LOADED; }, 4.0f));
    // With a prompt answer the splash has moved on by 4.5 s, as the test before this one shows.
    // Still being here at that time, with the textures loaded, leaves the missing answer as what
    // holds it.
    EXPECT_FALSE(runUntil([&] { return movedOn(); }, 4.5f));
    EXPECT_FALSE(splash->isOverwriteAnswered());
    // The stalled request fails; the answer (any answer) lets the splash go on.
    ASSERT_TRUE(runUntil([&] { return movedOn(); }, 60.0f));
    EXPECT_TRUE(splash->isOverwriteAnswered());
}

TEST_F(SplashSceneTest, TheBootStageChoosesTheNextSceneAndOnlyTheGameSceneFadesTheMusic) {
    serveCatalog({});
    // The scenes after the splash are built from the shipped layouts and the master data, which a
    // real start has downloaded into the cache folder by now.
    engine::FileUtils::getInstance()->addSearchPath(std::string(KVLMA_SOURCE_DIR) + "/assets/default/");
    // Overwriting is allowed because the cache folder may already hold a data.db.
    fs::copy_file(fs::path(KVLMA_BINARY_DIR) / "masterdata" / "data.db", cacheDir() / "data.db",
                  fs::copy_options::overwrite_existing);
    const struct {
        int stage;
        const char* scene;
        bool fades;
    } cases[] = {{0, "FirstBootScene", false}, {1, "GameScene", true}, {2, "PlayerSelectScene", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // The stage is saved before start() so that the splash finds it when it picks the next
        // scene.
        store()->set(SaveKeys::IS_FIRST_BOOT, c.stage);
        start();
        ASSERT_TRUE(runUntil([&] { return movedOn(); }, gameSeconds + 10.0f));
        // Name, fade and music are read right after the decision, while the splash layer is still
        // alive under the transition cover.
        EXPECT_EQ(splash->getChosenScene(), c.scene);
        EXPECT_EQ(SoundManager::getInstance()->isFadeRunning(), c.fades);
        EXPECT_NE(SoundManager::getInstance()->getBgmName().find("E4S02_KvlHonbu_T122_4816_0723"), std::string::npos);
        EXPECT_NE(scenetest::findInRunningScene<TransitionPopup>(), nullptr)
            << "every next scene comes behind a fade to black";

        runFor(0.6f);  // the black cover still fades in
        EXPECT_NE(scenetest::findInRunningScene<SplashScene>(), nullptr);
        // The two runs add up to 1.0 s after the decision, well past the 0.71 s at which the scene
        // is replaced, while the first one stopped at about 0.6 s, short of it.
        runFor(0.4f);  // past 0.66 s + 0.05 s: the scene was replaced
        const bool firstBoot = scenetest::findInRunningScene<FirstBootScene>() != nullptr;
        const bool playerSelect = scenetest::findInRunningScene<PlayerSelectScene>() != nullptr;
        EXPECT_EQ(firstBoot, c.stage == 0);
        EXPECT_EQ(playerSelect, c.stage == 2);
        // The running game scene is asked for through its own accessor, which must give null for
        // the other two stages.
        EXPECT_EQ(GameScene::getRunning() != nullptr, c.stage == 1);
        EXPECT_EQ(scenetest::findInRunningScene<SplashScene>(), nullptr);
        // The layer went away with its scene. The next round's start() sets the pointer again.
        splash = nullptr;
    }
}

TEST_F(SplashSceneTest, ADeletedMarkerFetchesExactlyThatArchiveAgain) {
    const auto a = serveZip("a.zip", {{"default/a.txt", "first"}});
    const auto b = serveZip("b.zip", {{"default/b.txt", "second"}});
    serveCatalog({a, b});
    // Both archives are first marked as present, then one marker is removed. The contents of b.zip
    // were never unpacked here, which lets the last check tell whether the marker alone decides.
    writeFile(cacheDir() / "a.zip", a.md5);
    writeFile(cacheDir() / "b.zip", b.md5 + "bytes after the digest are not compared");
    fs::remove(cacheDir() / "a.zip");
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    // The total covers the queued archives, not the whole catalog: b.zip is present and adds
    // nothing.
    EXPECT_EQ(splash->getTotalBytes(), static_cast<std::int64_t>(a.size));
    const auto requests = server->requests(Endpoint::Asset);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/assets/a.zip");
    EXPECT_EQ(readFile(cacheDir() / "default/a.txt"), "first");
    // The marker was believed without a look at the files it stands for, so b.txt is still absent.
    EXPECT_FALSE(fs::exists(cacheDir() / "default/b.txt"));
}

TEST_F(SplashSceneTest, AFailureInTheThirdArchiveRestartsTheRoundFromTheFirstAfterOneSecond) {
    const auto a = serveZip("a.zip", {{"default/a.txt", "a"}});
    const auto b = serveZip("b.zip", {{"default/b.txt", "b"}});
    const auto c = serveZip("c.zip", {{"default/c.txt", "c"}});
    serveCatalog({a, b, c});
    // The asset server does not have the third archive at first: the round fails there.
    fs::rename(assetDir() / "c.zip", assetDir() / "c.zip.later");
    LogCapture log;
    start();
    ASSERT_TRUE(runUntil([&] { return log.count("retry zip download") == 1; }));
    // The archive comes back during the pause after the failed round, in time for the second.
    fs::rename(assetDir() / "c.zip.later", assetDir() / "c.zip");
    const float failedAt = gameSeconds;
    EXPECT_EQ(count(Endpoint::Asset), 3u);
    EXPECT_FALSE(runUntil([&] { return count(Endpoint::Asset) > 3; }, failedAt + 0.9f)) << "a second's pause";
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    std::vector<std::string> paths;
    for (const auto& request : server->requests(Endpoint::Asset)) paths.push_back(request.path);
    // The second round repeats the whole queue, including a.zip and b.zip, which had already been
    // downloaded in the first.
    EXPECT_EQ(paths, (std::vector<std::string>{"/assets/a.zip", "/assets/b.zip", "/assets/c.zip", "/assets/a.zip",
                                               "/assets/b.zip", "/assets/c.zip"}));
    EXPECT_EQ(splash->getDownloadRounds(), 2);
    // The first round adds a and b, its failed c adds nothing, and the second adds a, b and c: 2a
    // + 2b + c. With the total at a + b + c, the done bytes end above it.
    EXPECT_EQ(splash->getDoneBytes(), static_cast<std::int64_t>(2 * a.size + 2 * b.size + c.size))
        << "the finished bytes are not reset for the new round";
    EXPECT_EQ(readFile(cacheDir() / "c.zip"), c.md5);
    EXPECT_TRUE(engine::Device::messageBoxes().empty()) << "a connected device gets no warning";
}

TEST_F(SplashSceneTest, TheBarShowsTheShareOfTheQueuedBytes) {
    // Catalog sizes of 100, 200 and 700 bytes. Every archive is answered late, so the bar can be read
    // while nothing of the current one has arrived: the finished archives' catalog sizes out of 1000.
    const auto a = serveZip("a.zip", {{"default/a.txt", "a"}}, 100);
    const auto b = serveZip("b.zip", {{"default/b.txt", "b"}}, 200);
    const auto c = serveZip("c.zip", {{"default/c.txt", "c"}}, 700);
    serveCatalog({a, b, c});
    gameserver::Fault late;
    late.delay = std::chrono::milliseconds(1500);
    // The delay is real time and applies to each archive, so there are many frames in which the
    // share stands still between two archives.
    server->setFault(Endpoint::Asset, late);  // every archive; while the first waits the share is 0
    LogCapture log;
    start();
    EXPECT_FALSE(splash->getDownloadBar()->isVisible());
    EXPECT_EQ(splash->getProgressBar()->getScaleX(), 0.0f);
    ASSERT_TRUE(runUntil([&] { return count(Endpoint::Asset) == 1; }));
    EXPECT_TRUE(splash->getDownloadBar()->isVisible());
    // Waits for the bar to reach a share instead of reading it at a fixed time, since the moment a
    // transfer ends differs from run to run. The tolerance absorbs single-precision rounding.
    const auto barAt = [&](float scale) {
        return runUntil([&] { return std::abs(splash->getProgressBar()->getScaleX() - scale) < 1e-6f; });
    };
    EXPECT_TRUE(barAt(0.1f)) << "100 of 1000 bytes while the second archive waits";
    EXPECT_TRUE(barAt(0.3f)) << "300 of 1000 bytes while the third archive waits";
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(splash->getTotalBytes(), 1000);
    EXPECT_EQ(splash->getDoneBytes(), 1000);
    // The log carries the share as a percentage with four decimals: 100 of 1000 bytes gives
    // 10.0000, and 300 of 1000 gives 30.0000.
    EXPECT_TRUE(log.contains("10.0000"));
    EXPECT_TRUE(log.contains("30.0000"));
    // Shares at or past 100 % (the real archives are bigger than their stated sizes here) are
    // neither logged nor shown.
    for (const auto& line : log.lines()) {
        // A line made up of digits and dots alone is taken for a logged percentage; other log
        // lines are passed over.
        if (line.find_first_not_of("0123456789.") == std::string::npos) {
            EXPECT_LT(std::stod(line), 100.0) << line;
        }
    }
    // The last archive brings the done bytes to 1000 of 1000, yet the bar keeps the last share
    // below 1 that was shown.
    EXPECT_LT(splash->getProgressBar()->getScaleX(), 1.0f);
}

TEST_F(SplashSceneTest, UnpackingCreatesFoldersReplacesFilesAndKeepsInsideTheCacheFolder) {
    writeFile(cacheDir() / "default/old.txt", "stale");
    // The entries cover a folder entry, a file that replaces an old one, a file whose parent
    // folders have no entries of their own, and two names that climb out of the cache folder. The
    // explicit length 3 keeps the leading zero byte, at which a plain literal would end.
    const auto a = serveZip("a.zip", {{"default/", ""},
                                      {"default/old.txt", "fresh"},
                                      {"default/deep/er/file.bin", std::string("\0\1\2", 3)},
                                      {"../outside.txt", "escaped"},
                                      {"default/../../outside2.txt", "escaped"}});
    serveCatalog({a});
    LogCapture log;
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(readFile(cacheDir() / "default/old.txt"), "fresh");
    EXPECT_EQ(readFile(cacheDir() / "default/deep/er/file.bin"), std::string("\0\1\2", 3));
    // Resolved against the cache folder, "../outside.txt" and "default/../../outside2.txt" both
    // point into tempPath(), so that is where the files would appear.
    EXPECT_FALSE(fs::exists(tempPath() / "outside.txt"));
    EXPECT_FALSE(fs::exists(tempPath() / "outside2.txt"));
    EXPECT_TRUE(log.contains("would leave the cache folder"));
    // Entries refused for their path are skipped without failing the archive: the rest is unpacked
    // and the marker is written.
    EXPECT_EQ(readFile(cacheDir() / "a.zip"), a.md5);
}

TEST_F(SplashSceneTest, AnArchiveThatDoesNotUnpackIsNotMarkedAndIsFetchedAgain) {
    writeFile(assetDir() / "a.zip", "these bytes are not a zip archive");
    // The record matches the served bytes in length (33) and digest, so the download itself is
    // accepted and the failure has to come from the unpacking.
    const auto broken = assets::ArchiveInfo{"a.zip", 33, assets::md5OfFile(assetDir() / "a.zip")};
    serveCatalog({broken});
    LogCapture log;
    start();
    // Waiting for the second retry shows that the round keeps being repeated, not that it was
    // tried once more and then dropped.
    ASSERT_TRUE(runUntil([&] { return log.count("retry zip download") >= 2; }));
    EXPECT_GE(count(Endpoint::Asset), 2u) << "fetched again";
    EXPECT_NE(readFile(cacheDir() / "a.zip"), broken.md5) << "not marked as present";
    EXPECT_EQ(splash->getState(), SplashScene::WORKING);

    // The server gets it right, archive and catalog: the next start unpacks it and marks it.
    const auto fixed = serveZip("a.zip", {{"default/a.txt", "a"}});
    serveCatalog({fixed});
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(readFile(cacheDir() / "default/a.txt"), "a");
    EXPECT_FALSE(fs::exists(cacheDir() / "default/a.txt.unpacking")) << "named like a temp file: skipped";
    EXPECT_EQ(readFile(cacheDir() / "a.zip"), fixed.md5);
}

// A file that cannot be written says why, in the system's own words (here: its temp file's place
// is taken by a folder; on a full disk, "No space left on device").
TEST_F(SplashSceneTest, AnEntryThatCannotBeWrittenNamesTheCause) {
    // An entry is first written beside its target under the name plus ".unpacking". A folder of
    // that name makes creating the temp file fail, while the archive itself is sound.
    fs::create_directories(cacheDir() / "default" / "a.txt.unpacking");
    serveCatalog({serveZip("a.zip", {{"default/a.txt", "a"}})});
    LogCapture log;
    start();
    ASSERT_TRUE(runUntil([&] { return log.count("retry zip download") >= 1; }));
    const std::string temp = (cacheDir() / "default" / "a.txt.unpacking").string();
    // The message gives the entry, the full path of the temp file and the system's text for the
    // error, so the three can be told apart in a log.
    EXPECT_TRUE(log.contains("cannot unpack default/a.txt: cannot create " + temp + ": Is a directory"));
}

TEST_F(SplashSceneTest, NoDownloadWritesTheGamesOwnFilesOrTheMarkers) {
    // The asset server has files under the game's own names, the catalog lists them, and an archive
    // holds entries of those names and of the markers beside the assets it should bring.
    const fs::path junk = tempPath() / "junk";
    writeFile(junk, "these bytes are nobody's save data");
    std::vector<assets::ArchiveInfo> catalog;
    for (const char* name : {"save.db", "request_queue.db", "catalog.json", "data.db", "save.db-journal"}) {
        fs::copy_file(junk, assetDir() / name, fs::copy_options::overwrite_existing);
        // Size and digest are those of the served file, so nothing but the name can be the ground
        // for refusing these records.
        catalog.push_back({name, fs::file_size(junk), assets::md5OfFile(junk)});
    }
    const std::string bytes = readFile(junk);
    const auto b = serveZip("b.zip", {{"default/b.txt", "b"}});
    // The names come in several spellings: "./" in front, a "-journal" ending and a folder called
    // "data.db/". Besides these, the archive carries the marker names of b.zip and of itself, and
    // one name that equals the temp file of an entry beside it.
    const auto a = serveZip("a.zip", {{"save.db", bytes},
                                      {"./request_queue.db", bytes},
                                      {"catalog.json", bytes},
                                      {"request_queue.db-journal", bytes},
                                      {"data.db/", ""},
                                      {"b.zip", bytes},
                                      {"a.zip", bytes},
                                      {"default/a.txt", "a"},
                                      {"default/a.txt.unpacking", "the temp file of a.txt"}});
    // b.zip is queued before a.zip, so its marker already exists when a.zip, which has an entry of
    // that name, is unpacked.
    catalog.push_back(b);
    catalog.push_back(a);
    serveCatalog(catalog);
    // Taken before the splash starts, so the later comparison covers the whole run up to the
    // hand-over.
    const std::string queueBefore = readFile(cacheDir() / "request_queue.db");
    LogCapture log;
    start();
    ASSERT_TRUE(runUntil([&] { return movedOn(); }));

    std::vector<std::string> paths;
    for (const auto& request : server->requests(Endpoint::Asset)) paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/assets/b.zip", "/assets/a.zip"}))
        << "the game's names are not fetched";
    EXPECT_EQ(committedText("token"), store()->getToken()) << "save.db is intact";
    EXPECT_EQ(readFile(cacheDir() / "request_queue.db"), queueBefore);
    // The cached catalog must be the one fetched from the server, not the bytes the archive holds
    // under that name.
    EXPECT_EQ(readFile(cacheDir() / "catalog.json"), readFile(assetDir() / "catalog.json"));
    // A journal file may or may not exist at this point. If it does not, readFile() gives
    // "<missing>", which differs from the junk as well.
    for (const char* journal : {"save.db-journal", "request_queue.db-journal"})
        EXPECT_NE(readFile(cacheDir() / journal), bytes) << journal;
    EXPECT_FALSE(fs::exists(cacheDir() / "data.db")) << "neither a file nor a folder";
    EXPECT_EQ(readFile(cacheDir() / "b.zip"), b.md5) << "another archive's marker stays";
    EXPECT_EQ(readFile(cacheDir() / "a.zip"), a.md5);
    EXPECT_EQ(readFile(cacheDir() / "default/a.txt"), "a");
    EXPECT_EQ(readFile(cacheDir() / "default/b.txt"), "b");
    // Two separate guards are checked: this loop looks for refused catalog records, the next one
    // for refused entries inside an archive, where the log repeats the name as the archive spells
    // it.
    for (const char* name : {"save.db", "request_queue.db", "catalog.json", "data.db", "save.db-journal"})
        EXPECT_TRUE(log.contains("catalog entry \"" + std::string(name) + "\" would overwrite a file of the game"))
            << name;
    for (const char* name :
         {"save.db", "./request_queue.db", "catalog.json", "request_queue.db-journal", "data.db/", "b.zip", "a.zip"})
        EXPECT_TRUE(log.contains("entry \"" + std::string(name) + "\" would overwrite a file of the game")) << name;
}

TEST_F(SplashSceneTest, AnArchiveWhoseBytesAreNotTheCatalogsIsNeitherUnpackedNorMarked) {
    const auto good = serveZip("a.zip", {{"default/a.txt", "good"}});
    // A copy of the right archive is put aside, because serving the second one overwrites a.zip in
    // the asset folder.
    fs::copy_file(assetDir() / "a.zip", tempPath() / "good.zip");
    serveCatalog({good});
    // The returned record is dropped on purpose: the catalog keeps the digest of the first
    // archive, so the served bytes no longer match it.
    serveZip("a.zip", {{"default/a.txt", "other"}, {"default/more.txt", "more"}});  // what the server has at first
    LogCapture log;
    start();
    ASSERT_TRUE(runUntil([&] { return log.count("retry zip download") == 1; }));
    EXPECT_TRUE(log.contains("a.zip has the digest"));
    EXPECT_FALSE(fs::exists(cacheDir() / "default/a.txt"));
    EXPECT_FALSE(fs::exists(cacheDir() / "default/more.txt"));
    EXPECT_NE(readFile(cacheDir() / "a.zip"), good.md5) << "not marked as present";
    // Bytes count as done once the archive has passed its check, so the rejected transfer leaves
    // the sum at 0.
    EXPECT_EQ(splash->getDoneBytes(), 0) << "a failed download";

    // The catalog's bytes arrive with the next round, a second later.
    fs::copy_file(tempPath() / "good.zip", assetDir() / "a.zip", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(splash->getDownloadRounds(), 2);
    EXPECT_EQ(readFile(cacheDir() / "default/a.txt"), "good");
    EXPECT_EQ(readFile(cacheDir() / "a.zip"), good.md5);
}

TEST_F(SplashSceneTest, AnArchiveThatUnpacksToFarMoreThanItsSizeIsRefusedWithNothingWritten) {
    // Eight megabytes of zeros deflate to a few kilobytes: far past 64 times the archive's size.
    const std::string zeros(8u << 20, '\0');
    const auto bomb = serveZip("a.zip", {{"default/first.txt", "first"}, {"default/zeros.bin", zeros}});
    ASSERT_LT(bomb.size * 64, zeros.size());
    serveCatalog({bomb});
    LogCapture log;
    start();
    ASSERT_TRUE(runUntil([&] { return log.count("retry zip download") == 1; }));
    EXPECT_TRUE(log.contains("a.zip would unpack to more than " + std::to_string(SplashScene::unpackLimit(bomb.size))));
    // The small first.txt comes before the zeros and would fit on its own. That it is missing too
    // shows the sum is checked before the first entry is written.
    EXPECT_FALSE(fs::exists(cacheDir() / "default")) << "nothing of it is written";
    EXPECT_TRUE(filesEndingIn(cacheDir(), ".unpacking").empty());
    EXPECT_NE(readFile(cacheDir() / "a.zip"), bomb.md5) << "not marked as present";
    EXPECT_FALSE(splash->areArchivesReady());
}

TEST_F(SplashSceneTest, AnArchiveReplacingTheMasterDatabaseIsReadThroughFreshModels) {
    const fs::path built = fs::path(KVLMA_BINARY_DIR) / "masterdata" / "data.db";
    fs::copy_file(built, cacheDir() / "data.db");
    // The new master data: every hero's resource and every level's row changed.
    const fs::path changed = tempPath() / "changed.db";
    fs::copy_file(built, changed);
    {
        // The block closes the connection before the file is read into the archive, so the changes
        // are complete on disk by then.
        SQLite db(changed.string(), kvlma::settings::masterDbKey());
        db.prepare("UPDATE Npcs SET resource = 'new/' || resource")->exec();
        db.prepare("UPDATE levels SET reset_relic = reset_relic + 1000")->exec();
    }
    // Reading these rows makes the models open the old database and load from it. The values are
    // copied out, so the later comparison does not depend on model objects that the replacement
    // may discard.
    const std::string resource = NpcModel::getInstance()->get(1)->resource;
    const int relic = LevelModel::getInstance()->get(1)->reset_relic;
    // As an entry inside an archive, data.db is a regular file to unpack, although the catalog may
    // not list an archive under that name.
    const auto data = serveZip("data.zip", {{"data.db", readFile(changed)}});
    serveCatalog({data});
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(readFile(cacheDir() / "data.db"), readFile(changed));

    EXPECT_EQ(NpcModel::getInstance()->get(1)->resource, "new/" + resource) << "a hero read before";
    // Hero 1 was read before the swap and hero 2 was not. Checking both covers a row that might
    // have been kept as well as one read through a connection that might have stayed open.
    EXPECT_EQ(NpcModel::getInstance()->get(2)->resource.rfind("new/", 0), 0u) << "a hero not read before";
    EXPECT_EQ(LevelModel::getInstance()->get(1)->reset_relic, relic + 1000);
    ASSERT_NE(LevelModel::getInstance()->get(250), nullptr);
    EXPECT_GE(LevelModel::getInstance()->get(250)->reset_relic, 1000);
    ASSERT_TRUE(runUntil([&] { return movedOn(); }));
}

TEST(SplashSceneUnzip, AnEntryLongerThanItClaimsLeavesTheOldFileAndNoPart) {
    kvlma::test::TempDir dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.withSlash());
    writeFile(dir.path() / "default/old.txt", "stale");
    // The entry really unpacks to 100,000 bytes, while both headers are then made to claim 10.
    makeZip(dir.path() / "a.zip", {{"default/old.txt", std::string(100000, 'x')}});
    understateSize(dir.path() / "a.zip", 10);
    LogCapture log;
    // The claimed 10 bytes lie far below the limit of 64,000, so the check made up front lets the
    // archive through and the surplus has to be noticed while the entry is being written.
    EXPECT_FALSE(SplashScene::unzip({"a.zip", 1000, ""}, {"a.zip"}, SplashScene::unpackLimit(1000)));
    EXPECT_TRUE(log.contains("cannot unpack default/old.txt"));
    // The old file survives because the new contents go to a temp file first, which is removed
    // when the entry fails.
    EXPECT_EQ(readFile(dir.path() / "default/old.txt"), "stale");
    EXPECT_TRUE(filesEndingIn(dir.path(), ".unpacking").empty());

    // The limit: 64 times the archive, never past 512 MiB.
    EXPECT_EQ(SplashScene::unpackLimit(1000), 64000u);
    // 64 times 2^40 bytes would be 2^46, so the cap of 512 MiB (2^29) applies.
    EXPECT_EQ(SplashScene::unpackLimit(std::uint64_t{1} << 40), std::uint64_t{512} << 20);
}

TEST_F(SplashSceneTest, AnOfflineDeviceIsWarnedOnceAndDownloadsAnyway) {
    const auto a = serveZip("a.zip", {{"default/a.txt", "a"}});
    serveCatalog({a});
    // Status 0 reports the device as offline to the game. The loopback server can still be
    // reached, which is why the download succeeds all the same.
    activity->setConnectionStatus(0);
    store()->set(SaveKeys::LANGUAGE_TYPE, 0);  // the warning comes in the saved language: English here
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    EXPECT_EQ(engine::Device::messageBoxes(),
              (std::vector<engine::Device::MessageBox>{
                  {"Please ensure you're downloading from a location with a good connection.", "Downloading"}}));
    EXPECT_TRUE(SplashScene::hasWarned);
    EXPECT_TRUE(ConnectionWarning::hasWarned) << "one flag with the catalog fetch";

    // Warned once per process: a later start with downloads says nothing.
    fs::remove(cacheDir() / "a.zip");
    start();
    ASSERT_TRUE(runUntil([&] { return splash->areArchivesReady(); }));
    // The round count belongs to the new splash layer and so starts again at 0, unlike the warning
    // flags, which outlive it.
    EXPECT_EQ(splash->getDownloadRounds(), 1);
    EXPECT_EQ(engine::Device::messageBoxes().size(), 1u);
}

TEST_F(SplashSceneTest, ShowsTheLogoAndDescriptionsOfThePlayersLanguage) {
    serveCatalog({});
    // The saved codes and the index used in the layout differ: code 9 selects description_0, 0
    // selects description_1, 1 selects description_2 and 19 selects description_3.
    const struct {
        int languageType;  // the engine's code, as saved under "language_type"
        int lang;
    } cases[] = {{9, 0}, {0, 1}, {1, 2}, {19, 3}};
    for (const auto& c : cases) {
        store()->set(SaveKeys::LANGUAGE_TYPE, c.languageType);
        start();
        engine::Node* root = splash->getChildren().front();
        engine::Node* screen = root->getChildByName("splash");
        // Index 0 is the one language for which this logo is hidden; the other three share it.
        EXPECT_EQ(screen->getChildByName("logo_en")->isVisible(), c.lang != 0) << c.lang;
        // Both the download bar and the wait animation carry four descriptions, and exactly the
        // one whose number is the language index may show.
        for (engine::Node* parent : {splash->getDownloadBar(), splash->getWaitAnimationBase()})
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(parent->getChildByName("description_" + std::to_string(i))->isVisible(), i == c.lang)
                    << c.lang << " " << i;
        for (const char* hidden : {"restore_overlay", "tap_to_start_btn", "restore_btn"})
            EXPECT_FALSE(screen->getChildByName(hidden)->isVisible()) << hidden;
        EXPECT_FALSE(root->getChildByName("window")->isVisible());
        EXPECT_FALSE(root->getChildByName("loading")->isVisible());
    }
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("fontPath", ""), "lumaform/font/sourcehansansCN.otf");
}

TEST_F(SplashSceneTest, TheLoadingAnimationFollowsTheWaitAnimationsFadeIn) {
    serveCatalog({});
    start();
    ASSERT_NE(splash->getLoadingPlayer(), nullptr);
    EXPECT_EQ(splash->getLoadingPlayer()->getAlpha(), 0);
    runFor(0.45f);
    EXPECT_EQ(splash->getWaitAnimationBase()->getOpacity(), 0) << "half a second's wait";
    EXPECT_EQ(splash->getLoadingPlayer()->getAlpha(), 0);
    runFor(0.3f);
    // The player takes the node's opacity in the scene's update, before the frame's actions.
    const int opacity = splash->getWaitAnimationBase()->getOpacity();
    // Half a frame is enough to ask for: the condition fails at once and holds after a single
    // step, so exactly one frame runs.
    runFor(kFrame / 2);
    const int alpha = splash->getLoadingPlayer()->getAlpha();
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 255);
    EXPECT_EQ(alpha, opacity);
    runFor(0.5f);
    EXPECT_EQ(splash->getLoadingPlayer()->getAlpha(), 255);
}

struct CatalogCase {
    const char* text;
    std::vector<SplashScene::Zip> expected;
};
// GoogleTest finds this function by name and prints the catalog text for a failing case, where it
// would otherwise dump the struct's raw bytes.
void PrintTo(const CatalogCase& c, std::ostream* out) { *out << (*c.text != 0 ? c.text : "(empty)"); }

class SplashSceneCatalog : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(SplashSceneCatalog, ParsesInDocumentOrder) {
    const auto list = SplashScene::parseCatalog(GetParam().text);
    // An assertion, since the loop below indexes the expected list by the positions of the parsed
    // one.
    ASSERT_EQ(list.size(), GetParam().expected.size()) << GetParam().text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, GetParam().expected[i].name);
        EXPECT_EQ(list[i].size, GetParam().expected[i].size);
        EXPECT_EQ(list[i].md5, GetParam().expected[i].md5);
    }
}

const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// "z.zip" before "a.zip" tells document order from sorted order. Text that is not one JSON object,
// trailing words included, gives an empty list. A field of the wrong type, a negative size or a
// fraction becomes 0 or "", and the record stays. Names that climb, are absolute, contain a
// backslash, are empty or end in a slash are dropped. So are the game's own files, also when used
// as a folder ("save.db//x.zip"), but "save.dbx" is merely similar and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplashSceneCatalog,
    ::testing::Values(
        CatalogCase{
            R"({"z.zip":{"size":5,"md5":"0123456789abcdef0123456789abcdef"},"a.zip":{"md5":"x","size":7,"x":1}})",
            {{"z.zip", 5, kMd5}, {"a.zip", 7, "x"}}},
        CatalogCase{"not json", {}}, CatalogCase{"[1,2]", {}}, CatalogCase{"", {}},
        CatalogCase{R"({"a.zip":{"size":1,"md5":"m"}} trailing)", {}},
        CatalogCase{R"({"a.zip":{"size":"9","md5":5},"b.zip":3,"c.zip":{"size":-1},"d.zip":{"size":1.5}})",
                    {{"a.zip", 0, ""}, {"b.zip", 0, ""}, {"c.zip", 0, ""}, {"d.zip", 0, ""}}},
        CatalogCase{R"({"../save.db":{},"/etc/x":{},"a/../../b":{},"a\\b":{},"":{},"dir/":{},"ok/a.zip":{"size":2}})",
                    {{"ok/a.zip", 2, ""}}},
        CatalogCase{R"({"save.db":{},"request_queue.db":{},"catalog.json":{},"data.db":{},"save.db-journal":{},)"
                    R"("data.db-journal":{},"save.db//x.zip":{},"catalog.json/a.zip":{},"save.dbx":{"size":4}})",
                    {{"save.dbx", 4, ""}}}));

TEST(SplashSceneMarker, CountsAnArchiveAsPresentOnlyWhenItsFirst32BytesAreTheDigest) {
    kvlma::test::TempDir dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.withSlash());
    // The second row has further bytes after a matching digest and still counts. The fifth differs
    // in its last character. In the sixth, file and digest agree but have 31 characters, and a
    // digest that is not 32 long is not accepted even on a full match.
    const struct {
        const char* file;  // nullptr: no file
        std::string md5;
        bool present;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", kMd5, true},
        {"0123456789abcdef0123456789abcdefPK\3\4...", kMd5, true},
        {nullptr, kMd5, false},
        {"0123456789abcdef", kMd5, false},
        {"0123456789abcdef0123456789abcdee", kMd5, false},
        {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcde", false},  // 31 characters
        {"", "", false},
    };
    for (const auto& c : cases) {
        // Removes the file of the previous row, so that the row without a file really has none.
        fs::remove(dir.path() / "a.zip");
        if (c.file != nullptr) writeFile(dir.path() / "a.zip", c.file);
        EXPECT_EQ(SplashScene::isPresent({"a.zip", 1, c.md5}), c.present) << (c.file ? c.file : "(none)");
    }
}

}  // namespace
