/*
 * Brings the cached resources up to date, preloads textures and hands over to the scene that fits
 * the save. Control first runs through callbacks: the catalog arrives, is filtered into a queue,
 * and its archives are fetched, checked and unpacked one after another. After that update() drives
 * the state from ARCHIVES_READY over WORKING to TEXTURES_LOADED and calls moveOn(). An unpacked
 * archive is overwritten with its own MD5 text, and that file tells the next launch that nothing
 * needs fetching. Callbacks hold a weak pointer to alive, so an answer that comes after the
 * scene's end is dropped.
 */
#include "game/scenes/SplashScene.h"

#include <openssl/evp.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "engine/zip/ZipArchive.h"
#include "game/core/AppSetting.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TextureLoader.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/Model.h"
#include "game/online/AdfuriManager.h"
#include "game/online/AnalyticsManager.h"
#include "game/online/ConnectionWarning.h"
#include "game/online/Http.h"
#include "game/online/KvlAPI.h"
#include "game/online/PlatformUtil.h"
#include "game/scenes/FirstBootScene.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr std::size_t kMd5Length = 32;
// update() applies this twice, because elapsed is reset between the two stages. The scene
// therefore stays for more than 4 seconds in total, even when everything is ready at once.
constexpr float kMinimumShowSeconds = 2.0f;
constexpr float kRetrySeconds = 1.0f;
constexpr float kMusicFadeOut = 0.65f;
constexpr float kTransitionFadeIn = 0.66f;
constexpr float kTransitionFadeOut = 0.1f;
const char* const kTitleMusic = "bgm/E4S02_KvlHonbu_T122_4816_0723";
// An archive unpacks to at most this many times its own size, and never past the cap: a small
// archive of zeros could otherwise fill the phone's storage.
constexpr std::uint64_t kUnpackRatio = 64;
// 512 shifted by 20 bits is 536,870,912 bytes, or 512 MiB. The 64-bit type keeps the comparisons
// with archive sizes in one unsigned type.
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{512} << 20;
// An entry is written to its name + this and renamed over the target once whole.
const char* const kUnpackingSuffix = ".unpacking";

// Whether a part of the path is named like the unpacker's own temp files: such an entry would be
// taken for, or overwritten by, the temp file of another entry.
bool namesATempFile(const std::string& file) {
    // Folders are tested as well as the file name: "a/b.unpacking/c" is split into three parts and
    // the second one gives true. A missing slash is turned into the end of the string, which
    // finishes the loop.
    std::size_t start = 0;
    while (start <= file.size()) {
        const std::size_t end = std::min(file.find('/', start), file.size());
        if (std::string_view(file).substr(start, end - start).ends_with(kUnpackingSuffix)) return true;
        start = end + 1;
    }
    return false;
}
// The cached catalog (KvlAPI::fetchCatalog keeps it in the cache folder).
const char* const kCatalogFile = "catalog.json";

// True when a name taken from outside (a catalog member, an archive entry) stays inside the cache
// folder it is joined to: not empty, not absolute, no "." or ".." component, no backslash, no NUL.
bool staysInFolder(const std::string& name) {
    // A name ending in "/" is refused too, because the caller opens the name as a file.
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes. An empty part, as
        // in "a//b", passes as well; folded() removes it before names are compared.
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The name as the file system resolves it inside the folder it is joined to: empty and "."
// components dropped ("./save.db" and "save.db" are one file, so are "a//b" and "a/b").
std::string folded(const std::string& name) {
    std::string out;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        // "./a//b" becomes "a/b", and "./" becomes an empty string. A ".." is not resolved but
        // copied, so names holding one have to be rejected before they come here.
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

// True when the folded name is `file` or a path below it (which would need `file` to be a folder).
bool isOrIsBelow(const std::string& name, const std::string& file) {
    // The character after the prefix decides: "save.db/x" lies below "save.db", while "save.dbx"
    // is merely a longer name.
    return name == file ||
           (name.size() > file.size() && name.compare(0, file.size(), file) == 0 && name[file.size()] == '/');
}

// The name of a file of the cache folder, given its full path there.
std::string nameInCache(const std::string& path) { return path.substr(PlatformUtil::getCachePath().size()); }
// The cache path is cut off by its length without being compared, so the database's path must
// begin with it.
std::string masterDatabaseName() { return nameInCache(KvlAPI::getDataDbPath()); }

// The MD5 digest of a file as 32 lower-case hexadecimal characters; "" when it cannot be read.
std::string md5OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    // The digest context is freed on each of the return paths below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return "";
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still count. A file of 100,000 bytes gives 65,536 and then 34,464; only after hashing
        // those does the loop test end it.
        if (in.gcount() > 0 &&
            EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount())) != 1)
            return "";
    }
    // Reaching the end sets only the end and fail bits. The bad bit means a real read error, and a
    // digest of half a file must not be returned.
    if (in.bad()) return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return "";
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of each byte comes first: 0xA7 gives "a7". An MD5 digest has 16 bytes and
        // so gives 32 characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

// Writes one entry of the archive to `target` through a temp file beside it: the target holds its
// old content or the whole new one, never a part.
bool unpackEntry(const engine::ZipArchive& archive, const engine::ZipEntry& entry, const std::string& target,
                 std::string* error) {
    // The temp file lies in the target's own folder, so the rename does not have to cross file
    // systems.
    const std::string temp = target + kUnpackingSuffix;
    // The system's own words for a failure (no space left, no permission), taken when it happens.
    auto cause = [](int code) { return code != 0 ? std::string(": ") + std::strerror(code) : std::string(); };
    bool written = false;
    {
        // Library calls set errno on failure but do not clear it on success. Without the reset an
        // older error could be reported as the cause.
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            *error = "cannot create " + temp + cause(errno);
            return false;
        }
        int writeError = 0;
        written = archive.stream(
            entry.index,
            [&out, &writeError](const char* bytes, std::size_t length) {
                errno = 0;
                out.write(bytes, static_cast<std::streamsize>(length));
                // Keeps the cause of the first failed write, which a later call could replace.
                if (!out && writeError == 0) writeError = errno;
                return static_cast<bool>(out);
            },
            error);
        errno = 0;
        // Closing writes out what is still buffered, so a full disk may show only now. That is why
        // the stream is tested once more afterwards.
        out.close();
        if (written && !out) {
            *error = "cannot write " + temp + cause(writeError != 0 ? writeError : errno);
            written = false;
        }
    }
    errno = 0;
    // Reached only after the stream's scope has ended, so the file is complete and closed when it
    // takes the target's name.
    if (written && !engine::FileUtils::getInstance()->renameFile(temp, target)) {
        *error = "cannot replace " + target + cause(errno);
        written = false;
    }
    if (!written) static_cast<void>(engine::FileUtils::getInstance()->removeFile(temp));  // the error says it all
    return written;
}

// The archive's name as a URL path: bytes outside RFC 3986's unreserved set and "/" are
// percent-encoded, so a name cannot add a query or a fragment to the request.
std::string urlPath(const std::string& name) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned because it indexes the hex table: a negative char shifted
    // right would reach outside it. A space becomes "%20" and "?" becomes "%3F".
    for (const unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Byte counts from the catalog can be anything: their sums stop at the largest count.
std::int64_t addBytes(std::int64_t sum, std::int64_t bytes) {
    // The subtraction stands in for a test of the sum itself, which would overflow. It needs a sum
    // that is not negative; parseCatalog() accepts no negative size and the progress callback
    // raises negative counts to 0.
    return bytes > std::numeric_limits<std::int64_t>::max() - sum ? std::numeric_limits<std::int64_t>::max()
                                                                  : sum + bytes;
}

// During the delay the node keeps the opacity it has, so callers set it to 0 beforehand to keep it
// from flashing up.
engine::ActionInterval* fadeInAfter(float delay, float duration) {
    return engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeIn::create(duration));
}

}  // namespace

// A reference, not a copy: reading or setting it here acts on the one flag that ConnectionWarning
// uses.
bool& SplashScene::hasWarned = ConnectionWarning::hasWarned;

engine::Scene* SplashScene::createScene() {
    TimeManager::getInstance()->init();
    AdfuriManager::getInstance();
    engine::UserDefault::getInstance()->setStringForKey("fontPath",
                                                        Define::ui_font[static_cast<std::size_t>(Util::getLang())]);
    engine::Scene* scene = engine::Scene::create();
    if (SplashScene* layer = create()) scene->addChild(layer);
    return scene;
}

SplashScene* SplashScene::create() { return engine::createAndInit<SplashScene>(); }

// The number in a node's name is the language index, so exactly the matching text stays visible.
// An index outside 0 to 3 would hide all four.
void SplashScene::applyLanguage(engine::Node* parent, int lang) {
    if (parent == nullptr) return;
    for (int i = 0; i < 4; ++i)
        if (engine::Node* text = parent->getChildByName("description_" + std::to_string(i)))
            text->setVisible(i == lang);
}

bool SplashScene::init() {
    if (!Layer::init()) return false;
    // A token for the asynchronous callbacks. They keep weak pointers to it, and once the scene
    // and this last owner are gone, lock() fails and they return without touching the scene. The
    // bare pointer inside owns nothing.
    alive = std::make_shared<SplashScene*>(this);
    AnalyticsManager::getInstance()->logScreen("Loading");

    engine::Node* root = engine::LayoutLoader::createNode("splash_layer.csb");
    if (root == nullptr) {
        engine::log("SplashScene: cannot load splash_layer.csb");
        return false;
    }
    addChild(root);
    engine::Node* splash = root->getChildByName("splash");
    if (splash == nullptr) {
        engine::log("SplashScene: splash_layer.csb has no \"splash\"");
        return false;
    }
    for (const char* name : {"restore_overlay", "tap_to_start_btn", "restore_btn"})
        if (engine::Node* node = splash->getChildByName(name)) node->setVisible(false);
    for (const char* name : {"window", "loading"})
        if (engine::Node* node = root->getChildByName(name)) node->setVisible(false);

    downloadBar = splash->getChildByName("downloadbar");
    if (downloadBar != nullptr) {
        progressBar = dynamic_cast<engine::ui::Widget*>(downloadBar->getChildByName("progress"));
        // Starts the bar at zero width; update() later stretches it in step with progressPercent.
        if (progressBar != nullptr) progressBar->setScaleX(0.0f);
        downloadBar->setVisible(false);
        // Lets the fades run on the bar's parent node alone and still carry its children along.
        downloadBar->setCascadeOpacityEnabled(true);
    }

    waitAnimationBase = splash->getChildByName("wait_animation_base");
    if (waitAnimationBase != nullptr) {
        waitAnimationBase->setVisible(true);
        waitAnimationBase->setCascadeOpacityEnabled(true);
        waitAnimationBase->setOpacity(0);
        waitAnimationBase->runAction(fadeInAfter(0.5f, 0.5f));
        loadingPlayer = Util::createSSPlayer("loading", "loading", "ani_loading_0/0", 0, false);
        if (loadingPlayer != nullptr) {
            loadingPlayer->setPositionY(loadingPlayer->getPositionY() + 80.0f);
            // Starts invisible like its parent. The fade does not reach this player, so update()
            // copies the parent's opacity to it each frame.
            loadingPlayer->setAlpha(0);
            waitAnimationBase->addChild(loadingPlayer);
        }
    }

    const int lang = Util::getLang();
    // Language 0 is the only one that goes without this logo.
    if (engine::Node* logo = splash->getChildByName("logo_en")) logo->setVisible(lang != 0);
    applyLanguage(downloadBar, lang);
    applyLanguage(waitAnimationBase, lang);

    std::weak_ptr<SplashScene*> self = alive;
    // Requested only after the nodes have been looked up, because onCatalog() may go on to show
    // downloadBar and fade out waitAnimationBase.
    KvlAPI::fetchCatalog([self](const std::string& path) {
        if (auto scene = self.lock()) (*scene)->onCatalog(path);
    });

    scheduleUpdate();
    SoundManager::getInstance()->resetVolume();
    scheduleOnce([](float) { SoundManager::getInstance()->playBGM(kTitleMusic, true, false); }, 0.1f,
                 "SplashScene title music");
    return true;
}

void SplashScene::onCatalog(const std::string& path) {
    // A catalog that cannot be read or parsed ends as an empty list. The queue is then empty too,
    // and the scene goes on with the files already in the cache.
    const std::vector<Zip> list = parseCatalog(readCatalog(path));
    catalogNames.clear();
    // Takes the names of all accepted archives, not just those to be fetched. unzip() needs them
    // to protect the markers of archives that are already installed.
    for (const Zip& zip : list) catalogNames.push_back(zip.name);
    startDownloadResources(createDownloadQueue(list));
}

std::string SplashScene::readCatalog(const std::string& path) {
    return engine::FileUtils::getInstance()->readFile(path).value_or("");
}

std::vector<SplashScene::Zip> SplashScene::parseCatalog(const std::string& text) {
    std::vector<Zip> list;
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return list;
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        Zip zip;
        // The explicit length keeps a NUL inside the name, where staysInFolder() can find it.
        // Assigning the plain pointer would cut the name short there.
        zip.name.assign(member->name.GetString(), member->name.GetStringLength());
        if (!staysInFolder(zip.name)) {
            engine::log("SplashScene: catalog entry \"%s\" would leave the cache folder; skipped", zip.name.c_str());
            continue;
        }
        // The archive, and later its marker, is written under this very name in the cache folder.
        // A catalog entry named like a database would destroy that database.
        if (isGameFile(zip.name)) {
            engine::log("SplashScene: catalog entry \"%s\" would overwrite a file of the game; skipped",
                        zip.name.c_str());
            continue;
        }
        const rapidjson::Value& value = member->value;
        if (value.IsObject()) {
            if (auto size = value.FindMember("size"); size != value.MemberEnd()) {
                // A negative, fractional or missing size is ignored and the entry stays in the
                // list. The value feeds the progress display and the unpacking limit, not the
                // decision whether to download.
                if (size->value.IsInt64() && size->value.GetInt64() >= 0) zip.size = size->value.GetInt64();
            }
            if (auto md5 = value.FindMember("md5"); md5 != value.MemberEnd() && md5->value.IsString())
                zip.md5.assign(md5->value.GetString(), md5->value.GetStringLength());
        }
        list.push_back(std::move(zip));
    }
    return list;
}

bool SplashScene::isGameFile(const std::string& name) {
    const std::string file = folded(name);
    // The journal counts as part of its database: SQLite can play a leftover "-journal" file back
    // into the database when it is opened, so a foreign one could change the contents.
    for (const std::string& database :
         {nameInCache(KvlAPI::getSaveDbPath()), nameInCache(KvlAPI::getRequestQueueDbPath()), masterDatabaseName()}) {
        if (isOrIsBelow(file, database) || isOrIsBelow(file, database + "-journal")) return true;
    }
    return isOrIsBelow(file, kCatalogFile);
}

// Compares the first 32 bytes of the file with the catalog's MD5 text. An installed archive holds
// exactly that text. One whose unpacking was interrupted still holds zip data and does not match,
// and a missing file leaves the buffer at zero bytes, unlike any hex digit.
bool SplashScene::isPresent(const Zip& zip) {
    if (zip.md5.size() != kMd5Length) return false;
    std::array<char, kMd5Length> marker{};
    std::ifstream in(PlatformUtil::getCachePath() + zip.name, std::ios::binary);
    if (in) in.read(marker.data(), static_cast<std::streamsize>(marker.size()));
    return std::memcmp(marker.data(), zip.md5.data(), kMd5Length) == 0;
}

// Also adds the sizes of the queued archives to totalBytes. It runs once per catalog; a retry
// reuses the finished queue and therefore does not count the sizes again.
std::deque<SplashScene::Zip> SplashScene::createDownloadQueue(const std::vector<Zip>& list) {
    std::deque<Zip> queue;
    for (const Zip& zip : list) {
        if (isPresent(zip)) continue;
        engine::log("%s", zip.name.c_str());
        queue.push_back(zip);
        totalBytes = addBytes(totalBytes, zip.size);
    }
    return queue;
}

void SplashScene::startDownloadResources(std::deque<Zip> queue) {
    // With nothing to fetch the download bar is never shown and the waiting animation from init()
    // simply stays.
    if (queue.empty()) {
        onArchivesReady();
        return;
    }
    // The round number becomes part of the retry's schedule key below, so each retry is scheduled
    // under a name of its own.
    ++downloadRounds;
    if (downloadBar != nullptr) {
        downloadBar->setVisible(true);
        downloadBar->setOpacity(0);
        downloadBar->stopAllActions();
        downloadBar->runAction(fadeInAfter(0.5f, 0.5f));
    }
    if (waitAnimationBase != nullptr) {
        waitAnimationBase->stopAllActions();
        // Hiding comes after the fade, so the node is gone from the screen only once it is fully
        // transparent.
        waitAnimationBase->runAction(engine::Sequence::create(engine::FadeOut::create(0.5f), engine::Hide::create()));
    }
    ConnectionWarning::showOnceWhenOffline();

    std::weak_ptr<SplashScene*> self = alive;
    // The queue is captured by value because downloadResources() uses up the copy it is given. A
    // retry after one second starts from the list this round began with.
    downloadResources(queue, [self, queue](bool success) {
        auto scene = self.lock();
        if (!scene) return;
        if (success) {
            (*scene)->onArchivesReady();
            return;
        }
        engine::log("retry zip download");
        (*scene)->scheduleOnce(
            [self, queue](float) {
                if (auto again = self.lock()) (*again)->startDownloadResources(queue);
            },
            kRetrySeconds, "SplashScene retry " + std::to_string((*scene)->downloadRounds));
    });
}

void SplashScene::onArchivesReady() {
    // Only the state changes here. The work that follows is started by update(), once the minimum
    // time has also passed.
    state = ARCHIVES_READY;
    archivesReady = true;
}

// Handles one archive and calls itself for the rest from the completion callback, so two transfers
// never overlap. With A and B queued, B starts only after A is unpacked and marked. The first
// failure reports false and leaves the rest untried.
void SplashScene::downloadResources(std::deque<Zip> queue, std::function<void(bool)> done) {
    if (queue.empty()) {
        done(true);
        return;
    }
    const Zip zip = queue.front();
    queue.pop_front();
    std::weak_ptr<SplashScene*> self = alive;
    // The lambda is mutable because it moves its captured queue and callback on to the next step;
    // it is meant to be called once.
    download(zip, [self, rest = std::move(queue), done](bool success) mutable {
        if (!success) {
            done(false);
            return;
        }
        if (auto scene = self.lock()) (*scene)->downloadResources(std::move(rest), std::move(done));
    });
}

void SplashScene::download(const Zip& zip, std::function<void(bool)> done) {
    // Only the address uses the encoded name. The file on disk keeps the catalog's spelling, which
    // isPresent() and unzip() use too.
    const std::string url = kvlma::settings::assetServerUrl() + urlPath(zip.name);
    const std::string destination = PlatformUtil::getCachePath() + zip.name;
    // An archive in a sub-folder of the catalog needs that folder before the transfer opens its file.
    // Without it the transfer cannot open its file, and that failure is the one reported.
    if (const std::size_t slash = zip.name.rfind('/'); slash != std::string::npos)
        static_cast<void>(engine::FileUtils::getInstance()->createDirectory(PlatformUtil::getCachePath() +
                                                                            zip.name.substr(0, slash)));
    std::weak_ptr<SplashScene*> self = alive;
    auto http = mlt::Http::create(url, {}, {}, {});
    http->download(
        destination,
        [self, zip, done](const std::string&) {
            auto scene = self.lock();
            if (!scene) return;
            // Only the bytes the catalog names are unpacked: anything else failed to download.
            if (!hasCatalogDigest(zip)) {
                // Not kept either way: the next download of it starts the file afresh.
                static_cast<void>(
                    engine::FileUtils::getInstance()->removeFile(PlatformUtil::getCachePath() + zip.name));
                done(false);
                return;
            }
            (*scene)->doneBytes = addBytes((*scene)->doneBytes, zip.size);
            const std::int64_t fileBytes =
                engine::FileUtils::getInstance()->getFileSize(PlatformUtil::getCachePath() + zip.name);
            // Starts from the larger of the catalog's size and the real file size, so an entry
            // without a size is still measured by what arrived. The 0 in the list covers a
            // negative result for the file.
            const std::uint64_t limit =
                unpackLimit(static_cast<std::uint64_t>(std::max<std::int64_t>({zip.size, fileBytes, 0})));
            // An archive that does not unpack whole is not marked: it is fetched again.
            const bool unpacked = unzip(zip, (*scene)->catalogNames, limit);
            // The new files may stand in front of ones found before.
            engine::FileUtils::getInstance()->purgeCachedEntries();
            // The order is essential: the marker overwrites the archive itself, so it may be
            // written only after unpacking has succeeded. If unzip() fails, the second call is not
            // made and the file does not pass as installed.
            if (!unpacked || !overwriteWithMD5(zip)) {
                done(false);
                return;
            }
            done(true);
        },
        [self, zip, done](int code, const std::string&) {
            engine::log("SplashScene: download of %s failed (%d)", zip.name.c_str(), code);
            if (self.lock()) done(false);
        },
        [self](int bytes) {
            auto scene = self.lock();
            if (!scene) return;
            SplashScene* splash = *scene;
            // bytes belongs to the current archive and doneBytes to those before it: 50 done and
            // 50 now out of 200 give 25 plus 25, so 50 percent. With a total of 0 the division
            // gives infinity or NaN, and the range test in update() ignores both.
            splash->progressPercent = static_cast<float>(addBytes(splash->doneBytes, std::max(bytes, 0))) /
                                      static_cast<float>(splash->totalBytes) * 100.0f;
        });
}

bool SplashScene::hasCatalogDigest(const Zip& zip) {
    const std::string digest = md5OfFile(PlatformUtil::getCachePath() + zip.name);
    // The sizes are compared first because std::equal reads as many characters from the catalog's
    // text as the digest has. Lower-casing the catalog's side makes "9E" match "9e"; the digest is
    // lower case already.
    const bool same = !digest.empty() && digest.size() == zip.md5.size() &&
                      std::equal(digest.begin(), digest.end(), zip.md5.begin(),
                                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    if (!same)
        engine::log("SplashScene: %s has the digest \"%s\", not the catalog's \"%s\"", zip.name.c_str(), digest.c_str(),
                    zip.md5.c_str());
    return same;
}

std::uint64_t SplashScene::unpackLimit(std::uint64_t archiveBytes) {
    // Dividing the cap avoids a product that could overflow. The turning point is 8 MiB: an
    // archive of 3 MiB may unpack to 192 MiB, while one of 10 MiB is held to the cap of 512 MiB.
    return archiveBytes > kMaxUnpackedBytes / kUnpackRatio ? kMaxUnpackedBytes : archiveBytes * kUnpackRatio;
}

// Works in two passes. The first chooses the entries and adds up their sizes, the second writes
// them, so an archive that is too large is refused before the disk changes. Unwanted entries are
// skipped without failing the archive, whereas a write error ends it with false.
bool SplashScene::unzip(const Zip& zip, const std::vector<std::string>& markers, std::uint64_t limit) {
    const std::string folder = PlatformUtil::getCachePath();
    std::string error;
    const auto archive = engine::ZipArchive::open(folder + zip.name, &error);
    if (!archive) {
        engine::log("SplashScene: cannot open %s: %s", zip.name.c_str(), error.c_str());
        return false;
    }

    // The entries to write, and what they come to, before anything is written.
    const std::string masterDatabase = masterDatabaseName();
    std::vector<const engine::ZipEntry*> entries;
    std::uint64_t total = 0;
    bool holdsMasterDatabase = false;
    for (const engine::ZipEntry& entry : archive->entries()) {
        if (!entry.hasSafeName()) {
            engine::log("SplashScene: %s: entry \"%s\" would leave the cache folder; skipped", zip.name.c_str(),
                        entry.name.c_str());
            continue;
        }
        // All comparisons use the folded name, so "./save.db" cannot slip past a test for
        // "save.db". The second pass writes under the same folded name.
        const std::string file = folded(entry.name);
        if (file.empty()) continue;  // "./": the cache folder itself
        // The master database is the one game file an archive may replace. A folder of that name
        // does not qualify and is skipped below.
        const bool master = file == masterDatabase && !entry.isDirectory;
        // Protects the archive being read as well as the markers of the others. Overwriting a
        // marker would make isPresent() misjudge that archive at the next launch.
        const bool marker = isOrIsBelow(file, folded(zip.name)) ||
                            std::any_of(markers.begin(), markers.end(),
                                        [&file](const std::string& name) { return isOrIsBelow(file, folded(name)); });
        if (marker || (isGameFile(file) && !master)) {
            engine::log("SplashScene: %s: entry \"%s\" would overwrite a file of the game; skipped", zip.name.c_str(),
                        entry.name.c_str());
            continue;
        }
        if (namesATempFile(file)) {
            engine::log("SplashScene: %s: entry \"%s\" is named like an unpacking temp file; skipped", zip.name.c_str(),
                        entry.name.c_str());
            continue;
        }
        holdsMasterDatabase = holdsMasterDatabase || master;
        constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        // The sum stops at the largest value instead of wrapping round to a small one, which would
        // pass the limit.
        total = entry.size > most - total ? most : total + entry.size;
        entries.push_back(&entry);
    }
    if (total > limit) {
        engine::log("SplashScene: %s would unpack to more than %llu bytes; refused", zip.name.c_str(),
                    static_cast<unsigned long long>(limit));
        return false;
    }
    // The master database is never rewritten under its open connection.
    if (holdsMasterDatabase) Model::releaseMasterDatabase();

    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const engine::ZipEntry* entry : entries) {
        const std::string file = folded(entry->name);
        // For a folder the whole name is created, for a file the part before its last slash:
        // "a/b.png" needs "a". A file at the top level finds no slash and needs no folder.
        const std::size_t slash = entry->isDirectory ? file.size() : file.rfind('/');
        if (slash != std::string::npos) {
            const std::string directory = folder + file.substr(0, slash);
            if (!files->isDirectoryExist(directory) && !files->createDirectory(directory)) {
                engine::log("SplashScene: cannot create %s", directory.c_str());
                // Files written so far stay in place. Since the archive gets no marker, it is
                // fetched and unpacked again as a whole.
                return false;
            }
        }
        if (entry->isDirectory) continue;
        // Each entry gives at most its stated size, so the whole stays within the limit.
        if (!unpackEntry(*archive, *entry, folder + file, &error)) {
            engine::log("SplashScene: %s: cannot unpack %s: %s", zip.name.c_str(), entry->name.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

// Replaces the archive with its MD5 text, which frees the archive's space and leaves the marker
// that isPresent() reads. The text is stored in the catalog's own spelling, as isPresent()
// compares it byte for byte.
bool SplashScene::overwriteWithMD5(const Zip& zip) {
    if (engine::FileUtils::getInstance()->writeStringToFile(zip.md5, PlatformUtil::getCachePath() + zip.name))
        return true;
    engine::log("SplashScene: cannot write the marker of %s", zip.name.c_str());
    return false;
}

void SplashScene::update(float dt) {
    Util::updateNow();
    SoundManager::getInstance()->update(dt);
    elapsed += dt;

    // Runs once, since the state leaves ARCHIVES_READY at the end of the block. The database is
    // opened only now because an archive may just have delivered it.
    if (state == ARCHIVES_READY && elapsed > kMinimumShowSeconds) {
        AppSetting::initDataDb();
        std::weak_ptr<SplashScene*> self = alive;
        // The result itself is not looked at: a failed answer lets the scene go on just like a
        // good one. Until some answer arrives, the branch below keeps waiting.
        KvlAPI::getOverwrite([self](bool) {
            if (auto scene = self.lock()) (*scene)->overwriteAnswered = true;
        });
        hideLoadingBar();
        nextScene();
        elapsed = 0.0f;
        // Set after nextScene(), so the texture loader has to report on a later frame: a
        // TEXTURES_LOADED set during that call would be replaced here.
        state = WORKING;
    } else if (state == TEXTURES_LOADED && elapsed > kMinimumShowSeconds && overwriteAnswered) {
        moveOn();
    }

    // Keeps the bar still at the two ends and for values that are not usable numbers.
    if (progressPercent > 0.0f && progressPercent < 100.0f) {
        engine::log("%f", static_cast<double>(progressPercent));
        if (progressBar != nullptr) progressBar->setScaleX(progressPercent / 100.0f);
    }
    // The animation player does not take the opacity cascaded from its parent.
    if (loadingPlayer != nullptr && waitAnimationBase != nullptr)
        loadingPlayer->setAlpha(waitAnimationBase->getOpacity());
}

void SplashScene::hideLoadingBar() {
    // When no download took place the bar is invisible and nothing needs to change: the waiting
    // animation is still on the screen.
    if (downloadBar == nullptr || downloadBar->getOpacity() != 255 || !downloadBar->isVisible()) return;
    downloadBar->stopAllActions();
    downloadBar->runAction(engine::Sequence::create(engine::DelayTime::create(0.2f), engine::FadeOut::create(0.5f),
                                                    engine::Hide::create()));
    if (waitAnimationBase != nullptr) {
        waitAnimationBase->setVisible(true);
        waitAnimationBase->setOpacity(0);
        waitAnimationBase->stopAllActions();
        // The times fit together: the bar waits 0.2 seconds and fades for 0.5, so it is gone at
        // 0.7, just when this fade-in begins.
        waitAnimationBase->runAction(fadeInAfter(0.7f, 0.5f));
    }
}

// Preloads the textures for what comes next; the scene itself changes later, in moveOn(). The
// loader is added as a child and so belongs to this scene while it works.
void SplashScene::nextScene() {
    std::weak_ptr<SplashScene*> self = alive;
    TextureLoader* loader = TextureLoader::create(preloadTextures(), [self]() {
        if (auto scene = self.lock()) (*scene)->state = TEXTURES_LOADED;
    });
    if (loader != nullptr) addChild(loader);
}

const std::vector<std::string>& SplashScene::preloadTextures() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for the loader.
    static const std::vector<std::string> textures = {
        "spritestudio/npc/tex_ch_npc_0_0_0.png",
        "spritestudio/npc/tex_ch_npc_1_0_0.png",
        "spritestudio/npc/tex_ch_npc_2_0_0.png",
        "spritestudio/npc/tex_ch_npc_3_0_0.png",
        "spritestudio/enemy/tex_en_a_1_0.png",
        "spritestudio/enemy/tex_en_b_0_0.png",
        "spritestudio/enemy/tex_en_b_0_1.png",
        "spritestudio/enemy/tex_en_b_1_0.png",
        "spritestudio/enemy/tex_en_b_1_1.png",
        "spritestudio/enemy/tex_en_b_2_0.png",
        "spritestudio/enemy/tex_en_b_3_0.png",
        "spritestudio/enemy/tex_en_b_3_1.png",
        "spritestudio/enemy/tex_en_b_3_2.png",
        "spritestudio/enemy/tex_en_c_0_0.png",
        "spritestudio/enemy/tex_en_c_1_0.png",
        "spritestudio/enemy/tex_en_c_2_0.png",
        "spritestudio/enemy/tex_en_c_3_0.png",
        "spritestudio/enemy/tex_en_c_4_0.png",
        "spritestudio/enemy/tex_en_d_0_0.png",
        "spritestudio/enemy/tex_en_e_1_0.png",
        "spritestudio/effect_attack/tex_effect_attack_0_0.png",
        "lumaform/parts/parts.png",
    };
    return textures;
}

// Stages 0 and 2 have scenes of their own; 1 and any other number lead to the game scene.
const char* SplashScene::nextSceneName(int bootStage) {
    switch (bootStage) {
        case 0:
            return "FirstBootScene";
        case 2:
            return "PlayerSelectScene";
        default:
            return "GameScene";
    }
}

void SplashScene::startScene(engine::Scene* (*createScene)()) {
    // The next scene is built inside the popup's callback, not here. The callback captures just
    // the function pointer and so does not depend on this scene; if no scene can be built, the
    // current one stays.
    TransitionPopup::create(
        [createScene] {
            if (engine::Scene* next = createScene()) engine::Director::getInstance()->replaceScene(next);
        },
        kTransitionFadeIn, kTransitionFadeOut);
}

void SplashScene::moveOn() {
    KvlAPI::sendUserData();
    // Leaves TEXTURES_LOADED, so update() does not call this again on the frames during the
    // transition.
    state = WORKING;
    elapsed = 0.0f;
    SaveDataManager* store = SaveDataManager::getInstance();
    // The first boot is asked before the prestige, so a save that reports both goes to the
    // first-boot scene. A save that reports neither gives stage 1 and the game scene.
    chosenScene = nextSceneName(store->isFirstBoot() ? 0 : store->isPrestiged() ? 2 : 1);
    if (chosenScene == "FirstBootScene") {
        startScene(&FirstBootScene::createScene);
        return;
    }
    if (chosenScene == "PlayerSelectScene") {
        startScene(&PlayerSelectScene::createScene);
        return;
    }
    // Only the game scene takes the music away; the first-boot and class-selection scenes keep it.
    SoundManager::getInstance()->fadeOut(kMusicFadeOut);
    startScene(&GameScene::createScene);
}
