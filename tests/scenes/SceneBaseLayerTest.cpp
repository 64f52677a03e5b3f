// The back key's quit question in the scenes built on the scene base: when it opens, that it opens
// once, what yes stores (with and without a battle world) and that no leaves everything as it was.
#include "game/scenes/SceneBaseLayer.h"

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/scenes/SplashScene.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using kvlma::test::stepFrames;
using scenetest::countNodes;
using scenetest::findInRunningScene;
using scenetest::tapOn;

void addPackagedAssets() {
    engine::FileUtils::getInstance()->addSearchPath(kvlma::test::sourcePath("assets/default_embedded").string() + "/");
}

int openQuestions() { return countNodes<CommonTwinButtonDialog>(engine::Director::getInstance()->getRunningScene()); }

void pressBack() {
    engine::Input::keyReleased(engine::KeyCode::Back);
    stepFrames(3);  // the question unfolds
}

// A fresh install: the restore-or-start scene runs, no save.db exists, no battle world.
class SceneBaseLayerTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        addPackagedAssets();
        kvlma::test::runSceneWithLayer();
        engine::Director::getInstance()->runWithScene(SavedataLoadScene::createScene());
        stepFrames(1);
    }
    void TearDown() override {
        kvlma::test::runSceneWithLayer();
        stepFrames(1);
        ApiTest::TearDown();
    }
};

TEST_F(SceneBaseLayerTest, TheBackKeyAsksOnceInTheLanguageOfTheDevice) {
    struct Case {
        int deviceCode;
        const char* question;
    };
    for (const Case c : {Case{9, "ゲームを終了しますか？"}, Case{0, "Do you want to exit the game?"},
                         Case{1, "您確定要退出遊戲嗎？"}, Case{19, "您确定要退出游戏吗？"}}) {
        SCOPED_TRACE(c.deviceCode);
        Util::setDeviceLanguageCode(c.deviceCode);
        pressBack();
        ASSERT_EQ(openQuestions(), 1);
        auto* question = findInRunningScene<CommonTwinButtonDialog>();
        EXPECT_EQ(question->getDescription()->getString(), c.question);
        EXPECT_FALSE(TimeManager::getInstance()->backKeyAllowed);

        pressBack();  // the open question blocks the back key
        EXPECT_EQ(openQuestions(), 1);

        // No folds it away; nothing else changes, and the back key works again.
        tapOn(question->getNoButton());
        stepFrames(5);
        EXPECT_EQ(openQuestions(), 0);
        EXPECT_TRUE(TimeManager::getInstance()->backKeyAllowed);
        EXPECT_FALSE(engine::Director::getInstance()->isEndRequested());
    }
}

TEST_F(SceneBaseLayerTest, OtherKeysAndABlockedBackKeyAskNothing) {
    engine::Input::keyReleased(engine::KeyCode::Menu);
    engine::Input::keyPressed(engine::KeyCode::Back);
    stepFrames(3);
    EXPECT_EQ(openQuestions(), 0);

    TimeManager::getInstance()->backKeyAllowed = false;  // a transition runs
    pressBack();
    EXPECT_EQ(openQuestions(), 0);
    TimeManager::getInstance()->backKeyAllowed = true;
    pressBack();
    EXPECT_EQ(openQuestions(), 1);
}

TEST_F(SceneBaseLayerTest, YesBeforeTheSaveDatabaseExistsEndsTheApplicationWritingNothing) {
    pressBack();
    tapOn(findInRunningScene<CommonTwinButtonDialog>()->getYesButton());
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
    EXPECT_FALSE(std::filesystem::exists(savePath()));
}

TEST_F(SceneBaseLayerTest, TheSplashSceneIgnoresTheBackKey) {
    signedInUser();
    engine::Director::getInstance()->runWithScene(SplashScene::createScene());
    stepFrames(1);
    ASSERT_NE(findInRunningScene<SplashScene>(), nullptr);
    pressBack();
    EXPECT_EQ(openQuestions(), 0);
    settle();
}

// A battle world over the scene: yes stores the saved playing time plus the time measured since.
class SceneBaseLayerWorldTest : public worldtest::WorldTest {};

TEST_F(SceneBaseLayerWorldTest, YesStoresThePlayingTimeCommitsAndEnds) {
    addPackagedAssets();
    auto* scene = engine::Scene::create();
    auto* layer = engine::createAndInit<SceneBaseLayer>();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    stepFrames(1);
    world->setNodeAddedListener([layer](engine::Node* node, int depth) { layer->addChild(node, depth); });

    save()->setTotalPlayingTime(std::chrono::seconds(100));
    ASSERT_EQ(save()->confirmSQLite(), SQLITE_OK);
    world->startMeasureTotalPlayingTime();
    clock->advanceSeconds(30);

    pressBack();
    auto* question = findInRunningScene<CommonTwinButtonDialog>();
    ASSERT_NE(question, nullptr);
    tapOn(question->getYesButton());
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());

    // What the file holds, through a connection of its own.
    SQLite db(engine::FileUtils::getInstance()->getWritablePath() + "save.db", save()->getDatabaseKey());
    auto read = db.prepare("SELECT value FROM savedata_int WHERE key = ?");
    read->bind_index(1, std::string(SaveKeys::TOTAL_PLAYING_TIME));
    ASSERT_TRUE(read->exec());
    EXPECT_EQ(read->column_int64("value"), 130);
}

}  // namespace
