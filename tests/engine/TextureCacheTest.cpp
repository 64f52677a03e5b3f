#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Texture2D;
using kvlma::test::stepFrames;

class TextureCacheTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / "spritestudio/npc");
        for (const char* name : {"a.png", "b.png", "c.png"})
            std::filesystem::copy_file(kvlma::test::fixturePath("engine/sample_sheet.png"),
                                       tempPath() / "spritestudio/npc" / name);
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
        kvlma::test::runSceneWithLayer();
    }

    // Asks for a file; the answer is recorded as "<file>:<width>" or "<file>:null".
    void request(const std::string& file) {
        cache_->addImageAsync(file, [this, file](Texture2D* texture) {
            answers_.push_back(file + ":" + (texture ? std::to_string(texture->getPixelsWide()) : "null"));
            if (texture) textures_.push_back(texture);
        });
    }

    engine::TextureCache* cache_ = engine::Director::getInstance()->getTextureCache();
    std::vector<std::string> answers_;
    std::vector<Texture2D*> textures_;
};

TEST_F(TextureCacheTest, AsyncAnswersComeInALaterFrameInRequestOrderFailuresIncluded) {
    cache_->setLoadFailureForTesting("spritestudio/npc/c.png", true);
    kvlma::test::LogCapture log;
    for (const char* file : {"spritestudio/npc/b.png", "spritestudio/npc/missing.png", "spritestudio/npc/a.png",
                             "spritestudio/npc/b.png", "spritestudio/npc/c.png"})
        request(file);
    EXPECT_TRUE(answers_.empty());  // never from inside the call
    EXPECT_EQ(cache_->getPendingAsyncCount(), 5u);

    stepFrames(1);
    EXPECT_EQ(answers_, (std::vector<std::string>{"spritestudio/npc/b.png:64", "spritestudio/npc/missing.png:null",
                                                  "spritestudio/npc/a.png:64", "spritestudio/npc/b.png:64",
                                                  "spritestudio/npc/c.png:null"}));
    EXPECT_TRUE(log.contains("spritestudio/npc/missing.png"));
    // A file asked for twice is answered twice with the one cached texture.
    ASSERT_EQ(textures_.size(), 3u);
    EXPECT_EQ(textures_[0], textures_[2]);
    EXPECT_EQ(cache_->getTextureForKey("spritestudio/npc/b.png"), textures_[0]);
    EXPECT_EQ(cache_->getPendingAsyncCount(), 0u);

    // The cache keeps its textures (its own reference) whatever the requesters do.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(textures_[0]->getReferenceCount(), 1u);
    EXPECT_EQ(cache_->addImage("spritestudio/npc/a.png"), textures_[1]);
    stepFrames(3);
    EXPECT_EQ(answers_.size(), 5u);
}

TEST_F(TextureCacheTest, RequestsMadeInsideAFrameWaitForTheNextAndAnswersArriveWhilePaused) {
    // Asked from a node update (as a loader does): not answered in that frame.
    auto* node = engine::Node::create();
    engine::Director::getInstance()->getRunningScene()->addChild(node);
    node->scheduleOnce([this](float) { request("spritestudio/npc/a.png"); }, 0.0f, "ask");
    stepFrames(1);
    EXPECT_TRUE(answers_.empty());
    EXPECT_EQ(cache_->getPendingAsyncCount(), 1u);

    // An answer may ask for more: that one comes a frame later.
    answers_.clear();
    cache_->addImageAsync("spritestudio/npc/b.png", [this](Texture2D*) {
        answers_.push_back("b");
        request("spritestudio/npc/c.png");
    });
    engine::Director::getInstance()->pause();
    stepFrames(1);
    EXPECT_EQ(answers_, (std::vector<std::string>{"spritestudio/npc/a.png:64", "b"}));
    stepFrames(1);
    EXPECT_EQ(answers_.back(), "spritestudio/npc/c.png:64");
}

// A requester that goes away before its answers drops them, as the game's texture loader does.
class Requester : public engine::Node {
public:
    Requester(std::vector<std::string>* answers) : answers_(answers) {}
    ~Requester() override {
        for (const auto& file : files_) engine::Director::getInstance()->getTextureCache()->unbindImageAsync(file);
    }
    void ask(const std::string& file) {
        files_.push_back(file);
        engine::Director::getInstance()->getTextureCache()->addImageAsync(
            file, [this, file](Texture2D*) { answers_->push_back(getName() + ":" + file); });
    }

private:
    std::vector<std::string>* answers_;
    std::vector<std::string> files_;
};

TEST_F(TextureCacheTest, ADroppedRequesterIsNeverCalled) {
    auto* gone = new Requester(&answers_);
    gone->setName("gone");
    auto* kept = new Requester(&answers_);
    kept->setName("kept");
    gone->ask("spritestudio/npc/a.png");
    kept->ask("spritestudio/npc/a.png");  // the same file for another requester
    gone->ask("spritestudio/npc/b.png");
    kept->ask("spritestudio/npc/c.png");
    gone->release();  // unbinds a.png and b.png: every pending answer of those files goes
    stepFrames(2);
    EXPECT_EQ(answers_, (std::vector<std::string>{"kept:spritestudio/npc/c.png"}));
    kept->release();
}

}  // namespace
