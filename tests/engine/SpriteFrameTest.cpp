/*
 * Follows the frames of one sample sheet from its plist and PNG through the frame cache into
 * sprites and an animation. The cache maps names to shared SpriteFrame objects, and a sprite holds
 * its own reference to the frame it shows, so frames can outlive their names in the cache.
 * Pointers from the cache and from create() are borrowed: a test that clears the autorelease pool
 * midway must retain what it goes on using. Failures are read from return values and from the
 * captured log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/action/Animate.h"
#include "engine/action/Animation.h"
#include "engine/action/InstantActions.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;
using kvlma::test::fixturePath;

// The sample sheet, as the game keeps its sheets: "lumaform/<folder>/<sheet>.plist" with the PNG beside.
class SpriteFrameTest : public kvlma::test::TempDirTest {
protected:
    // The directories must exist before the copy, as copy_file doesn't make them. The temporary
    // root then becomes a search path, so that "lumaform/parts/..." resolves to the copies.
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / "lumaform" / "parts");
        for (const char* file : {"sample_sheet.plist", "sample_sheet.png"})
            std::filesystem::copy_file(fixturePath("engine") / file, tempPath() / "lumaform" / "parts" / file);
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
    }
    // Releases what the tests left to the pool, so that no object of one test lives on into the
    // next.
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    static constexpr const char* kSheet = "lumaform/parts/sample_sheet.plist";
    // Borrowed from the singleton: a test that destroys the instance has to fetch this pointer
    // again.
    SpriteFrameCache* cache_ = SpriteFrameCache::getInstance();
};

TEST_F(SpriteFrameTest, SheetWithRotatedAndTrimmedFramesResolvesByNameAndAlias) {
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    EXPECT_TRUE(cache_->isSpriteFramesWithFileLoaded(kSheet));
    EXPECT_EQ(cache_->getSpriteFrameCount(), 5u);  // four frames and one alias

    SpriteFrame* plain = cache_->getSpriteFrameByName("parts/gold.png");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->getTexture(), nullptr);
    EXPECT_EQ(plain->getTexture()->getPath(), (tempPath() / "lumaform/parts/sample_sheet.png").string());
    EXPECT_EQ(plain->getTexture()->getContentSize(), Size(64, 32));  // from the PNG header
    EXPECT_EQ(plain->getRect(), Rect(0, 0, 16, 16));
    EXPECT_EQ(plain->getName(), "parts/gold.png");

    SpriteFrame* rotated = cache_->getSpriteFrameByName("parts/gold2.png");
    ASSERT_NE(rotated, nullptr);
    EXPECT_TRUE(rotated->isRotated());
    EXPECT_EQ(rotated->getRect(), Rect(16, 0, 24, 12));
    EXPECT_EQ(rotated->getTexture(), plain->getTexture());  // one texture per sheet

    SpriteFrame* trimmed = cache_->getSpriteFrameByName("parts/diamond_0_icon.png");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_FALSE(trimmed->isRotated());
    EXPECT_EQ(trimmed->getOffset(), Vec2(1, -1));
    EXPECT_EQ(trimmed->getOriginalSize(), Size(16, 16));
    // An alias gives the very same object, not a copy of the frame.
    EXPECT_EQ(cache_->getSpriteFrameByName("parts/diamond_alias.png"), trimmed);

    // Only the full name matches: neither the bare file name nor the name with more folders in
    // front is accepted.
    for (const char* unknown : {"parts/silver.png", "", "gold.png", "lumaform/parts/gold.png"})
        EXPECT_EQ(cache_->getSpriteFrameByName(unknown), nullptr) << unknown;
    // A name is the view's characters only, not what follows them.
    const std::string longer = "parts/gold.png2";
    // The first 14 characters are "parts/gold.png", but the memory goes on with "2". A look-up
    // that read up to the terminating zero would miss the frame. With 13 characters the name is
    // "parts/gold.pn", which is not listed.
    EXPECT_EQ(cache_->getSpriteFrameByName(std::string_view(longer).substr(0, 14)), plain);
    EXPECT_EQ(cache_->getSpriteFrameByName(std::string_view(longer).substr(0, 13)), nullptr);

    // Loading it again is harmless: the same frame objects stay.
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    // Sprites and callers may hold the old pointers, so a second load must not replace the
    // objects.
    EXPECT_EQ(cache_->getSpriteFrameByName("parts/gold.png"), plain);
}

TEST_F(SpriteFrameTest, SpritesShowFramesAndKeepThemWhenTheSheetIsRemoved) {
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    Sprite* empty = Sprite::create();
    EXPECT_EQ(empty->getContentSize(), Size());
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(empty->getSpriteFrame(), nullptr);

    Sprite* sprite = Sprite::createWithSpriteFrameName("parts/diamond_0_icon.png");
    ASSERT_NE(sprite, nullptr);
    // Keeps the sprite alive when the pool is cleared further down; the release at the end of the
    // test is its counterpart.
    sprite->retain();
    SpriteFrame* trimmed = cache_->getSpriteFrameByName("parts/diamond_0_icon.png");
    EXPECT_TRUE(sprite->isFrameDisplayed(trimmed));
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));  // the untrimmed size
    // The rectangle covers just the 10 x 14 texels kept on the sheet, while the content size above
    // still counts the trimmed border.
    EXPECT_EQ(sprite->getTextureRect(), Rect(32, 0, 10, 14));
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(4, 0));  // (16 - 10) / 2 + 1, (16 - 14) / 2 - 1
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // Switching frames: texture, rectangle, rotation and frame follow; an unknown name changes nothing.
    sprite->setSpriteFrame("parts/gold2.png");
    EXPECT_EQ(sprite->getSpriteFrame()->getName(), "parts/gold2.png");
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getContentSize(), Size(24, 12));
    {
        // The capture lives only in this block, so the message can come from no other call than
        // the one below.
        kvlma::test::LogCapture log;
        sprite->setSpriteFrame("parts/none.png");
        EXPECT_TRUE(log.contains("parts/none.png"));
    }
    EXPECT_EQ(sprite->getSpriteFrame()->getName(), "parts/gold2.png");
    EXPECT_EQ(Sprite::createWithSpriteFrameName("parts/none.png"), nullptr);

    // Re-initialising from a frame's texture and rectangle (what the number label does).
    SpriteFrame* gold = cache_->getSpriteFrameByName("parts/gold.png");
    // This way in takes no SpriteFrame, so the sprite has a texture and a size but reports no
    // frame.
    EXPECT_TRUE(empty->initWithTexture(gold->getTexture(), gold->getRect()));
    EXPECT_EQ(empty->getTexture(), gold->getTexture());
    EXPECT_EQ(empty->getContentSize(), Size(16, 16));
    EXPECT_EQ(empty->getSpriteFrame(), nullptr);

    // Removing the sheet drops the names, not what sprites show.
    SpriteFrame* shown = sprite->getSpriteFrame();
    // The frame shown is fetched beforehand because its name can't be looked up any more after
    // this call.
    cache_->removeSpriteFramesFromFile(kSheet);
    EXPECT_FALSE(cache_->isSpriteFramesWithFileLoaded(kSheet));
    EXPECT_EQ(cache_->getSpriteFrameByName("parts/gold2.png"), nullptr);
    EXPECT_EQ(cache_->getSpriteFrameCount(), 0u);
    EXPECT_EQ(sprite->getSpriteFrame(), shown);
    // Pending autoreleases would still count as references; once they are gone the count shows the
    // lasting owners only.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(shown->getReferenceCount(), 1u);  // the sprite's own
    // The frame in turn keeps its texture, which is still usable although the sheet is gone.
    EXPECT_EQ(shown->getTexture()->getContentSize(), Size(64, 32));
    sprite->release();
}

TEST_F(SpriteFrameTest, TheRevisionMovesWithEveryChangeOfTheNamesAndOnlyThen) {
    std::uint64_t seen = SpriteFrameCache::getRevision();
    // Compares with the revision seen last and stores the new one, so each call reports only what
    // happened since the call before. Every step below therefore needs its own call, or its change
    // would be counted in the next check.
    auto moved = [&seen] {
        const bool changed = SpriteFrameCache::getRevision() != seen;
        seen = SpriteFrameCache::getRevision();
        return changed;
    };
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    EXPECT_TRUE(moved()) << "a sheet loaded";
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    // A look-up goes between the two checks to show that reading leaves the revision alone.
    EXPECT_NE(cache_->getSpriteFrameByName("parts/gold.png"), nullptr);
    EXPECT_FALSE(moved()) << "the same sheet again, a look-up";

    SpriteFrame* gold = cache_->getSpriteFrameByName("parts/gold.png");
    cache_->addSpriteFrame(gold, "parts/gold.png");
    EXPECT_TRUE(moved()) << "a name listed again, even with the same frame";
    cache_->removeSpriteFrameByName("parts/gold.png");
    EXPECT_TRUE(moved()) << "a name dropped";
    cache_->removeSpriteFrameByName("parts/gold.png");
    EXPECT_FALSE(moved()) << "a name not listed";
    cache_->removeSpriteFramesFromFile(kSheet);
    EXPECT_TRUE(moved()) << "a sheet removed";

    // An empty cache ended, and the one made after it: a revision kept from before never matches.
    SpriteFrameCache::destroyInstance();
    // The old pointer refers to the destroyed cache. The revision is read through a static
    // function, so it can be compared across the two instances.
    cache_ = SpriteFrameCache::getInstance();
    EXPECT_TRUE(moved());
}

TEST_F(SpriteFrameTest, WholeImagesAndBrokenSheets) {
    // A whole image file: the rectangle and the size follow the texture.
    Sprite* picture = Sprite::create("lumaform/parts/sample_sheet.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTextureRect(), Rect(0, 0, 64, 32));
    EXPECT_EQ(picture->getContentSize(), Size(64, 32));
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    picture->setSpriteFrame("parts/gold.png");
    // Going back to a whole image forgets the frame: the size returns from 16 x 16 to the 64 x 32
    // of the file.
    picture->setTexture("lumaform/parts/sample_sheet.png");
    EXPECT_EQ(picture->getSpriteFrame(), nullptr);
    EXPECT_EQ(picture->getContentSize(), Size(64, 32));

    // Installed only now, so that the messages checked below come from the failing loads and not
    // from the good ones above.
    kvlma::test::LogCapture log;
    EXPECT_EQ(Sprite::create("lumaform/parts/missing.png"), nullptr);
    EXPECT_FALSE(cache_->addSpriteFramesWithFile("lumaform/parts/missing.plist"));
    EXPECT_TRUE(log.contains("lumaform/parts/missing.plist"));

    // A sheet whose texture is missing adds nothing.
    std::filesystem::create_directories(tempPath() / "lumaform/other");
    // The copied plist names "sample_sheet.png", which is looked for beside it, and this folder
    // holds no such file.
    kvlma::test::writeFile(tempPath() / "lumaform/other/orphan.plist",
                           kvlma::test::readFile(fixturePath("engine") / "sample_sheet.plist"));
    // Drops the frames of the sheet loaded earlier; otherwise the count of 0 below couldn't show
    // that the failed load added nothing.
    cache_->removeSpriteFrames();
    EXPECT_FALSE(cache_->addSpriteFramesWithFile("lumaform/other/orphan.plist"));
    EXPECT_EQ(cache_->getSpriteFrameCount(), 0u);
    EXPECT_TRUE(log.contains("orphan.plist"));
}

TEST_F(SpriteFrameTest, AnimateShowsSheetFramesInTurn) {
    ASSERT_TRUE(cache_->addSpriteFramesWithFile(kSheet));
    // The sprite has to be in the running scene, as its action advances only with the frames
    // stepped there.
    auto* layer = kvlma::test::runSceneWithLayer();
    Sprite* sprite = Sprite::create();
    layer->addChild(sprite);
    std::vector<SpriteFrame*> frames;
    for (const char* name : {"parts/gold.png", "parts/gold2.png", "parts/diamond_0_icon.png"})
        frames.push_back(cache_->getSpriteFrameByName(name));
    // Each animation frame lasts exactly one step of the director, so steps and shown frames can
    // be counted together.
    const float delay = engine::Director::getInstance()->getAnimationInterval();
    sprite->runAction(engine::Animate::create(engine::Animation::createWithSpriteFrames(frames, delay)));
    // One delay has passed, so the time of frames[0] is over and frames[1] is showing.
    kvlma::test::stepFrames(1, delay);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[1]);
    EXPECT_EQ(sprite->getContentSize(), Size(24, 12));
    // Three steps in all use up 3 * delay, the whole animation. The action is then removed and the
    // last frame stays on the sprite.
    kvlma::test::stepFrames(2, delay);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

}  // namespace
