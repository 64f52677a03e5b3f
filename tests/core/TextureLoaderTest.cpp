// The preloader over the Director's texture cache, with real PNG files and real frames.
#include "game/core/TextureLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/InstantActions.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::stepFrames;

class TextureLoaderTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / "npc");
        for (const char* name : {"npc/a.png", "npc/b.png"})
            std::filesystem::copy_file(kvlma::test::fixturePath("engine/sample_sheet.png"), tempPath() / name);
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
        layer = kvlma::test::runSceneWithLayer();
    }

    // A loader in the running scene that counts its completions.
    TextureLoader* start(const std::vector<std::string>& files) {
        TextureLoader* loader = TextureLoader::create(files, [this] { ++completions; });
        EXPECT_NE(loader, nullptr);
        layer->addChild(loader);
        return loader;
    }

    engine::TextureCache* cache() const { return engine::Director::getInstance()->getTextureCache(); }

    engine::Layer* layer = nullptr;
    int completions = 0;
};

TEST_F(TextureLoaderTest, AnEmptyListCompletesAtTheFirstFrameAndTheLoaderLeaves) {
    start({});
    stepFrames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    stepFrames(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(TextureLoaderTest, ANameListedTwiceIsCountedTwiceAndPinnedTwice) {
    LogCapture log;
    TextureLoader* loader = start({"npc/a.png", "npc/b.png", "npc/a.png"});
    loader->retain();  // to look at it after it has left
    stepFrames(1);     // the answers come in this frame's texture step, after the loader's update
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(loader->getLoadedCount(), 3);

    stepFrames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(loader->getParent(), nullptr);
    EXPECT_EQ(log.count("npc/a.png loaded"), 2u);
    EXPECT_EQ(log.count("npc/b.png loaded"), 1u);

    engine::Texture2D* a = cache()->getTextureForKey("npc/a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(loader->getTextures(), (std::vector<engine::Texture2D*>{a, cache()->getTextureForKey("npc/b.png"), a}));
    // The cache's own reference and two of the loader's, kept after the loader is gone.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    loader->release();
    EXPECT_EQ(a->getReferenceCount(), 3u);
}

TEST_F(TextureLoaderTest, EveryFileMissingStillCompletesWithALinePerName) {
    LogCapture log;
    cache()->setLoadFailureForTesting("npc/b.png", true);
    TextureLoader* loader = start({"npc/missing.png", "npc/b.png"});
    loader->retain();
    stepFrames(2);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log.count("npc/missing.png loaded"), 1u);
    EXPECT_EQ(log.count("npc/b.png loaded"), 1u);
    EXPECT_TRUE(loader->getTextures().empty());
    loader->release();
}

TEST_F(TextureLoaderTest, ALoaderOutsideTheRunningSceneNeverCompletes) {
    TextureLoader* loader = TextureLoader::create({"npc/a.png"}, [this] { ++completions; });
    loader->retain();
    stepFrames(5);
    EXPECT_EQ(loader->getLoadedCount(), 1);
    EXPECT_EQ(completions, 0);
    loader->release();
}

// The splash case: the scene is replaced in the frame that asked, so the loader is destroyed at that
// frame's end while every answer is still pending. Run under ASan, a touch of the freed loader fails.
TEST_F(TextureLoaderTest, ALoaderDestroyedWithAnswersPendingIsNeverTouched) {
    auto witness = std::make_shared<int>(0);
    layer->runAction(engine::CallFunc::create([this, witness] {
        auto* loader = TextureLoader::create({"npc/a.png", "npc/missing.png"}, [witness] { ++*witness; });
        layer->addChild(loader);
        engine::Director::getInstance()->replaceScene(engine::Scene::create());
    }));
    // Another requester of the same file keeps its answer.
    int otherAnswers = 0;
    LogCapture log;

    stepFrames(1);
    cache()->addImageAsync("npc/a.png", [&otherAnswers](engine::Texture2D*) { ++otherAnswers; });
    EXPECT_EQ(witness.use_count(), 1);  // the loader and its callback are gone
    EXPECT_EQ(cache()->getPendingAsyncCount(), 3u);

    stepFrames(1);
    EXPECT_EQ(cache()->getPendingAsyncCount(), 0u);
    EXPECT_EQ(*witness, 0);
    EXPECT_EQ(otherAnswers, 1);
    EXPECT_EQ(log.count("npc/a.png loaded"), 0u);
    EXPECT_EQ(log.count("npc/missing.png loaded"), 0u);
}

}  // namespace
