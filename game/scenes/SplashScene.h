#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
namespace ui {
class Widget;
}
}  // namespace engine
namespace ss {
class Player;
}

// The loading screen every start passes through once the save database exists. It brings the
// asset archives of the cache folder up to date with the game server's catalog (download, unpack,
// mark), preloads the character, effect and layout textures, asks for a pending save overwrite,
// uploads the save data and then hands over to the scene the boot stage calls for.
//
// The catalog ("catalog.json") is one JSON object: each member names an archive (its file name, its
// path on the asset server and in the cache folder) and holds its "size" in bytes and its "md5" as
// 32 hexadecimal characters, taken in document order. Once an archive has been downloaded and
// unpacked, the archive file itself is overwritten by its md5 text: that file is the marker, and an
// archive counts as present when the marker's first 32 bytes equal the catalog's md5.
//
// The back key does nothing here (this is a plain layer, not a scene-base layer).
class SplashScene : public engine::Layer {
public:
    struct Zip {
        std::string name;
        std::int64_t size = 0;  // bytes, as the catalog states them
        std::string md5;
    };

    // The state of the scene's flow (see update).
    enum State { WORKING = 0, ARCHIVES_READY = 1, TEXTURES_LOADED = 2 };

    // The connection warning was shown in this process; shared with the catalog fetch.
    static bool& hasWarned;

    // Makes sure the time manager (with its time points loaded) and the advertisement manager
    // exist, stores the language's font under "fontPath" and builds a scene holding a new splash.
    [[nodiscard]] static engine::Scene* createScene();
    [[nodiscard]] static SplashScene* create();

    [[nodiscard]] bool init() override;
    void update(float dt) override;

    // ---- catalog and archives ----
    // The catalog file's bytes (empty when it cannot be read).
    static std::string readCatalog(const std::string& path);
    // One entry per member of the root object, in document order; empty for text that is not a
    // JSON object. A member whose name would leave the cache folder, or would overwrite one of the
    // game's own files there (see isGameFile; "data.db" too, which only comes inside an archive), is
    // left out (logged); a "size" that is not a non-negative integer reads as 0, an "md5" that is
    // not a text as "".
    static std::vector<Zip> parseCatalog(const std::string& text);
    // True when a name in the cache folder is one of the files the game keeps there (or a path
    // below one): "save.db", "request_queue.db", "data.db" and their journals, "catalog.json".
    // Names are compared as the file system sees them ("./save.db" and "x//y" fold).
    static bool isGameFile(const std::string& name);
    // True when the marker file of the archive in the cache folder starts with its 32-character md5.
    static bool isPresent(const Zip& zip);
    // The archives that are not present, in catalog order; their sizes are added to totalBytes.
    std::deque<Zip> createDownloadQueue(const std::vector<Zip>& list);
    // Starts a download round over the queue (state ARCHIVES_READY at once when it is empty); a
    // failed round is started again from its first archive after 1 s, without limit.
    void startDownloadResources(std::deque<Zip> queue);
    // Downloads the queue's archives one after another; done(true) once all are in, done(false) at
    // the first failure.
    void downloadResources(std::deque<Zip> queue, std::function<void(bool)> done);
    // Fetches one archive from the asset server into the cache folder, checks it against the
    // catalog's md5, unpacks it and writes its marker; done(false) when the transfer, the digest,
    // the unpacking or the marker fails.
    void download(const Zip& zip, std::function<void(bool)> done);
    // True when the file at cache folder + name has the catalog's md5 (hexadecimal, either case).
    static bool hasCatalogDigest(const Zip& zip);
    // The most an archive of that many bytes may unpack to: 64 times its size, and never more than
    // 512 MiB.
    static std::uint64_t unpackLimit(std::uint64_t archiveBytes);
    // Unpacks the archive at cache folder + name into the cache folder, over what is there, each
    // entry streamed to a temp file that replaces the target once whole. Entries whose names would
    // leave the folder, overwrite one of the game's own files (data.db excepted) or a marker (the
    // archive itself or one of `markers`, the catalog's names) are skipped (logged). An archive
    // whose entries add up to more than `limit` bytes is refused before anything is written. An
    // archive holding "data.db" releases the master database first (Model::releaseMasterDatabase).
    // False when the archive cannot be opened, passes the limit or an entry cannot be read or
    // written; a failed entry leaves no part of itself behind.
    [[nodiscard]] static bool unzip(const Zip& zip, const std::vector<std::string>& markers, std::uint64_t limit);
    // Replaces the archive file by its md5 text (the marker). False when it cannot be written.
    static bool overwriteWithMD5(const Zip& zip);

    // ---- presentation ----
    // Fades the download bar out and the wait animation back in, when the bar is fully shown.
    void hideLoadingBar();
    // Starts the texture preload; its end moves the state to TEXTURES_LOADED.
    void nextScene();

    // The 22 textures preloaded once the archives are ready.
    static const std::vector<std::string>& preloadTextures();
    // The scene a boot stage (save key "isFirstBoot") leads to: "FirstBootScene" for 0,
    // "PlayerSelectScene" for 2, "GameScene" otherwise.
    static const char* nextSceneName(int bootStage);

    // What the scene is doing, for the runner's log and for tests.
    int getState() const { return state; }
    // Every archive of the catalog is present (stays true once the state has moved past it).
    bool areArchivesReady() const { return archivesReady; }
    float getElapsed() const { return elapsed; }
    bool isOverwriteAnswered() const { return overwriteAnswered; }
    std::int64_t getTotalBytes() const { return totalBytes; }
    std::int64_t getDoneBytes() const { return doneBytes; }
    float getProgressPercent() const { return progressPercent; }
    int getDownloadRounds() const { return downloadRounds; }
    // Empty until the scene has moved on.
    const std::string& getChosenScene() const { return chosenScene; }
    engine::ui::Widget* getProgressBar() const { return progressBar; }
    engine::Node* getDownloadBar() const { return downloadBar; }
    engine::Node* getWaitAnimationBase() const { return waitAnimationBase; }
    ss::Player* getLoadingPlayer() const { return loadingPlayer; }

    SplashScene() = default;  // use create()

private:
    void onCatalog(const std::string& path);
    void onArchivesReady();
    void moveOn();
    // Covers the screen with black and, once it is dark, replaces the running scene with a new one.
    static void startScene(engine::Scene* (*createScene)());
    static void applyLanguage(engine::Node* parent, int lang);

    float elapsed = 0.0f;
    engine::ui::Widget* progressBar = nullptr;
    engine::Node* downloadBar = nullptr;
    engine::Node* waitAnimationBase = nullptr;
    ss::Player* loadingPlayer = nullptr;
    int state = WORKING;
    bool overwriteAnswered = false;
    std::int64_t totalBytes = 0;
    std::int64_t doneBytes = 0;
    float progressPercent = 0.0f;
    int downloadRounds = 0;
    bool archivesReady = false;
    std::string chosenScene;
    // The names of the catalog's archives: their markers are no archive's to overwrite.
    std::vector<std::string> catalogNames;
    // Lives exactly as long as the scene: the answers of transfers and requests hold it weakly, so
    // an answer that arrives after the scene was replaced does nothing.
    std::shared_ptr<SplashScene*> alive;
};
