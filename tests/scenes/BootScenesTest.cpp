// The class selection and the first-boot scene over the game's master data and shipped layouts,
// driven through the engine's touch input: the stored class and its highlight, the window texts,
// the confirm transition into the first-boot scene, the rename form of a first start, the
// next-mission screen, the boot stage written when it is left and the hand-over to the battle, and
// the corner clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/scenes/FirstBootScene.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using kvlma::test::kFrame;
using scenetest::findInRunningScene;
using scenetest::tapOn;

// Fixture shared by the class selection and the first-boot tests. Its helpers move the manual
// clock, the cached time and the director together, so a count of frames can be read as seconds:
// at the frame length of 1/30 s, 6 frames make 0.2 s.
class BootScenesTest : public worldtest::GameFilesTest {
protected:
    // The base set-up runs first. The zone is then fixed to UTC, because the corner clock shows
    // local time and the expected "00:05" would otherwise depend on the machine. tzset() makes the
    // C library read the changed variable.
    void SetUp() override {
        GameFilesTest::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    // The plain scene takes over only at the end of a frame, so one frame is stepped here. The
    // scene under test is thus replaced while the base fixture is still in place, and the base
    // tear-down comes last.
    void TearDown() override {
        kvlma::test::runSceneWithLayer();
        engine::Director::getInstance()->stepFrame(kFrame);
        unsetenv("TZ");
        tzset();
        GameFilesTest::TearDown();
    }

    // Returns the object of type T found in the running scene, or null if there is none. The one
    // frame stepped here counts in the tests' timings: a test that then asks for 4 frames looks at
    // the scene after 5.
    template <typename T>
    T* run(engine::Scene* scene) {
        engine::Director::getInstance()->runWithScene(scene);  // replaces the test's scene at the frame's end
        frames(1);
        return findInRunningScene<T>();
    }
    // Frames with the wall clock and the cached clock moving along.
    void frames(int count) {
        // The order matters: the clock moves first, then the cached time is refreshed, then the
        // frame runs and sees both at the same moment.
        for (int i = 0; i < count; ++i) {
            clock->advanceSeconds(kFrame);
            Util::updateNow();
            engine::Director::getInstance()->stepFrame(kFrame);
        }
    }
    // The condition is tested before each frame, so one that already holds costs no frame. It is
    // evaluated once more for the result and must therefore have no side effects. The default
    // limit of 120 frames is 4 s of game time.
    bool framesUntil(const std::function<bool()>& condition, int limit = 120) {
        for (int i = 0; i < limit && !condition(); ++i) frames(1);
        return condition();
    }
    // Returns the files played since the last call and empties the record. Tests also call it and
    // drop the result, to forget the sounds of opening a scene before they check those of a tap.
    static std::vector<std::string> sounds() {
        std::vector<std::string> files = playedFiles();
        engine::AudioEngine::clearCalls();
        return files;
    }
    // Reads with READ_DATABASE, so that a stage which has merely been set in memory does not pass
    // for a written one. The default of -1 differs from the stages 0, 1 and 2 used here.
    static int bootStage() { return save()->get(SaveKeys::IS_FIRST_BOOT, -1, SaveDataManager::READ_DATABASE); }
};

// Every scene's frame keeps the cached clock current, so that a move to the background during the
// boot scenes stores the true time, not the one of the process start.
TEST_F(BootScenesTest, TheBootScenesFramesKeepTheCachedClockCurrent) {
    struct Case {
        const char* name;
        // A function pointer rather than a finished scene, so that each scene is created in its
        // own round, right before it runs.
        engine::Scene* (*create)();
    };
    for (const Case& c :
         {Case{"restore or start", &SavedataLoadScene::createScene},
          Case{"class selection", &PlayerSelectScene::createScene}, Case{"first boot", &FirstBootScene::createScene}}) {
        SCOPED_TRACE(c.name);
        // run() is avoided on purpose: its frames() calls Util::updateNow() itself and would hide
        // a scene that does not refresh the cached clock.
        engine::Director::getInstance()->runWithScene(c.create());
        engine::Director::getInstance()->stepFrame(kFrame);
        // A jump far above the tolerance below: a scene that leaves the cached time alone would be
        // about 500 s behind, against 0.01 s allowed.
        clock->advanceSeconds(500.0);
        engine::Director::getInstance()->stepFrame(kFrame);  // the scene's frame alone, no hand refresh
        EXPECT_NEAR(Util::now(), engine::nowSeconds(), 0.01);
    }
}

// ---- class selection ----

class PlayerSelectSceneTest : public BootScenesTest {
protected:
    PlayerSelectScene* open() { return run<PlayerSelectScene>(PlayerSelectScene::createScene()); }
    // Finds a class button by its number in the layout, for example "player_select_btn_2" for
    // class 2.
    static engine::Node* button(PlayerSelectScene* scene, int id) {
        return scene->getLayout()->getChildByName("player_select_btn_" + std::to_string(id));
    }
    static engine::Node* window(PlayerSelectScene* scene) { return scene->getLayout()->getChildByName("window"); }
    // Gives null if the child is missing or is not a text. The parent itself must exist, as it is
    // used unchecked.
    static engine::ui::Text* text(engine::Node* parent, const char* name) {
        return dynamic_cast<engine::ui::Text*>(parent->getChildByName(name));
    }
    // Checks that exactly `id` is highlighted and pictured, and that the window describes it.
    static void expectChosen(PlayerSelectScene* scene, int id) {
        // The selection is a static member of the scene, so it is read without the instance. The
        // loop then compares each button and picture with it, which also catches an old highlight
        // left on beside the new one.
        EXPECT_EQ(PlayerSelectScene::selected_player_class, id);
        for (int j = 0; j < PlayerSelectScene::kClassCount; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(button(scene, j)->getChildByName("selected_bg")->isVisible(), j == id);
            EXPECT_EQ(button(scene, j)->getChildByName("selected_arrow")->isVisible(), j == id);
            EXPECT_EQ(window(scene)->getChildByName("player_img" + std::to_string(j))->isVisible(), j == id);
        }
        const PlayerClassEntity* entity = PlayerClassModel::getInstance()->get(id);
        // Guards the reads of the entity below. The assertion leaves this helper alone; the
        // calling test goes on.
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(text(window(scene), "table_data_0")->getString(), entity->name);
        // The table's description goes through Util::convertBr before the comparison, because the
        // window shows the converted form.
        EXPECT_EQ(text(window(scene), "table_data_1")->getString(), Util::convertBr(entity->description));
        // Class 0 has its description in a larger font, 22 against 19 for the others.
        EXPECT_EQ(text(window(scene), "table_data_1")->getFontSize(), id == 0 ? 22.0f : 19.0f);
    }
};

TEST_F(PlayerSelectSceneTest, OpensOnTheStoredClassWithTheTextsOfTheLanguage) {
    struct Case {
        int stored;        // -1: nothing stored yet (the first prestige)
        int languageCode;  // the engine's language code: 9 Japanese, 19 Simplified Chinese, others English
        int opened;
        const char* title;
        const char* button;
    };
    // The case with nothing stored has to come first, since the later rounds store a class that is
    // not removed again. The Simplified Chinese case keeps the English title and changes the
    // button's text.
    for (const Case& c : {Case{-1, 9, 0, "兵科選択", "この兵科で出撃"}, Case{2, 0, 2, "CLASS", "Sortie"},
                          Case{3, 19, 3, "CLASS", "出击"}}) {
        SCOPED_TRACE(c.stored);
        // For -1 nothing is written, so the scene meets a save without the key and is expected to
        // open on class 0.
        if (c.stored >= 0) save()->set(SaveKeys::SELECTED_PLAYER_NUMBER, c.stored);
        save()->setLanguageType(c.languageCode);
        PlayerSelectScene* scene = open();
        ASSERT_NE(scene, nullptr);
        expectChosen(scene, c.opened);
        EXPECT_EQ(text(scene->getLayout(), "title")->getString(), c.title);
        EXPECT_EQ(text(scene->getLayout()->getChildByName("select_btn"), "select_btn_text")->getString(), c.button);
        for (int j = 0; j < PlayerSelectScene::kClassCount; ++j)
            EXPECT_EQ(text(button(scene, j), "select_btn_text_0")->getString(),
                      PlayerClassModel::getInstance()->get(j)->name);
        EXPECT_TRUE(TimeManager::getInstance()->backKeyAllowed);
    }
}

TEST_F(PlayerSelectSceneTest, TappingAClassMovesTheHighlightAndClicksEveryTime) {
    PlayerSelectScene* scene = open();
    ASSERT_NE(scene, nullptr);
    sounds();
    // The repeated 3 taps a class that is already chosen: the selection stays and the click is
    // still heard. The final 0 goes back to the class with the larger font.
    for (int id : {1, 3, 3, 0}) {
        SCOPED_TRACE(id);
        tapOn(button(scene, id));
        expectChosen(scene, id);
        EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    }
    EXPECT_EQ(save()->get(SaveKeys::SELECTED_PLAYER_NUMBER, -1), 0) << "only confirming stores the class";
}

TEST_F(PlayerSelectSceneTest, ConfirmingStoresTheClassAndFadesIntoTheFirstBootScene) {
    // Stage 2 is the state after a prestige. It decides what the first-boot scene shows at the end
    // of this test: no name form, but the next mission.
    save()->set(SaveKeys::IS_FIRST_BOOT, 2);
    save()->set(SaveKeys::SELECTED_PLAYER_NUMBER, 1);
    PlayerSelectScene* scene = open();
    ASSERT_NE(scene, nullptr);
    sounds();
    tapOn(scene->getLayout()->getChildByName("select_btn"));  // without touching a class
    EXPECT_EQ(save()->get(SaveKeys::SELECTED_PLAYER_NUMBER, -1), 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    ASSERT_NE(findInRunningScene<TransitionPopup>(), nullptr);
    // The back key is blocked while the transition runs and allowed again once the first-boot
    // scene is there.
    EXPECT_FALSE(TimeManager::getInstance()->backKeyAllowed);

    frames(19);  // 0.63 s: still fading to black
    EXPECT_NE(findInRunningScene<PlayerSelectScene>(), nullptr);
    // Gives the change 10 more frames, a third of a second, instead of tying it to one exact
    // frame.
    ASSERT_TRUE(framesUntil([] { return findInRunningScene<FirstBootScene>() != nullptr; }, 10));
    EXPECT_EQ(findInRunningScene<PlayerSelectScene>(), nullptr);
    EXPECT_TRUE(TimeManager::getInstance()->backKeyAllowed);
    // After a prestige the first-boot scene goes straight to the next mission.
    EXPECT_EQ(findInRunningScene<PlayerNameLayer>(), nullptr);
    EXPECT_NE(findInRunningScene<NextMissionInfoLayer>(), nullptr);
}

// ---- first boot ----

class FirstBootSceneTest : public BootScenesTest {
protected:
    // The stage is stored and flushed before the scene is created, so the scene starts from it and
    // bootStage(), which reads the database, agrees with it from the start.
    FirstBootScene* open(int stage) {
        save()->set(SaveKeys::IS_FIRST_BOOT, stage);
        save()->confirmSQLite();
        return run<FirstBootScene>(FirstBootScene::createScene());
    }
    static void pressStart(NextMissionInfoLayer* screen) { tapOn(screen->getNextButton(), 3); }
    // Leaves the next-mission screen through its button and waits for the battle to take over
    // (the first-boot scene is gone then).
    bool leaveNextMission(FirstBootScene* scene) {
        // A next mission that is not open yet gives null here too, so the caller gets false
        // instead of a tap on nothing.
        auto* screen = dynamic_cast<NextMissionInfoLayer*>(scene->getNextMission());
        if (screen == nullptr) return false;
        pressStart(screen);
        return framesUntil([] { return GameScene::getRunning() != nullptr; });
    }
};

TEST_F(FirstBootSceneTest, AFirstStartAsksForTheNameThenShowsTheNextMissionBehindTheTransition) {
    FirstBootScene* scene = open(0);
    ASSERT_NE(scene, nullptr);
    PlayerNameLayer* form = scene->getNameForm();
    // The form exists from the start but is hidden; the checks below follow when it becomes
    // visible.
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(scene->getNextMission(), nullptr);
    sounds();

    // With the frame already run by open() this makes 5 frames, 5/30 = 0.17 s, just short of the
    // 0.2 s delay.
    frames(4);  // 0.17 s
    EXPECT_FALSE(form->isVisible());
    // Now 7 frames have run, 0.23 s, so the form has appeared, with its sound.
    frames(2);  // past 0.2 s
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    frames(3);

    tapOn(form->getChildren().at(0)->getChildByName("button"));  // OK
    ASSERT_TRUE(framesUntil([scene] { return scene->getNameForm() == nullptr; }, 10)) << "the form closes";
    EXPECT_EQ(scene->getNextMission(), nullptr) << "the next mission waits for the dark screen";
    EXPECT_NE(scene->getTermsLayout(), nullptr);
    frames(8);  // 0.27 s of the 0.3 s fade
    EXPECT_EQ(scene->getNextMission(), nullptr);
    ASSERT_TRUE(framesUntil([scene] { return scene->getNextMission() != nullptr; }, 5));
    EXPECT_EQ(scene->getTermsLayout(), nullptr) << "the background screen goes behind the cover";
    EXPECT_EQ(bootStage(), 0) << "a restart now runs the same sequence again";

    // The scene is gone after this call, so its pointer must not be used any more; the last check
    // searches the running scene instead.
    ASSERT_TRUE(leaveNextMission(scene));
    EXPECT_EQ(bootStage(), 1);
    EXPECT_EQ(findInRunningScene<FirstBootScene>(), nullptr);
}

TEST_F(FirstBootSceneTest, AfterAPrestigeOnlyTheNextMissionIsShown) {
    FirstBootScene* scene = open(2);
    ASSERT_NE(scene, nullptr);
    // Half a second, well past the 0.2 s after which a first start shows its form, so a form
    // wrongly opened here would be found.
    frames(15);
    EXPECT_EQ(findInRunningScene<PlayerNameLayer>(), nullptr);
    ASSERT_NE(scene->getNextMission(), nullptr);
    EXPECT_NE(scene->getTermsLayout(), nullptr) << "the next mission lies over the background screen";
    EXPECT_EQ(bootStage(), 2);

    ASSERT_TRUE(leaveNextMission(scene));
    EXPECT_EQ(bootStage(), 1) << "written to the database at once";
    EXPECT_EQ(findInRunningScene<FirstBootScene>(), nullptr) << "the battle takes over";
}

TEST_F(FirstBootSceneTest, TheSceneFadesInFromBlackAndTheClockFollowsTheLocalTime) {
    // Set before the scene opens, so that the clock's first text already comes from this time. The
    // half minute is dropped: 00:05:30 reads "00:05".
    clock->setNanos(1'704'067'530LL * 1'000'000'000LL);  // 2024-01-01 00:05:30 UTC
    FirstBootScene* scene = open(2);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getClock(), nullptr);
    EXPECT_EQ(scene->getClock()->getParent(), scene);
    EXPECT_EQ(scene->getClock()->getNumber(), "00:05");

    // Looks the cover up anew at each call, because it leaves the scene after its fade and a kept
    // pointer would then be stale. Null means that no direct child lies at the foreground order.
    auto blackCover = [scene]() -> engine::Node* {
        for (engine::Node* child : scene->getChildren())
            if (child->getLocalZOrder() == Define::ZORDER_FOREGROUND) return child;
        return nullptr;
    };
    ASSERT_NE(blackCover(), nullptr);
    EXPECT_GT(blackCover()->getOpacity(), 200);
    frames(10);  // 0.33 s
    EXPECT_EQ(blackCover(), nullptr) << "the cover fades out and leaves";

    // One hour on, 00:05:30 becomes 01:05:30. The frame that follows lets the scene update the
    // text.
    clock->advanceSeconds(3600);
    frames(1);
    EXPECT_EQ(scene->getClock()->getNumber(), "01:05");
}

}  // namespace
