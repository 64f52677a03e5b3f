// The restore-or-start scene on a fresh install against the loopback game server: the layout of
// each device language, the input checks, the message window over the input window, and a backup
// restored, refused or lost on the way.
#include "game/scenes/SavedataLoadScene.h"

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/Device.h"
#include "engine/base/FileUtils.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "game/core/EventManager.h"
#include "game/core/SQLite.h"
#include "game/core/events/SavedataEvents.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using apitest::Endpoint;
using engine::LanguageType;
using kvlma::test::kFrame;
using kvlma::test::stepFrames;
using scenetest::tapOn;
using scenetest::typeInto;

// Twelve characters for the ID and five for the password are the lengths the scene accepts; the
// test of wrong lengths goes one above and one below each.
constexpr const char* kBackupId = "ABCDEFGHIJKL";
constexpr const char* kBackupPass = "abcde";

// A missing node counts as not shown, so an expectation of false also holds for a name the layout
// lacks; an expectation of true proves that the node exists.
bool shown(engine::Node* node) { return node != nullptr && node->isVisible(); }

// A fresh install (no save.db) with the packaged layouts on the search path.
class SavedataLoadSceneTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::sourcePath("assets/default_embedded").string() +
                                                        "/");
        // Checked before any scene opens, since several tests take the presence of this file as
        // proof that a restore wrote it.
        ASSERT_FALSE(std::filesystem::exists(savePath()));
        kvlma::test::runSceneWithLayer();  // so each scene opened enters at the end of a frame
    }
    // Another scene takes over and one frame runs, so the scene under test has left before the
    // server and the files of the base fixture go. The pointer is dropped because the engine owns
    // the scene, and the language override is lifted last.
    void TearDown() override {
        kvlma::test::runSceneWithLayer();
        stepFrames(1);
        scene = nullptr;
        ApiTest::TearDown();
        engine::Device::setLanguageOverride(std::nullopt);
    }

    // The language has to be set before createScene, which builds the layout for it. The scene
    // under test is a named child of the scene that is run. A failed ASSERT here leaves this
    // helper but not the calling test.
    void open(LanguageType language) {
        engine::Device::setLanguageOverride(language);
        engine::Scene* next = SavedataLoadScene::createScene();
        scene = dynamic_cast<SavedataLoadScene*>(next->getChildByName("loadScene"));
        ASSERT_NE(scene, nullptr);
        // Stands in for the real start of the game; the tests read the counter to tell no start,
        // one start and a repeated one apart.
        scene->startCallback = [this] { ++starts; };
        engine::Director::getInstance()->runWithScene(next);  // replaces a running one at the frame's end
        stepFrames(1);
        ASSERT_EQ(engine::Director::getInstance()->getRunningScene(), next);
    }

    // The input window and the message window both have a child named "ok_button", so each has its
    // own lookup.
    engine::Node* inWindow(const char* name) const { return scene->getWindow()->getChildByName(name); }
    engine::Node* inMessage(const char* name) const { return scene->getErrorWindow()->getChildByName(name); }
    // The name must belong to a text field, as the cast is not checked.
    std::string fieldText(const char* name) const {
        return dynamic_cast<engine::ui::TextField*>(inWindow(name))->getString();
    }

    // Three frames are enough for the window to unfold to its full height, which the cancel test
    // confirms by its scale.
    void openInput() {
        tapOn(scene->getRestoreButton());
        stepFrames(3);
    }
    // Typing adds to what a field already holds, so callers empty the fields first or pass "" to
    // keep the text. No frame runs after the tap; the caller decides how long to wait.
    void submit(const std::string& id, const std::string& pass) {
        typeInto(inWindow("id_textfield"), id);
        typeInto(inWindow("pass_textfield"), pass);
        tapOn(scene->getOkButton());
    }
    void closeMessage() {
        tapOn(scene->getErrorOkButton());
        stepFrames(5);
    }
    // A sound save database holding the text key "marker", stored on the server as a backup.
    std::string seedBackup(const std::string& marker) {
        const auto path = tempPath() / "backup.db";
        {
            // The inner block closes the database before its file is read, so the bytes are
            // complete.
            SQLite db(path.string(), apitest::kKey);
            db.prepare("CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)")->exec();
            db.prepare("CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)")->exec();
            auto insert = db.prepare("INSERT INTO savedata_text (key, value) VALUES ('marker', ?)");
            insert->bind_index(1, marker);
            insert->exec();
        }
        const std::string bytes = kvlma::test::readFile(path);
        const auto user = server->store().createUser("earlier install");
        // Stored for a user other than this install's, under the ID and password the tests type
        // in. The same bytes are returned to be compared with the restored save.db.
        server->store().storeBackup(user.id, user.token, bytes, kBackupId, kBackupPass);
        return bytes;
    }

    // Owned by the engine and valid only while its scene exists; open() points it at the new one.
    SavedataLoadScene* scene = nullptr;
    int starts = 0;
};

TEST_F(SavedataLoadSceneTest, FollowsTheDeviceLanguageInEveryNodeItShows) {
    struct Case {
        LanguageType language;
        bool japanese;
    };
    for (const Case c :
         {Case{LanguageType::JAPANESE, true}, Case{LanguageType::ENGLISH, false}, Case{LanguageType::CHINESE, false}}) {
        SCOPED_TRACE(static_cast<int>(c.language));
        // Created before open() so that it catches what the scene logs while it is being built,
        // and anew for each language so that earlier output does not count.
        kvlma::test::LogCapture log;
        open(c.language);
        engine::Node* splash = scene->getChildren()[0]->getChildByName("splash");
        ASSERT_NE(splash, nullptr);

        // Title.
        EXPECT_EQ(shown(splash->getChildByName("logo_en")), !c.japanese);
        EXPECT_TRUE(shown(scene->getTapToStartButton()));
        EXPECT_TRUE(shown(scene->getRestoreButton()));
        EXPECT_EQ(shown(scene->getRestoreButton()->getChildByName("restore_jp")), c.japanese);
        EXPECT_EQ(shown(scene->getRestoreButton()->getChildByName("restore_en")), !c.japanese);
        EXPECT_FALSE(shown(splash->getChildByName("wait_animation_base")));
        EXPECT_FALSE(shown(scene->getRestoreOverlay()));
        EXPECT_FALSE(shown(scene->getWindow()));
        EXPECT_FALSE(shown(scene->getIndicator()));
        EXPECT_EQ(scene->getIndicator()->getLocalZOrder(), 3);
        EXPECT_FALSE(shown(scene->getErrorWindow()));
        EXPECT_EQ(scene->getErrorWindow()->getLocalZOrder(), 1);
        for (const char* name : {"yes_button", "yes_button_en", "no_button", "no_button_en"})
            EXPECT_FALSE(shown(inMessage(name))) << name;
        EXPECT_TRUE(log.contains("errorWindow = 0"));
        EXPECT_TRUE(log.contains("window      = 0"));

        // The tap-to-start label blinks: from transparent, fading in over 0.7 s, held 0.4 s.
        engine::Node* label = scene->getTapToStartButton()->getChildByName("tap_to_start");
        stepFrames(10);
        // 0.7 s are 21 frames of 1/30 s, so after 10 frames the opacity is about 255 * 10 / 21 =
        // 121.
        EXPECT_NEAR(label->getOpacity(), 255 * 10 / 21, 3);
        stepFrames(11);
        EXPECT_EQ(label->getOpacity(), 255);
        // Frame 32 is still within the hold, which ends at 0.7 + 0.4 = 1.1 s, or frame 33.
        stepFrames(11);
        EXPECT_EQ(label->getOpacity(), 255);
        // Frame 35 is two frames into the next round: 255 * 2 / 21 is about 24, well under 40.
        stepFrames(3);
        EXPECT_LT(label->getOpacity(), 40);

        // Input window.
        openInput();
        EXPECT_TRUE(shown(scene->getWindow()));
        EXPECT_TRUE(shown(scene->getRestoreOverlay()));
        EXPECT_FALSE(shown(scene->getTapToStartButton()));
        EXPECT_FALSE(shown(scene->getRestoreButton()));
        EXPECT_EQ(shown(inWindow("title_jp")), c.japanese);
        EXPECT_EQ(shown(inWindow("title_en")), !c.japanese);
        if (!c.japanese) {
            EXPECT_EQ(dynamic_cast<engine::ui::Text*>(inWindow("pass_title"))->getString(), "PassWord");
        }
        // The getters return the button of the current language, so callers need not know which
        // one it is; the other one has to stay hidden, as checked below.
        EXPECT_EQ(scene->getOkButton()->getName(), c.japanese ? "ok_button" : "ok_button_en");
        EXPECT_EQ(scene->getCancelButton()->getName(), c.japanese ? "cancel_button" : "cancel_button_en");
        EXPECT_TRUE(shown(scene->getOkButton()));
        EXPECT_TRUE(shown(scene->getCancelButton()));
        EXPECT_FALSE(shown(inWindow(c.japanese ? "ok_button_en" : "ok_button")));
        EXPECT_FALSE(shown(inWindow(c.japanese ? "cancel_button_en" : "cancel_button")));
        // The message window has one OK button for all languages.
        EXPECT_EQ(scene->getErrorOkButton(), inMessage("ok_button"));

        // Both messages in the device's language.
        submit("short", kBackupPass);
        stepFrames(3);
        EXPECT_EQ(shown(inMessage("incorrect_jp")), c.japanese);
        EXPECT_EQ(shown(inMessage("incorrect_en")), !c.japanese);
        EXPECT_FALSE(shown(inMessage("restore_error_jp")));
        EXPECT_FALSE(shown(inMessage("restore_error_en")));
        // Called directly while the other message is still open, so it must also hide the text
        // that was there before and not just show its own.
        scene->showErrorWindow();
        EXPECT_FALSE(shown(inMessage("incorrect_jp")));
        EXPECT_FALSE(shown(inMessage("incorrect_en")));
        EXPECT_EQ(shown(inMessage("restore_error_jp")), c.japanese);
        EXPECT_EQ(shown(inMessage("restore_error_en")), !c.japanese);
    }
}

TEST_F(SavedataLoadSceneTest, InputOfTheWrongLengthIsRefusedWithoutARequest) {
    open(LanguageType::ENGLISH);
    openInput();
    auto* passField = dynamic_cast<engine::ui::TextField*>(inWindow("pass_textfield"));
    ASSERT_NE(passField, nullptr);
    EXPECT_TRUE(passField->isPasswordEnabled()) << "the password is typed hidden";
    EXPECT_FALSE(dynamic_cast<engine::ui::TextField*>(inWindow("id_textfield"))->isPasswordEnabled());
    struct Case {
        const char* id;
        const char* pass;
    };
    // One character short and one too many for the ID, the same for the password, and both empty.
    const Case cases[] = {
        {"ABCDEFGHIJK", "abcde"},
        {"ABCDEFGHIJKLM", "abcde"},
        {"ABCDEFGHIJKL", "abcdef"},
        {"ABCDEFGHIJKL", "abcd"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + c.pass);
        // Typing appends, so the text of the previous case has to go first.
        dynamic_cast<engine::ui::TextField*>(inWindow("id_textfield"))->setString("");
        dynamic_cast<engine::ui::TextField*>(inWindow("pass_textfield"))->setString("");
        submit(c.id, c.pass);
        // The fields hold the whole text, even 13 characters, so the refusal comes from the length
        // check and not from a field that cut the input.
        EXPECT_EQ(fieldText("id_textfield"), c.id);
        EXPECT_EQ(fieldText("pass_textfield"), c.pass);
        stepFrames(3);
        EXPECT_TRUE(shown(scene->getErrorWindow()));
        // The listener swallows touches just as long as the message is open; left on, it would
        // block the input window after closing.
        EXPECT_TRUE(scene->getErrorWindowListener()->isSwallowTouches());
        EXPECT_TRUE(shown(inMessage("incorrect_en")));
        EXPECT_FALSE(shown(scene->getIndicator()));
        EXPECT_TRUE(shown(scene->getWindow()));  // the input window waits behind the message
        closeMessage();
        EXPECT_FALSE(shown(scene->getErrorWindow()));
        EXPECT_FALSE(scene->getErrorWindowListener()->isSwallowTouches());
    }
    // Lets outstanding work finish before counting, so that a request sent late would still show
    // up.
    settle();
    EXPECT_EQ(count(Endpoint::BackupDownload), 0u);
    EXPECT_EQ(starts, 0);
}

TEST_F(SavedataLoadSceneTest, TheMessageKeepsTouchesFromTheInputWindowUntilItsOk) {
    open(LanguageType::JAPANESE);
    openInput();
    submit("ABC", "abc");
    stepFrames(3);
    ASSERT_TRUE(shown(scene->getErrorWindow()));

    // Cancel and the text fields lie under the message.
    tapOn(scene->getCancelButton());
    tapOn(inWindow("id_textfield"));
    // One frame more than the cancel animation needs, so a cancel that had got through would have
    // hidden the window by now.
    stepFrames(6);
    EXPECT_TRUE(shown(scene->getWindow()));
    EXPECT_FALSE(shown(scene->getTapToStartButton()));
    EXPECT_NE(engine::ui::TextField::getAttached(), inWindow("id_textfield"));

    closeMessage();
    // The same tap works once the message is gone, which shows that it was the message that held
    // it back before.
    tapOn(scene->getCancelButton());
    stepFrames(5);
    EXPECT_FALSE(shown(scene->getWindow()));
    EXPECT_TRUE(shown(scene->getTapToStartButton()));
    EXPECT_TRUE(shown(scene->getRestoreButton()));
    EXPECT_FALSE(shown(scene->getRestoreOverlay()));
}

TEST_F(SavedataLoadSceneTest, CancelEmptiesTheFieldsAndFoldsTheWindowAway) {
    open(LanguageType::ENGLISH);
    openInput();
    EXPECT_FLOAT_EQ(scene->getWindow()->getScaleY(), 1.0f);
    typeInto(inWindow("id_textfield"), kBackupId);
    typeInto(inWindow("pass_textfield"), kBackupPass);
    tapOn(scene->getCancelButton());
    // The window hides at the end of its folding animation: still visible after one frame, gone
    // after five.
    stepFrames(1);
    EXPECT_TRUE(shown(scene->getWindow()));  // still folding
    stepFrames(4);
    EXPECT_FALSE(shown(scene->getWindow()));
    EXPECT_FALSE(shown(scene->getOkButton()));
    EXPECT_FALSE(shown(scene->getCancelButton()));
    EXPECT_EQ(fieldText("id_textfield"), "");
    EXPECT_EQ(fieldText("pass_textfield"), "");

    openInput();
    EXPECT_TRUE(shown(scene->getWindow()));
    EXPECT_TRUE(shown(scene->getOkButton()));
    EXPECT_EQ(fieldText("id_textfield"), "");
    EXPECT_EQ(fieldText("pass_textfield"), "");

    // Opened again while it still folds away, the window stays open.
    tapOn(scene->getCancelButton());
    stepFrames(1);
    // The restore button already takes a tap one frame into the folding. The old animation must
    // then be stopped, or its end would hide the window that has just been opened.
    tapOn(scene->getRestoreButton());
    // Six frames reach past the end of the cancelled folding, so a hide left over from it would
    // have struck by now.
    stepFrames(6);
    EXPECT_TRUE(shown(scene->getWindow()));
    EXPECT_TRUE(shown(scene->getOkButton()));
    EXPECT_FLOAT_EQ(scene->getWindow()->getScaleY(), 1.0f);
}

TEST_F(SavedataLoadSceneTest, ARestoredBackupReplacesSaveDbAndStartsTheGameWithoutATap) {
    const std::string backup = seedBackup("restored");
    open(LanguageType::ENGLISH);
    openInput();
    submit(kBackupId, kBackupPass);
    EXPECT_EQ(fieldText("id_textfield"), kBackupId);
    EXPECT_EQ(fieldText("pass_textfield"), kBackupPass);
    // Checked without running a frame: the spinner has to be up as soon as OK is tapped, or a
    // second tap could slip in.
    EXPECT_FALSE(shown(scene->getErrorWindow()));
    EXPECT_TRUE(shown(scene->getIndicator()));

    // While the backup is on its way the spinner turns and nothing beneath takes a touch.
    engine::Node* circle = scene->getIndicator()->getChildByName("loading_circle");
    // 15 frames are half a second, and half a turn in that time makes one turn per second.
    stepFrames(15);
    EXPECT_NEAR(circle->getRotation(), 180.0f, 1.0f);
    // A cancel that got through would bring back the title buttons, and a second OK would raise
    // the download count above the 1 expected at the end.
    tapOn(scene->getCancelButton());
    tapOn(scene->getOkButton());
    EXPECT_FALSE(shown(scene->getTapToStartButton()));

    // The answer comes over a real loopback connection, so the number of frames is not fixed and
    // the test waits for the start itself.
    ASSERT_TRUE(scenetest::stepUntil([&] { return starts > 0; }));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(scene->isRestored());
    // Compared byte for byte, inside EXPECT_TRUE so that a mismatch does not print two binary
    // files.
    EXPECT_TRUE(kvlma::test::readFile(savePath()) == backup);
    // A few more frames would reveal a second start.
    stepFrames(5);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(count(Endpoint::BackupDownload), 1u);
    EXPECT_FALSE(shown(scene->getErrorWindow()));
}

TEST_F(SavedataLoadSceneTest, ARefusedOrLostRestoreShowsItsMessageAndMayBeTriedAgain) {
    seedBackup("restored");
    open(LanguageType::ENGLISH);
    openInput();

    // The password is wrong but has the right length, so it passes the local check and it is the
    // server that refuses it.
    submit(kBackupId, "zzzzz");
    ASSERT_TRUE(scenetest::stepUntil([&] { return shown(scene->getErrorWindow()); }));
    EXPECT_TRUE(shown(inMessage("incorrect_en")));
    EXPECT_FALSE(shown(inMessage("restore_error_en")));
    EXPECT_FALSE(shown(scene->getIndicator()));
    closeMessage();

    // A server error must give the other message than a wrong password does, since here the input
    // was right.
    server->setFault(Endpoint::BackupDownload, apitest::statusFault(500));
    dynamic_cast<engine::ui::TextField*>(inWindow("pass_textfield"))->setString("");
    submit("", kBackupPass);  // the ID is still there
    ASSERT_TRUE(scenetest::stepUntil([&] { return shown(scene->getErrorWindow()); }));
    EXPECT_TRUE(shown(inMessage("restore_error_en")));
    EXPECT_FALSE(shown(inMessage("incorrect_en")));
    EXPECT_FALSE(shown(scene->getIndicator()));
    // Neither failed attempt may leave a file behind, or the next start would take it for a save.
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    closeMessage();
    EXPECT_EQ(starts, 0);

    server->clearFaults();
    // Both fields are still filled in, so OK alone sends the request again.
    tapOn(scene->getOkButton());
    ASSERT_TRUE(scenetest::stepUntil([&] { return starts > 0; }));
    // The refused, the failed and the successful attempt make three requests.
    EXPECT_EQ(count(Endpoint::BackupDownload), 3u);
    EXPECT_TRUE(std::filesystem::exists(savePath()));
}

TEST_F(SavedataLoadSceneTest, TapToStartStartsOnceAndTheSceneLeavesNoHandlerBehind) {
    open(LanguageType::ENGLISH);
    tapOn(scene->getTapToStartButton());
    EXPECT_EQ(starts, 1);
    // The second tap comes in the same frame, before any scene change could have taken the button
    // away, so the scene itself has to remember that it has started.
    tapOn(scene->getTapToStartButton());
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(std::filesystem::exists(savePath()));  // the start callback prepares the save store

    // Gone with its scene, it hears no late answer.
    kvlma::test::runSceneWithLayer();
    stepFrames(2);
    // The pointer would dangle after the scene change, so nothing below may go through it.
    scene = nullptr;
    // Both result values are sent by hand, without a request. A handler still registered would run
    // on a scene that is gone or count another start.
    EventManager::getInstance()->sendEvent(std::make_shared<FinishDownloadSavedata>(0));
    EventManager::getInstance()->sendEvent(std::make_shared<FinishDownloadSavedata>(1));
    stepFrames(1);
    EXPECT_EQ(starts, 1);
}

}  // namespace
