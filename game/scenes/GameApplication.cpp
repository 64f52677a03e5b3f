/*
 * Starts the game and carries it through background and foreground changes. onLaunch prepares the
 * view and the search paths, then picks a first scene: the splash scene when a usable save exists,
 * otherwise the restore-or-start scene, whose callback later leads to the splash scene. Both
 * routes pass through initAfterSaveData before the splash scene is made, because that call opens
 * the save store and applies its settings. The background handlers do their work only while a save
 * database exists.
 */
#include "game/scenes/GameApplication.h"

#include <memory>
#include <string>

#include "engine/anim/EffectManager.h"
#include "engine/base/Device.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/loop/Director.h"
#include "engine/loop/View.h"
#include "engine/scene/Scene.h"
#include "game/battle/World.h"
#include "game/core/AppSetting.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/online/AdfuriManager.h"
#include "game/online/AnalyticsManager.h"
#include "game/online/IapManager.h"
#include "game/online/PlatformUtil.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/scenes/SplashScene.h"
#include "platform/StorePlugin.h"

namespace {

// The engine's language numbering as the save key "language_type" holds it.
constexpr int kLanguageJapanese = 9;
constexpr int kLanguageTraditionalChinese = 1;
constexpr int kLanguageSimplifiedChinese = 19;
// The one effect level that gets the normal frame interval; other levels run at the low-rate
// interval.
constexpr int kEffectLevelHigh = 2;

// A folder and its layout sub-folder, the sub-folder searched first.
void addLanguageFolder(const std::string& folder) {
    // The flag true puts a path in front of those already added, so the path added last is
    // searched first.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->addSearchPath(folder, true);
    files->addSearchPath(folder + "lumaform/", true);
}

// Players who bought an exempting diamond pack see no interstitials, unless they are banned.
void initInterstitialUnlessExempt() {
    SaveDataManager* store = SaveDataManager::getInstance();
    // A banned player gets interstitials even with the exemption; a player without it gets them in
    // either case.
    if (store->isExemptedFromVideo() && !store->getBanned()) return;
    InterAdfuri::initInterstitial();
}

// Runs once the restore-or-start scene is done: a fresh start or a restored backup.
void startAfterRestoreOrStart() {
    // Must run first: the splash scene and the exemption test below depend on the opened store.
    initAfterSaveData();
    engine::Director::getInstance()->replaceScene(SplashScene::createScene());
    initInterstitialUnlessExempt();
}

}  // namespace

// Called once the player's save is settled, whether found at launch, restored or new. It needs the
// asset paths of onLaunch in place, since the language folders go in front of them.
void initAfterSaveData() {
    AppSetting::initSaveDb();
    SaveDataManager* store = SaveDataManager::getInstance();
    store->confirmSQLite();

    engine::Director::getInstance()->setAnimationInterval(
        store->getEffectLevel() == kEffectLevelHigh ? GameApplication::kNormalInterval : GameApplication::kLowInterval);

    const int language = store->getLanguageType(engine::Device::getCurrentLanguageCode());
    // Japanese needs no extra folder: the default folders added at launch serve it.
    if (language == kLanguageJapanese) return;
    const std::string cache = PlatformUtil::getCachePath();
    // English is added for each other language and acts as the fallback. For Traditional Chinese
    // the search order becomes zh_TW, en_US, then the default folders.
    addLanguageFolder(cache + "en_US/");
    if (language == kLanguageTraditionalChinese) {
        addLanguageFolder(cache + "zh_TW/");
    } else if (language == kLanguageSimplifiedChinese) {
        addLanguageFolder(cache + "zh_CN/");
    }
}

bool GameApplication::isSaveDbExisting() { return AppSetting::isSaveDbPresent(); }

// True when the save was found damaged, after telling the player so. Other states, a missing save
// among them, return false without a message.
bool GameApplication::checkSaveDb() {
    const AppSetting::SaveDbCheck check = AppSetting::checkSaveDb();
    if (check.state != AppSetting::SaveDbState::SetAside && check.state != AppSetting::SaveDbState::Damaged)
        return false;
    // Before the save store is used the device's language answers.
    const int lang = Util::getLang();
    // The table holds two groups of texts, the second starting at index 4: language 1 uses entries
    // 5 and 1.
    engine::Device::showMessageBox(Define::SAVE_DATA_DAMAGED_DIALOG[4 + lang], Define::SAVE_DATA_DAMAGED_DIALOG[lang]);
    return true;
}

void GameApplication::initContextAttributes() {
    engine::ContextAttributes attributes;
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    setContextAttributes(attributes);
}

bool GameApplication::onLaunch() {
    PlatformUtil::initNotification();
    EventManager::initialize();
    // Texts shown before the save store exists (the quit question) follow the device's language.
    Util::setDeviceLanguageCode(engine::Device::getCurrentLanguageCode());

    engine::Director* director = engine::Director::getInstance();
    // An existing view is kept, and only its design resolution is set below.
    if (director->getView() == nullptr) director->setView(engine::View::create(kViewName));
    setAnimationInterval(kNormalInterval);
    director->getView()->setDesignResolutionSize(Define::width, Define::height, engine::ResolutionPolicy::ShowAll);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string cache = PlatformUtil::getCachePath();
    // Each path goes in front of the one before, so downloaded files win over embedded ones:
    // default/lumaform/, then default/, then default_embedded.
    files->addSearchPath("default_embedded", true);
    files->addSearchPath(cache + "default/", true);
    files->addSearchPath(cache + "default/lumaform/", true);

    ss::EffectManager::getInstance()->setBufferSize(ss::EffectManager::DEFAULT_BUFFER_SIZE);

    // A damaged save is set aside before anything reads it; the launch goes on as without one, so
    // that the restore-or-start scene offers the backup.
    const bool damaged = checkSaveDb();
    // The save store is not opened on this branch; that waits until the scene calls startCallback.
    if (damaged || !isSaveDbExisting()) {
        engine::Scene* scene = SavedataLoadScene::createScene();
        // The layer is found by name and may be absent, hence the cast and the test. The callback
        // is set before the scene runs.
        if (auto* layer = dynamic_cast<SavedataLoadScene*>(scene->getChildByName("loadScene")))
            layer->startCallback = startAfterRestoreOrStart;
        director->runWithScene(scene);
    } else {
        initAfterSaveData();
        director->runWithScene(SplashScene::createScene());
        initInterstitialUnlessExempt();
    }

    // The store-purchase plug-in answers the purchase manager, which must listen before it starts.
    platform::storePlugin().setListener(IapManager::getInstance());
    platform::storePlugin().init();
    // Called for its effect alone: the first call creates the manager.
    AnalyticsManager::getInstance();
    return true;
}

// The playing time, the event's listeners and the background start time may all change the save,
// so they come before the commit. The main loop stops only after it, as the system may end the
// process while it is in the background.
void GameApplication::onEnterBackground() {
    if (isSaveDbExisting()) {
        // The world is held weakly; outside a battle the lock gives null and the step is skipped.
        if (std::shared_ptr<World> world = World::getInstance().lock()) world->setTotalPlayingTime();
        if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::make_shared<BackgroundEvent>());
        SaveDataManager* store = SaveDataManager::getInstance();
        store->setBackGroundStartTime();
        store->confirmSQLite();
        engine::Director::getInstance()->stopMainLoop();
        SoundManager::getInstance()->enterBackground();
        AnalyticsManager::getInstance()->toBackground();
    }
    engine::log("バックグラウンドへ");
}

void GameApplication::onEnterForeground() {
    // The same guard as on the way out, so the loop and the sound are resumed under the condition
    // that stopped them.
    if (isSaveDbExisting()) {
        SoundManager::getInstance()->enterForeground();
        engine::Director::getInstance()->startMainLoop();
        AnalyticsManager::getInstance()->toForeground();
        if (std::shared_ptr<World> world = World::getInstance().lock()) {
            // Restarts the measurement that setTotalPlayingTime closed, so the time away is not
            // counted as play.
            world->startMeasureTotalPlayingTime();
            world->processingBackground();
        }
    }
    engine::log("バックグラウンドから復帰");
}
