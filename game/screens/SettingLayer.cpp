/*
 * Runs the settings screen: sound, effect level, display language, backup, and the ways to help,
 * records, licences and privacy page. create makes the layer and setting fills it from the layout
 * and attaches the taps. Sound and quality are saved at the tap, but a picked language is held in
 * selectedLanguage until close, which asks first; on yes, commitLanguage saves it and ends the
 * game. The backup id, password and time are static, so an answer can be stored whether or not the
 * screen that asked is still there.
 */
#include "game/screens/SettingLayer.h"

#include <functional>
#include <utility>

#include "config/Settings.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/GameHooks.h"
#include "game/core/Placement.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/SavedataEvents.h"
#include "game/online/AdfuriManager.h"
#include "game/online/AnalyticsManager.h"
#include "game/online/KvlAPI.h"
#include "game/online/OpenUrl.h"
#include "game/screens/ActualConfirmationLayer.h"
#include "game/screens/DatabaseLayer.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr int kFullVolume = 100;
constexpr int kHighEffects = 2;
constexpr int kLowEffects = 0;
// Seconds between two frames: 30 frames a second with high effects, 15 with low.
constexpr float kHighInterval = 1.0f / 30.0f;
constexpr float kLowInterval = 1.0f / 15.0f;
constexpr float kTransitionFade = 0.1f;
constexpr float kBlackoutDelay = 0.06f;
constexpr float kBlackoutFade = 0.24f;
// Equals kBlackoutDelay + kBlackoutFade (0.06 + 0.24 = 0.3), so the game ends just as the fade is
// complete. Change the three together.
constexpr float kKillDelay = 0.3f;

// The saved display language, or English (0) when it is none of the four the screen offers.
int savedLanguageCode() {
    const int code = SaveDataManager::getInstance()->getLanguageType(Util::getDeviceLanguageCode());
    // The four codes must match languageCodes in setting. The start value and the comparison on
    // closing both come through here, so an unsupported code, say 5, reads as 0 both times and
    // does not raise the language question by itself.
    switch (code) {
        case 9:
        case 0:
        case 1:
        case 19:
            return code;
        default:
            return 0;
    }
}

void setText(engine::Node* node, const std::string& text) {
    // A node of another type is left alone without a message; a missing one is logged with the
    // text it should have shown.
    if (auto* label = dynamic_cast<engine::ui::Text*>(node)) {
        label->setString(text);
    } else if (node == nullptr) {
        engine::log("SettingLayer: a text of the layout is missing (%s)", text.c_str());
    }
}

// Runs the action when a touch on the widget ends; the other phases do nothing.
void onTouchEnded(engine::Node* node, std::function<void()> action) {
    // Casting null gives null, so a missing node and one that is no widget end the same way, and
    // callers can pass a lookup straight in.
    auto* widget = dynamic_cast<engine::ui::Widget*>(node);
    if (widget == nullptr) {
        engine::log("SettingLayer: a button of the layout is missing");
        return;
    }
    widget->addTouchEventListener([action = std::move(action)](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) action();
    });
}

// Accepts null so that lookups can be nested, as updateLanguage does for the mark inside a
// language button.
engine::Node* childOf(engine::Node* node, const std::string& name) {
    return node != nullptr ? node->getChildByName(name) : nullptr;
}

}  // namespace

std::string SettingLayer::backup_id;
std::string SettingLayer::backup_pass;
std::string SettingLayer::updateTime;
EventSlot SettingLayer::backupSlot;

// These values outlive the screens, so they have to be emptied explicitly. setting clears the
// three texts as well, but leaves the slot.
void SettingLayer::resetStatics() {
    backup_id.clear();
    backup_pass.clear();
    updateTime.clear();
    backupSlot.forget();
}

SettingLayer* SettingLayer::create(std::weak_ptr<NpcManager> heroManager, GameScene* scene) {
    // This only runs init. The window is built by setting, which needs the two arguments and fails
    // when the hero manager is gone or the layout cannot be loaded.
    SettingLayer* layer = create();
    if (layer == nullptr) return nullptr;
    if (!layer->setting(std::move(heroManager), scene)) {
        // Never put on screen, so it never leaves it: it must not keep counting as an open
        // full-screen layer (the game scene would hold back its deferred actions for good).
        TimeManager::getInstance()->removeFullscreen(layer);
        return nullptr;
    }
    return layer;
}

bool SettingLayer::init() { return FullScreenLayer::init(); }

void SettingLayer::openHelp(const std::weak_ptr<NpcManager>& heroManager, GameScene* scene) {
    // Taken while this screen is still attached; after removeFromParent there would be no parent
    // left to ask.
    engine::Node* gameLayer = getParent();
    if (gameLayer == nullptr) return;
    DatabaseLayer* help = DatabaseLayer::create({DATABASE_HELP}, false);
    if (help == nullptr) return;
    gameLayer->addChild(help, Define::ZORDER_FULLSCREEN);
    // Captures the parent and the arguments but not this, because the screen is gone by the time
    // the help closes.
    help->closeCallback = [gameLayer, heroManager, scene] {
        if (SettingLayer* again = SettingLayer::create(heroManager, scene))
            gameLayer->addChild(again, Define::ZORDER_FULLSCREEN);
    };
    // Comes last, since it may destroy this screen; no member may be used after it.
    removeFromParent();
}

bool SettingLayer::setting(std::weak_ptr<NpcManager> heroManager, GameScene* scene) {
    // Both checks that can fail come before anything is changed, so a false return leaves no
    // listener, request or child behind.
    const std::shared_ptr<NpcManager> heroes = heroManager.lock();
    if (!heroes) {
        engine::log("SettingLayer: no hero manager");
        return false;
    }
    engine::Node* loaded = engine::LayoutLoader::createNode("lumaform/setting.csb");
    if (loaded == nullptr) {
        engine::log("SettingLayer: cannot load lumaform/setting.csb");
        return false;
    }

    Util::setFullScreenBg(this);
    Util::addSpriteFrame(Plist::UI);
    AdfuriManager::reserveInterstitial(2);
    AnalyticsManager::getInstance()->logScreen("Setting");

    layout = loaded;
    addChild(layout);
    // Null when the layout lacks it; childOf accepts that, and the controls inside are then
    // skipped.
    window = layout->getChildByName("window");

    // The two lists run in parallel: "_jp" is 9, "_en" 0, "_zh_tw" 1 and "_zh_cn" 19. The suffixes
    // complete node names such as "lang_button_jp", so a new language needs an entry at the same
    // place in both.
    languageSuffixes = {"_jp", "_en", "_zh_tw", "_zh_cn"};
    languageCodes = {9, 0, 1, 19};
    selectedLanguage = savedLanguageCode();

    if (std::shared_ptr<World> world = World::getInstance().lock())
        if (const std::shared_ptr<GoldManager>& gold = world->getGoldManager()) gold->correctAllDiaAndRelic();

    // Emptied before the request goes out: values from an earlier screen must not pass for this
    // one's, and clearing afterwards could wipe an answer that came at once.
    backup_id.clear();
    backup_pass.clear();
    updateTime.clear();
    // Only the statics are written, so an answer that comes after the screen closed harms nothing.
    KvlAPI::getLastUpdateTime([](const std::string& id, const std::string& pass, const std::string& time) {
        backup_id = id;
        backup_pass = pass;
        updateTime = time;
        engine::log("updateTime = %s", time.c_str());
    });

    const std::size_t lang = static_cast<std::size_t>(Util::getLang());
    // The records sheet (the figures of the heroes given) and the licence texts (no heroes), on top
    // of this screen; they close by themselves.
    if (engine::Node* record = childOf(window, "record_button")) {
        // The manager is captured weakly, so the open screen does not keep the heroes alive.
        onTouchEnded(record, [this, heroManager] {
            SoundManager::playOn();
            if (ActualConfirmationLayer* sheet = ActualConfirmationLayer::create(heroManager)) addChild(sheet);
        });
    }
    // The help pages take this screen's place in the dark; closing them brings a new settings
    // screen (a language picked but not confirmed is forgotten).
    if (engine::Node* help = childOf(window, "help_button")) {
        onTouchEnded(help, [this, heroManager, scene] {
            SoundManager::playOn();
            TransitionPopup::create([this, heroManager, scene] { openHelp(heroManager, scene); }, 0.1f, 0.1f);
        });
    }
    if (engine::Node* license = childOf(window, "license_button")) {
        onTouchEnded(license, [this] {
            SoundManager::playOn();
            if (ActualConfirmationLayer* sheet = ActualConfirmationLayer::create({})) addChild(sheet);
        });
    }
    if (engine::Node* policy = childOf(window, "policy_button")) {
        policy->setVisible(true);
        setText(policy->getChildByName("text"), Define::SETTING_POLICY_BUTTON[lang]);
        onTouchEnded(policy, [] { OpenUrl::exec(kvlma::settings::privacyPageUrl()); });
    }
    if (engine::Node* backup = childOf(window, "backup_button")) {
        backup->setVisible(true);
        setText(backup->getChildByName("text"), Define::SETTING_BACKUP_BUTTON[lang]);
        onTouchEnded(backup, [this] { prepareBackupDialog(); });
    }

    // A screen left behind by an earlier set-up must not show this screen's results.
    {
        backupFinished =
            EventManager::subscribe<FinishUpdateSavedata>(backupSlot, [this](const FinishUpdateSavedata& done) {
                if (done.isSuccess) {
                    backupStatus = BACKUP_SUCCEEDED;
                    backup_id = done.backupId;
                    backup_pass = done.backupPass;
                    updateTime = done.updatedAt;
                } else {
                    // A failure changes only the status; the id, password and time stored earlier
                    // stay as they are.
                    backupStatus = BACKUP_FAILED;
                }
            });
    }

    buildLoadingOverlay();

    SaveDataManager* save = SaveDataManager::getInstance();
    if (engine::Node* sound = childOf(window, "bgm_toggle")) {
        // One button drives both volumes. With music and effects at 100, a tap sets both to 0 and
        // shows the off text. Only the music half plays the click, so it is heard once.
        onTouchEnded(sound, [this, sound] {
            toggleBgmVolume(sound);
            toggleSeVolume(sound);
        });
        updateVolumeButton(save->get(SaveKeys::BGM_VOLUME, kFullVolume) == kFullVolume, sound);
    }

    for (std::size_t i = 0; i < languageSuffixes.size(); ++i) {
        const int code = languageCodes[i];
        onTouchEnded(childOf(window, "lang_button" + languageSuffixes[i]),
                     [this, code] { changeLanguage(code, window); });
    }
    updateLanguage(selectedLanguage, window);

    // The table column of the selected language, which is not the same number as its code.
    const std::size_t marked = static_cast<std::size_t>(selectedLang());
    if (engine::Node* header = childOf(window, "header_quality")) {
        setText(header, Define::SETTING_QUALITY_BUTTON[0 * 4 + marked]);
        // The Japanese header is short enough for its natural width.
        if (marked == 0) header->setScaleX(1.0f);
    }
    if (engine::Node* quality = childOf(window, "quality_toggle")) {
        // The table holds four languages per row: row 0 is the header, 1 the on text and 2 the off
        // text. The on text of language 3 is at 1 * 4 + 3 = 7.
        setText(quality->getChildByName("on_text"), Define::SETTING_QUALITY_BUTTON[1 * 4 + marked]);
        setText(quality->getChildByName("off_text"), Define::SETTING_QUALITY_BUTTON[2 * 4 + marked]);
        onTouchEnded(quality, [this, quality] { toggleQuality(quality); });
        updateVolumeButton(save->getEffectLevel() == kHighEffects, quality);
    }

    // These two are children of the layout itself, not of "window", and do the same thing.
    for (const char* name : {"close_button", "footer_close_button"})
        onTouchEnded(layout->getChildByName(name), [this, scene] { close(scene); });

    touchBlocker = Util::blockRaycast(this);
    scheduleUpdate();
    return true;
}

// A screen built but never shown (so never leaving the scene) must not stay on the bus either.
SettingLayer::~SettingLayer() { unregisterBackupHandler(); }

void SettingLayer::onExit() {
    // Dropped before the base class leaves, so no backup result reaches a screen on its way out.
    unregisterBackupHandler();
    FullScreenLayer::onExit();
}

void SettingLayer::unregisterBackupHandler() { backupFinished.reset(); }

// Follows the picked language, not the saved one, so the question about switching appears in the
// language the player has just chosen.
int SettingLayer::selectedLang() const { return Util::getLang(static_cast<unsigned int>(selectedLanguage)); }

// Shared by the sound and the quality button: exactly one of the two texts shows at a time.
void SettingLayer::updateVolumeButton(bool on, engine::Node* button) {
    if (button == nullptr) return;
    if (engine::Node* onText = button->getChildByName("on_text")) onText->setVisible(on);
    if (engine::Node* offText = button->getChildByName("off_text")) offText->setVisible(!on);
}

void SettingLayer::toggleBgmVolume(engine::Node* button) {
    SaveDataManager* save = SaveDataManager::getInstance();
    int volume = kFullVolume;
    // Only exactly 100 counts as on. A saved 50 reads as off, so the tap raises it to 100.
    if (save->get(SaveKeys::BGM_VOLUME, kFullVolume) == kFullVolume) {
        SoundManager::playOff();
        volume = 0;
    } else {
        SoundManager::playOn();
    }
    SoundManager::getInstance()->setBgmVolume(volume);
    save->set(SaveKeys::BGM_VOLUME, volume);
    updateVolumeButton(volume != 0, button);
}

void SettingLayer::toggleSeVolume(engine::Node* button) {
    SaveDataManager* save = SaveDataManager::getInstance();
    const int old = save->get(SaveKeys::SE_VOLUME, kFullVolume);
    const int volume = old == kFullVolume ? 0 : kFullVolume;
    SoundManager::getInstance()->setSeVolume(volume);
    save->set(SaveKeys::SE_VOLUME, volume);
    // old is the volume before the tap, so anything but 100 means the effects have just been
    // turned on.
    updateVolumeButton(old != kFullVolume, button);
}

void SettingLayer::toggleQuality(engine::Node* button) {
    SaveDataManager* save = SaveDataManager::getInstance();
    // Any level other than 2 counts as low, so a saved 1 goes up to 2 at the tap.
    const bool high = save->getEffectLevel() == kHighEffects;
    if (high) {
        SoundManager::playOff();
    } else {
        SoundManager::playOn();
    }
    // The frame rate changes together with the level, at the tap itself: leaving high sets 1/15
    // second, entering it 1/30.
    engine::Director::getInstance()->setAnimationInterval(high ? kLowInterval : kHighInterval);
    save->setEffectLevel(high ? kLowEffects : kHighEffects);
    updateVolumeButton(!high, button);
}

void SettingLayer::updateLanguage(int code, engine::Node* windowNode) {
    for (std::size_t i = 0; i < languageSuffixes.size(); ++i) {
        // One language is marked and the others are unmarked in the same pass: for code 19,
        // "header_lang_zh_cn" shows and the other three headers hide.
        const bool marked = languageCodes[i] == code;
        if (engine::Node* header = childOf(windowNode, "header_lang" + languageSuffixes[i])) header->setVisible(marked);
        if (engine::Node* enabled = childOf(childOf(windowNode, "lang_button" + languageSuffixes[i]), "enabled"))
            enabled->setVisible(marked);
    }
}

void SettingLayer::changeLanguage(int code, engine::Node* windowNode) {
    // Tapping the marked language again does nothing, not even the click. A new pick is not saved
    // here; that waits for the answer on closing.
    if (code == selectedLanguage) return;
    SoundManager::playOn();
    selectedLanguage = code;
    updateLanguage(code, windowNode);
}

void SettingLayer::close(GameScene* scene) {
    // True means the question is now on screen and decides what follows, so this screen stays open
    // behind it.
    if (confirmLanguageAndKill(scene)) return;
    AnalyticsManager::getInstance()->logScreen("GameScene");
    TransitionPopup::create(
        [this] {
            removeFromParent();
            // The frames go after the screen that draws with them. The removal may have destroyed
            // this, so only a static call may follow.
            Util::removeSpriteFrame(Plist::UI);
        },
        kTransitionFade, kTransitionFade);
}

bool SettingLayer::confirmLanguageAndKill(GameScene* scene) {
    // Compared with the saved language, not with earlier picks: choosing another one and then
    // going back closes without a question.
    if (savedLanguageCode() == selectedLanguage) {
        SoundManager::playOff();
        return false;
    }
    // Ordered by the index selectedLang returns, with endings that differ from the layout's
    // suffixes: index 2 gives "yes_btn_tw.png", while the layout node is called
    // "lang_button_zh_tw".
    static const char* const kImageSuffixes[] = {"_jp", "_en", "_tw", "_cn"};
    const int lang = selectedLang();
    const std::string suffix = kImageSuffixes[lang];

    CommonTwinButtonDialog* dialog =
        CommonTwinButtonDialog::create(Define::SWITCH_LANGUAGE_DIALOG[static_cast<std::size_t>(lang)]);
    // Without a dialog there is no way to confirm, so the screen closes normally and the pick is
    // lost.
    if (dialog == nullptr) return false;
    if (engine::ui::Button* yes = dialog->getYesButton()) {
        const std::string normal = "yes_btn" + suffix + ".png";
        Util::setButtonTextureInFrame(yes, Plist::PARTS_SPECIAL, normal, "yes_btn_on" + suffix + ".png", normal);
    }
    if (engine::ui::Button* no = dialog->getNoButton()) {
        const std::string normal = "no_btn" + suffix + ".png";
        Util::setButtonTextureInFrame(no, Plist::PARTS_SPECIAL, normal, "no_btn_on" + suffix + ".png", normal);
    }
    dialog->setDescriptionFont("Arial");
    // No closes just the question: this screen stays, with the new language still marked and still
    // unsaved.
    dialog->setNoEvent(dialog->playOffAndRemove());
    dialog->setYesEvent([this, dialog, scene](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) commitLanguage(dialog, scene);
    });
    return true;
}

void SettingLayer::commitLanguage(engine::Node* dialog, GameScene* scene) {
    SoundManager::playOn();
    // Saved before the blackout starts, so the choice is already stored when the game ends.
    SaveDataManager::getInstance()->setLanguageType(selectedLanguage);
    if (auto* question = dynamic_cast<CommonDialog*>(dialog)) question->remove();

    // The screen goes black while the application ends; nothing can be touched any more.
    engine::LayerColor* blackout = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    // The layer starts fully transparent, waits 0.06 seconds and then turns opaque over 0.24.
    blackout->runAction(
        engine::Sequence::create(engine::DelayTime::create(kBlackoutDelay), engine::FadeIn::create(kBlackoutFade)));
    PlacementHost::place(blackout, Define::ZORDER_FOREGROUND);
    Util::blockRaycast(blackout);
    // The new language applies at the next start: the game ends once the screen is dark. The game
    // scene holds this screen, so it is still there when the wait is over.
    runAction(engine::Sequence::create(engine::DelayTime::create(kKillDelay), engine::CallFunc::create([scene] {
                                           // The scene is captured, not this; the game's own
                                           // ending is used when both a scene and a hook are
                                           // there.
                                           const auto& endGame = GameHooks::endGame();
                                           if (scene != nullptr && endGame) {
                                               endGame(scene);
                                           } else {
                                               // The fallback ends the game here, and the save
                                               // database is confirmed before the director is told
                                               // to stop.
                                               SaveDataManager::getInstance()->confirmSQLite();
                                               engine::Director::getInstance()->end();
                                           }
                                       })));
}
