// The settings screen over a running scene and the loopback game server, touched through the real
// input path: the sound and quality switches, the language marks, the question at close and the end
// of the game after a new language, the backup with its overlay and result dialogs, and the
// screen's handler leaving with it.
#include "game/screens/SettingLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/input/EventListener.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/NpcManager.h"
#include "game/core/Define.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/SavedataEvents.h"
#include "game/screens/ActualConfirmationLayer.h"
#include "game/screens/DatabaseLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SearchPaths.h"

namespace {

using apitest::Endpoint;
using engine::AudioEngine;
using kvlma::test::kFrame;
using kvlma::test::stepFrames;
using scenetest::centreOf;
using scenetest::findNode;

// Drives the settings screen by touches on a running scene and checks what they save, show or
// send. open() creates the screen, puts it on the layer and waits for the server's answer about
// the last backup; tests then tap widgets found by name and look at the store, the recorded sound
// calls and the nodes on the layer. The backup data and the handler's id are static in
// SettingLayer, so they can be read without a screen, and creating a new screen empties the backup
// data.
class SettingLayerTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        kvlma::test::addAssetSearchPaths(kvlma::test::Lumaform::Without);
        user = signedInUser();
        TimeManager::getInstance()->init();
        // clicks() reads this record. The switch is static, so TearDown() turns it off again;
        // otherwise it would stay on for later tests.
        AudioEngine::setCallRecording(true);
        layer = kvlma::test::runSceneWithLayer();
        stepFrames(1);
        // Held here for the whole test, because create() takes a weak reference and returns null
        // once the manager is gone.
        heroes = std::make_shared<NpcManager>();
    }
    void TearDown() override {
        AudioEngine::setCallRecording(false);
        ApiTest::TearDown();
    }

    // A settings screen on the scene's layer with the last-backup answer landed. The layout's
    // placeholder buttons share one spot, so the window's widgets are spread over a grid to be
    // touched one by one.
    SettingLayer* open() {
        SettingLayer* screen = SettingLayer::create(heroes, nullptr);
        if (screen == nullptr) return nullptr;
        layer->addChild(screen, Define::ZORDER_FULLSCREEN);
        scenetest::spreadWidgets(screen->getWindow());
        // Waits for the request sent on opening, so updateTime and backup_id hold the server's
        // answer when the test goes on.
        settle();
        stepFrames(1);
        return screen;
    }
    // A finger down and up on the node, then one frame.
    static void tap(const engine::Node* node) {
        // On a missing node this returns from the helper but not from the test, which goes on
        // without the touch.
        ASSERT_NE(node, nullptr);
        engine::Input::tap(1, centreOf(node));
        stepFrames(1);
    }
    static engine::Node* in(engine::Node* node, const std::string& name) { return Util::findChildByName(node, name); }
    static std::string textOf(engine::Node* node) {
        // A null node also casts to null, so a missing widget gives "<no text>" and a failed
        // comparison rather than a crash.
        auto* text = dynamic_cast<engine::ui::Text*>(node);
        return text != nullptr ? text->getString() : "<no text>";
    }
    // The effect clicks played since the last call, with their volumes.
    static std::vector<std::pair<std::string, float>> clicks() {
        std::vector<std::pair<std::string, float>> played;
        for (const auto& call : AudioEngine::calls())
            if (call.kind == AudioEngine::CallKind::Play && call.file.starts_with("se/"))
                played.emplace_back(call.file, call.value);
        // Empties the whole record, music calls included. Tests therefore also call clicks() with
        // its result unused, to drop what was played before the step they look at.
        AudioEngine::clearCalls();
        return played;
    }
    // The backup dialog layout of that file on the scene's layer, found by its window's children.
    engine::Node* dialogWith(const std::string& child) const {
        // Looks only at direct children of the layer in dialog order. The first confirmation has
        // "notice" but no "id", while the success dialog and the confirmation over an earlier
        // backup have "id", so the name passed in tells them apart. CommonDialog nodes are left
        // out, as tests find those by type.
        for (engine::Node* node : layer->getChildren())
            if (node->getLocalZOrder() == Define::ZORDER_DIALOG && in(node, child) != nullptr &&
                dynamic_cast<CommonDialog*>(node) == nullptr)
                return node;
        return nullptr;
    }
    // Tests pass -1 as the fallback, so a value never written is not taken for a saved 0.
    static int savedInt(const char* key, int fallback) { return store()->get(key, fallback); }

    gameserver::NewUser user;
    engine::Layer* layer = nullptr;
    std::shared_ptr<NpcManager> heroes;
};

TEST_F(SettingLayerTest, WithoutHeroManagerThereIsNoScreenAndNothingHeldBack) {
    std::weak_ptr<NpcManager> gone;
    {
        // Dies with this block and leaves gone as an expired reference, a different case from the
        // one that was never set.
        auto temporary = std::make_shared<NpcManager>();
        gone = temporary;
    }
    for (const std::weak_ptr<NpcManager>& reference : {std::weak_ptr<NpcManager>(), gone}) {
        EXPECT_EQ(SettingLayer::create(reference, nullptr), nullptr);
        // A failed create() must not leave the full-screen state set, as no screen exists that
        // could clear it.
        EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());
    }
    EXPECT_EQ(SettingLayer::getBackupHandlerId(), 0u);
    EXPECT_EQ(count(Endpoint::BackupUpdated), 0u);
}

TEST_F(SettingLayerTest, OneSwitchTurnsMusicAndEffectsOffAndOnTogether) {
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(TimeManager::getInstance()->isFullScreen());
    engine::Node* sound = in(screen->getWindow(), "bgm_toggle");
    EXPECT_TRUE(in(sound, "on_text")->isVisible());
    clicks();

    tap(sound);
    EXPECT_EQ(savedInt(SaveKeys::BGM_VOLUME, -1), 0);
    EXPECT_EQ(savedInt(SaveKeys::SE_VOLUME, -1), 0);
    EXPECT_FALSE(in(sound, "on_text")->isVisible());
    EXPECT_TRUE(in(sound, "off_text")->isVisible());
    // The click plays before the effects go quiet.
    const auto off = clicks();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].first, "se/off.wav");
    EXPECT_GT(off[0].second, 0.0f);

    tap(sound);
    EXPECT_EQ(savedInt(SaveKeys::BGM_VOLUME, -1), 100);
    EXPECT_EQ(savedInt(SaveKeys::SE_VOLUME, -1), 100);
    EXPECT_TRUE(in(sound, "on_text")->isVisible());
    EXPECT_FALSE(in(sound, "off_text")->isVisible());
    // Its "on" click still plays at effect volume 0: nothing is heard.
    EXPECT_TRUE(clicks().empty());
}

TEST_F(SettingLayerTest, TheRecordsAndLicenceButtonsOpenTheirSheetsOverTheScreen) {
    // The records sheet reads the master data the downloads bring.
    std::filesystem::copy_file(std::filesystem::path(KVLMA_BINARY_DIR) / "masterdata" / "data.db", gameFile("data.db"));
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // Collects anew on each call. Records and licence sheets share one class, so the count tells
    // that a sheet is open, not which one.
    auto sheets = [screen] {
        std::vector<ActualConfirmationLayer*> found;
        for (engine::Node* child : screen->getChildren())
            if (auto* sheet = dynamic_cast<ActualConfirmationLayer*>(child)) found.push_back(sheet);
        return found;
    };
    clicks();
    tap(in(screen->getWindow(), "record_button"));
    ASSERT_EQ(sheets().size(), 1u) << "the records sheet, on the settings screen";
    EXPECT_EQ(clicks(), (std::vector<std::pair<std::string, float>>{{"se/on.wav", 1.0f}}));
    // Without this the records sheet would still be counted, and the check for the licence sheet
    // would find two.
    sheets().front()->removeFromParent();

    tap(in(screen->getWindow(), "license_button"));
    ASSERT_EQ(sheets().size(), 1u) << "the licence texts";
}

TEST_F(SettingLayerTest, HelpTakesTheScreensPlaceAndClosingItBringsANewSettingsScreen) {
    std::filesystem::copy_file(std::filesystem::path(KVLMA_BINARY_DIR) / "masterdata" / "data.db",
                               gameFile("data.db"));  // the help pages are master data
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // The help screen replaces this one, and the extra reference keeps the pointer valid until its
    // parent has been checked.
    screen->retain();
    tap(in(screen->getWindow(), "help_button"));
    EXPECT_EQ(screen->getParent(), layer) << "until the screen is dark";
    stepFrames(10);
    auto* help = findNode<DatabaseLayer>(layer);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getParent(), layer);
    EXPECT_EQ(help->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
    EXPECT_TRUE(help->tabs.empty()) << "the help list alone";
    EXPECT_EQ(screen->getParent(), nullptr);
    screen->release();

    tap(help->getLayout()->getChildByName("header_close_button"));
    stepFrames(15);
    EXPECT_EQ(findNode<DatabaseLayer>(layer), nullptr);
    auto* again = findNode<SettingLayer>(layer);
    ASSERT_NE(again, nullptr) << "a new settings screen";
    EXPECT_EQ(again->getParent(), layer);
    EXPECT_EQ(again->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
}

TEST_F(SettingLayerTest, TheQualitySwitchSavesTheLevelAndSetsTheFrameInterval) {
    store()->setLanguageType(9);
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    engine::Node* quality = in(screen->getWindow(), "quality_toggle");
    // Language 9 uses entries 0, 4 and 8 of the table: header, on text and off text lie four
    // apart.
    EXPECT_EQ(textOf(in(screen->getWindow(), "header_quality")), Define::SETTING_QUALITY_BUTTON[0]);
    EXPECT_EQ(textOf(in(quality, "on_text")), Define::SETTING_QUALITY_BUTTON[4]);
    EXPECT_EQ(textOf(in(quality, "off_text")), Define::SETTING_QUALITY_BUTTON[8]);
    EXPECT_TRUE(in(quality, "on_text")->isVisible());

    tap(quality);
    EXPECT_EQ(store()->getEffectLevel(), 0);
    // Off saves level 0 and slows the game to 15 frames a second; on saves level 2 and brings back
    // 30.
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0f / 15.0f);
    EXPECT_TRUE(in(quality, "off_text")->isVisible());
    tap(quality);
    EXPECT_EQ(store()->getEffectLevel(), 2);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getAnimationInterval(), 1.0f / 30.0f);
    EXPECT_TRUE(in(quality, "on_text")->isVisible());
}

TEST_F(SettingLayerTest, BackToTheSavedLanguageClosesWithoutQuestion) {
    store()->setLanguageType(0);
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    engine::Node* window = screen->getWindow();
    // True only if the header text and the button's mark both show. A false result means that at
    // least one of them is hidden.
    auto marked = [&](const char* suffix) {
        return in(window, std::string("header_lang") + suffix)->isVisible() &&
               in(in(window, std::string("lang_button") + suffix), "enabled")->isVisible();
    };
    EXPECT_TRUE(marked("_en"));
    EXPECT_FALSE(marked("_jp"));

    tap(in(window, "lang_button_jp"));
    // The choice is kept in the screen for now; the store changes on yes in the question at close.
    EXPECT_EQ(screen->getSelectedLanguage(), 9);
    EXPECT_TRUE(marked("_jp"));
    EXPECT_FALSE(marked("_en"));
    // Back at the saved language 0, so the close below finds no change and asks nothing.
    tap(in(window, "lang_button_en"));
    EXPECT_TRUE(marked("_en"));
    clicks();

    screen->retain();
    tap(in(screen->getLayout(), "close_button"));
    EXPECT_EQ(findNode<CommonTwinButtonDialog>(layer), nullptr);
    const auto played = clicks();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0].first, "se/off.wav");
    ASSERT_NE(findNode<TransitionPopup>(layer), nullptr);
    stepFrames(10);  // 0.1 s in, 0.05 s dark: the screen has gone
    EXPECT_EQ(screen->getParent(), nullptr);
    // Leaving the layer has to undo both the full-screen state and the registration of the backup
    // handler.
    EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());
    EXPECT_EQ(SettingLayer::getBackupHandlerId(), 0u);
    EXPECT_EQ(store()->getLanguageType(-1), 0);
    screen->release();
}

TEST_F(SettingLayerTest, ANewLanguageIsAskedInThatLanguageAndSavedOnYes) {
    store()->setLanguageType(0);
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    tap(in(screen->getWindow(), "lang_button_zh_cn"));

    // Round 0 answers no and round 1 answers yes, which shows that a declined question is asked
    // again at the next close.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tap(in(screen->getLayout(), "footer_close_button"));
        auto* question = findNode<CommonTwinButtonDialog>(layer);
        ASSERT_NE(question, nullptr);
        // Entry 3 belongs to the language just picked, 19, although the store still says 0.
        EXPECT_EQ(question->getDescription()->getString(), Define::SWITCH_LANGUAGE_DIALOG[3]);
        EXPECT_EQ(question->getDescription()->getFontName(), "Arial");
        EXPECT_EQ(question->getYesButton()->getCurrentImageName(), "parts_special/yes_btn_cn.png");
        EXPECT_EQ(question->getNoButton()->getCurrentImageName(), "parts_special/no_btn_cn.png");
        stepFrames(3);
        if (round == 0) {
            tap(question->getNoButton());
            stepFrames(5);
            EXPECT_EQ(findNode<CommonTwinButtonDialog>(layer), nullptr);
            EXPECT_EQ(screen->getParent(), layer);
            // No keeps the picked language on the screen and the old one in the store. The two
            // still differ, so the next close asks again.
            EXPECT_EQ(screen->getSelectedLanguage(), 19);
            EXPECT_EQ(store()->getLanguageType(-1), 0);
        } else {
            tap(question->getYesButton());
            // Saved at the tap itself, before the fade and the end.
            EXPECT_EQ(store()->getLanguageType(-1), 19);
        }
    }
    // The screen fades to black and takes no more touches; 0.3 s after the yes the game ends with
    // the new language committed (without a game scene there is no playing time to store).
    engine::LayerColor* blackout = nullptr;
    // A transition popup is skipped, as it could be on the layer in the same order. What remains
    // is the colour layer that darkens the screen.
    for (engine::Node* node : layer->getChildren())
        if (node->getLocalZOrder() == Define::ZORDER_FOREGROUND && dynamic_cast<TransitionPopup*>(node) == nullptr)
            blackout = dynamic_cast<engine::LayerColor*>(node);
    ASSERT_NE(blackout, nullptr);
    engine::Director* director = engine::Director::getInstance();
    int frames = 1;  // the yes button's own
    // The limit of 30 lets the test fail instead of looping without end if the game never asks to
    // stop.
    for (; frames < 30 && !director->isEndRequested(); ++frames) stepFrames(1);
    EXPECT_TRUE(director->isEndRequested());
    // The 0.3 s are reached on the ninth frame, or on the tenth if the summed frame times fall
    // just short.
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);
    EXPECT_GT(blackout->getOpacity(), 200);
    EXPECT_EQ(screen->getParent(), layer) << "the screen stays until the end";
    EXPECT_EQ(committedInt(SaveKeys::LANGUAGE_TYPE), "19");
}

TEST_F(SettingLayerTest, ABackupShowsTheOverlayThenTheNewIdAndIsOfferedAgainAsExisting) {
    store()->setLanguageType(9);
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // This user has no backup yet: the server says so.
    EXPECT_EQ(SettingLayer::updateTime, "nothing_savedata");

    tap(in(screen->getWindow(), "backup_button"));
    engine::Node* confirm = dialogWith("notice");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getPosition(), engine::Vec2(270, 480));
    EXPECT_EQ(in(confirm, "id"), nullptr);  // the form without an earlier backup
    EXPECT_EQ(textOf(in(in(confirm, "window"), "description")), Define::SETTING_BACKUP_CONFIRMATION[0]);
    EXPECT_EQ(textOf(in(in(confirm, "window"), "notice")), Define::SETTING_BACKUP_NOTICE[0]);

    tap(in(confirm, "yes_button"));
    EXPECT_EQ(dialogWith("notice"), nullptr);
    engine::Node* overlay = screen->getLoadingNode()->getParent();
    EXPECT_TRUE(overlay->isVisible());
    // Swallowing is switched on with the overlay and off with it, so touches reach the window
    // again once the backup is over.
    EXPECT_TRUE(screen->getLoadingTouchListener()->isSwallowTouches());
    EXPECT_FALSE(in(screen->getLoadingNode(), "restore_loading")->isVisible());
    EXPECT_EQ(textOf(in(screen->getLoadingNode(), "backup_text")), Define::SETTING_BACKUP_PROGRESS[0]);
    // While it shows, the close buttons do nothing.
    tap(in(screen->getLayout(), "close_button"));
    EXPECT_EQ(findNode<TransitionPopup>(layer), nullptr);

    settle();
    // The answer sets just the status. The next frame acts on it: it hides the overlay, opens the
    // result dialog and resets the status to BACKUP_NONE, so one answer gives one dialog.
    EXPECT_EQ(screen->getBackupStatus(), SettingLayer::BACKUP_SUCCEEDED);
    stepFrames(1);
    EXPECT_EQ(screen->getBackupStatus(), SettingLayer::BACKUP_NONE);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(screen->getLoadingTouchListener()->isSwallowTouches());
    engine::Node* done = dialogWith("id");
    ASSERT_NE(done, nullptr);
    const std::string id = SettingLayer::backup_id;
    const std::string pass = SettingLayer::backup_pass;
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(pass.size(), 5u);
    EXPECT_EQ(textOf(in(done, "id")), "ID: " + id);
    EXPECT_EQ(textOf(in(done, "password")), "パスワード: " + pass);
    EXPECT_EQ(textOf(in(done, "description")), Define::SETTING_BACKUP_SUCCESS[0]);
    EXPECT_EQ(textOf(in(done, "notice")), Define::SETTING_BACKUP_SUCCESS_NOTICE[0]);
    tap(in(done, "yes_button"));
    // The dialog folds away over a few frames, so it is not expected to be gone right after the
    // tap.
    stepFrames(4);
    EXPECT_EQ(dialogWith("id"), nullptr);

    // The next confirmation shows the backup just made, with its server time.
    ASSERT_FALSE(SettingLayer::updateTime.empty());
    tap(in(screen->getWindow(), "backup_button"));
    engine::Node* again = dialogWith("id");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(in(in(again, "window"), "description")),
              std::string(Define::SETTING_BACKUP_LASTTIMEDATE[0]) + SettingLayer::updateTime);
    EXPECT_EQ(textOf(in(again, "id")), "ID: " + id);
    EXPECT_EQ(textOf(in(again, "password")), "パスワード: " + pass);
    // Two nodes are named "description": one inside the window, with the time, and one directly
    // below the dialog, with the question. getChildByName() reaches the direct one, where a search
    // with in() could return the other.
    EXPECT_EQ(textOf(again->getChildByName("description")), Define::SETTING_BACKUP_CONFIRMATION[0]);
    EXPECT_EQ(textOf(again->getChildByName("notice")), Define::SETTING_BACKUP_NOTICE_2[0]);
    tap(in(again, "no_button"));
    EXPECT_EQ(dialogWith("id"), nullptr);
}

TEST_F(SettingLayerTest, TheLastBackupIsOfferedOnOpeningAndAFailedBackupKeepsIt) {
    store()->setLanguageType(0);
    // A backup made earlier, then the server starts failing uploads.
    KvlAPI::updateBackupSavedata();
    settle();
    // Fails uploads only; the question about the last backup, which open() depends on, is still
    // answered.
    server->setFault(Endpoint::BackupUpload, apitest::statusFault(500));

    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(SettingLayer::backup_id.size(), 12u);
    const std::string id = SettingLayer::backup_id;
    const std::string time = SettingLayer::updateTime;
    tap(in(screen->getWindow(), "backup_button"));
    engine::Node* confirm = dialogWith("id");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(textOf(in(confirm, "password")), "Password: " + SettingLayer::backup_pass);

    tap(in(confirm, "yes_button"));
    settle();
    stepFrames(1);
    // A failure is shown in a CommonDialog, which dialogWith() leaves out, so it is found by type.
    auto* failed = findNode<CommonDialog>(layer);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->getDescription()->getString(), Define::SETTING_BACKUP_FAILED[1]);
    EXPECT_FALSE(screen->getLoadingNode()->getParent()->isVisible());
    // A failed upload must not touch the data of the last good backup, or the player would lose
    // the id and password shown for it.
    EXPECT_EQ(SettingLayer::backup_id, id);
    EXPECT_EQ(SettingLayer::updateTime, time);
    stepFrames(3);
    tap(failed->getYesButton());
    stepFrames(5);
    EXPECT_EQ(findNode<CommonDialog>(layer), nullptr);
}

TEST_F(SettingLayerTest, AScreenThatLeftNoLongerHearsBackups) {
    SettingLayer* first = open();
    ASSERT_NE(first, nullptr);
    const std::uint64_t firstId = SettingLayer::getBackupHandlerId();
    EXPECT_NE(firstId, 0u);
    first->removeFromParent();
    // The id goes back to 0 on the removal itself, with no frame in between.
    EXPECT_EQ(SettingLayer::getBackupHandlerId(), 0u);
    // Posting the end of a backup after the screen went must reach no freed screen.
    EventManager::getInstance()->sendEvent(std::make_shared<FinishUpdateSavedata>(true, "ABCDEFGHIJKL", "abcde", "x"));
    EXPECT_EQ(SettingLayer::backup_id, "");

    // Nor may one that was built but never shown, once the engine has let it go.
    ASSERT_NE(SettingLayer::create(heroes, nullptr), nullptr);
    EXPECT_NE(SettingLayer::getBackupHandlerId(), 0u);
    stepFrames(1);
    EXPECT_EQ(SettingLayer::getBackupHandlerId(), 0u);
    EventManager::getInstance()->sendEvent(std::make_shared<FinishUpdateSavedata>(false, "", "", ""));
    settle();

    // A new screen starts from empty statics until its own answer lands.
    SettingLayer::backup_id = "stale";
    SettingLayer* second = SettingLayer::create(heroes, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SettingLayer::backup_id, "");
    EXPECT_EQ(SettingLayer::updateTime, "");
    layer->addChild(second);
    settle();
    EXPECT_EQ(SettingLayer::updateTime, "nothing_savedata");
}

TEST_F(SettingLayerTest, TheBackupDialogsKeepTheBackKeyBlockedWhileOpen) {
    TimeManager* time = TimeManager::getInstance();
    SettingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    time->backKeyAllowed = true;

    // The confirmation, declined.
    tap(in(screen->getWindow(), "backup_button"));
    engine::Node* confirm = dialogWith("notice");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(time->backKeyAllowed);
    tap(in(confirm, "no_button"));
    EXPECT_TRUE(time->backKeyAllowed);

    // Declined over a dialog still open: the back key stays blocked until that one closes too.
    CommonDialog* below = CommonDialog::create("below");
    stepFrames(3);
    // Called directly, not through the button, with the other dialog still open; the two now block
    // the back key together.
    screen->prepareBackupDialog();
    confirm = dialogWith("notice");
    ASSERT_NE(confirm, nullptr);
    tap(in(confirm, "no_button"));
    EXPECT_EQ(dialogWith("notice"), nullptr);
    EXPECT_FALSE(time->backKeyAllowed) << "the dialog is still open";
    // The last open dialog frees the back key at once, before any further frame has run.
    below->remove();
    EXPECT_TRUE(time->backKeyAllowed);
    stepFrames(5);

    // Accepted: the success dialog blocks it until its button has folded it away.
    tap(in(screen->getWindow(), "backup_button"));
    tap(in(dialogWith("notice"), "yes_button"));
    // The success dialog needs both steps: settle() lands the answer and sets the status, and the
    // frame after it opens the dialog.
    settle();
    stepFrames(1);
    engine::Node* done = dialogWith("id");
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(time->backKeyAllowed);
    tap(in(done, "yes_button"));
    stepFrames(5);
    EXPECT_EQ(dialogWith("id"), nullptr);
    EXPECT_TRUE(time->backKeyAllowed);
}

}  // namespace
