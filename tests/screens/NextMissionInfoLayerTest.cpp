// The next-mission screen over the game's master data and assets, its start button pressed through
// the engine's touch input: the card, the button by level and language, the music, the cover, the
// interstitial past level 20 and the completion callback.
#include "game/screens/NextMissionInfoLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/input/Input.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/Button.h"
#include "game/core/Define.h"
#include "game/core/SoundManager.h"
#include "game/core/models/WorldEntity.h"
#include "game/online/AdfuriManager.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using kvlma::test::stepFrames;
using Channel = platform::DesktopAdSdk::Channel;
using AdEvent = platform::DesktopAdSdk::Event;

// The fixture drives one screen at a time: show() prepares the save and opens it, pressStart()
// taps it, and the lookups below read the outcome from outside through the children, the
// advertisement call log and the frame cache.
class NextMissionInfoLayerTest : public worldtest::GameFilesTest {
protected:
    // Level and language go into the save before create(), because the screen takes both from
    // there while it is built. The callback captures the fixture, so it must not fire after the
    // test object is gone. Language code 9 is Japanese. A failed create() gives null and leaves
    // the layer unchanged.
    NextMissionInfoLayer* show(int level, int languageCode = 9) {
        save()->set("level", level);
        save()->setLanguageType(languageCode);
        NextMissionInfoLayer* screen = NextMissionInfoLayer::create();
        if (screen == nullptr) return nullptr;
        screen->completionCallback = [this] { ++completions; };
        layer->addChild(screen);
        return screen;
    }
    // The zero point in the button's anchor space becomes its anchor position in the world, so the
    // tap follows the button wherever the language puts it. It travels through the touch dispatch,
    // so anything lying over the button can swallow it.
    static void pressStart(NextMissionInfoLayer* screen) {
        engine::Input::tap(3, screen->getNextButton()->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f)));
    }
    // The opaque black layer the screen puts over its card behind the transition, or null.
    static engine::Node* blackCover(NextMissionInfoLayer* screen) {
        // The cover is recognised by its z-order alone, so another child given ZORDER_FOREGROUND
        // would be taken for it.
        for (engine::Node* child : screen->getChildren())
            if (child->getLocalZOrder() == Define::ZORDER_FOREGROUND) return child;
        return nullptr;
    }
    // The logged call is compared as a whole string, so an interstitial played under another app
    // id does not count.
    bool interstitialPlayed() const {
        const auto& calls = adSdk->calls();
        return std::find(calls.begin(), calls.end(),
                         "playMovieInterstitial(" + kvlma::settings::adMovieInterstitialAppId() + ")") != calls.end();
    }
    // Null means that the frame is not in the cache, which is how the tests see that a sheet was
    // unloaded.
    static engine::SpriteFrame* frame(const std::string& name) {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // A counter rather than a flag, so that a callback fired twice shows up as 2.
    int completions = 0;
};

TEST_F(NextMissionInfoLayerTest, TheCardShowsTheWorldOfTheSavedLevelAndTheButtonFollowsTheLevel) {
    // A second copy of the layout gives the image the button has by design, the value expected
    // wherever the screen leaves the button alone.
    engine::Node* layout = engine::LayoutLoader::createNode("lumaform/next_mission_controller.csb");
    const std::string ownImage =
        dynamic_cast<engine::ui::Button*>(layout->getChildByName("next"))->getNormalImage().name();
    // An empty pressed name means that the pressed image is not checked for that case.
    struct Case {
        int level;
        int world;
        std::string normal, pressed;
    };
    // Levels 10 and 11 lie on either side of a world change and of the image change. The three
    // cases fit ten levels to a world: (10-1)/10+1 = 1, (11-1)/10+1 = 2, (21-1)/10+1 = 3.
    for (const Case& c : {Case{10, 1, "ui/start_btn.png", "ui/start_btn_on.png"}, Case{11, 2, ownImage, ""},
                          Case{21, 3, ownImage, ""}}) {
        SCOPED_TRACE(c.level);
        NextMissionInfoLayer* screen = show(c.level);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(SoundManager::getInstance()->getBgmName(), NextMissionInfoLayer::kMusic);
        ASSERT_NE(screen->getWorld(), nullptr);
        EXPECT_EQ(screen->getWorld()->id, c.world);
        EXPECT_EQ(screen->getNextButton()->getNormalImage().name(), c.normal);
        if (!c.pressed.empty()) {
            EXPECT_EQ(screen->getNextButton()->getPressedImage().name(), c.pressed);
        }
        EXPECT_EQ(screen->getContentSize(), engine::Size(540, 960));
        EXPECT_EQ(screen->getCard()->getPosition(), engine::Vec2(270, 544));
        engine::Node* body = screen->getCard()->getChildByName("background");
        const auto& titles = body->getChildByName("title_base_position")->getChildren();
        ASSERT_EQ(titles.size(), 1u);
        // The frames are compared as pointers, which works because the cache hands out the same
        // object for the same name.
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(titles.front())->getSpriteFrame(),
                  frame(screen->getWorld()->resource_detail));
        auto* image = dynamic_cast<engine::Sprite*>(body->getChildByName("image"));
        ASSERT_NE(image->getTexture(), nullptr);
        // The texture keeps the resolved path, so the file name from the master data has to be
        // resolved in the same way first.
        EXPECT_EQ(image->getTexture()->getPath(),
                  engine::FileUtils::getInstance()->fullPathForFilename(screen->getWorld()->resource_detail_image));
        // Each case takes its screen away again, so that the next one does not open on top of it.
        screen->removeFromParent();
    }
}

TEST_F(NextMissionInfoLayerTest, OutsideJapaneseTheCardIsTallerAndTheButtonLower) {
    struct Case {
        int code;
        float height;
        float drop;
    };
    // The first case fills this in, so Japanese has to stay first in the list; its own comparison
    // is then with itself and a drop of 0.
    float japaneseY = 0.0f;
    // The card grows by 514 - 486 = 28, and the button goes down by half of that, 14.
    for (const Case& c : {Case{9, 486, 0}, Case{0, 514, 14}, Case{1, 514, 14}, Case{19, 514, 14}}) {
        SCOPED_TRACE(c.code);
        NextMissionInfoLayer* screen = show(11, c.code);
        EXPECT_EQ(screen->getCard()->getChildByName("background")->getContentSize(), engine::Size(480, c.height));
        if (c.code == 9) japaneseY = screen->getNextButton()->getPositionY();
        EXPECT_FLOAT_EQ(screen->getNextButton()->getPositionY(), japaneseY - c.drop);
        screen->removeFromParent();
    }
}

TEST_F(NextMissionInfoLayerTest, UpToLevel20TheStartButtonEndsTheScreenBehindTheCoverWithoutAnInterstitial) {
    // Level 20 is the last one without an interstitial; the next test takes 21.
    NextMissionInfoLayer* screen = show(20);
    // The screen removes itself from its parent when it ends. Without this extra reference it
    // could be freed then, and the checks after that would read a dead object. The release() at
    // the end balances it.
    screen->retain();
    stepFrames(30);
    EXPECT_EQ(completions, 0) << "the screen never ends without its button";

    pressStart(screen);
    EXPECT_TRUE(screen->isStarted());
    pressStart(screen);  // swallowed by the transition's cover
    // Frames are counted from the press: after 1 + 14 = 15 there is no cover yet, after 17 it is
    // up, and frame 18 ends the screen.
    stepFrames(1);
    EXPECT_TRUE(SoundManager::getInstance()->isFadeRunning()) << "the music fades out";
    stepFrames(14);  // 0.5 s of fade-in, then 0.05 s
    EXPECT_EQ(blackCover(screen), nullptr);
    stepFrames(2);
    ASSERT_NE(blackCover(screen), nullptr);
    EXPECT_EQ(blackCover(screen)->getOpacity(), 255);
    // Being finished and having called back are two steps: the flag is already set here while the
    // callback waits one more frame.
    EXPECT_TRUE(screen->isFinished());
    EXPECT_EQ(completions, 0) << "the next frame ends the screen";
    stepFrames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(screen->getParent(), nullptr);
    EXPECT_EQ(frame("ui/start_btn.png"), nullptr) << "the ui sheet was unloaded";
    EXPECT_EQ(frame("database/mission_text/mission_text_002.png"), nullptr);
    EXPECT_NE(frame("ui/mission/mission_001.png"), nullptr) << "the mission sheet stays";
    EXPECT_FALSE(interstitialPlayed());
    // The retained screen still exists, so these frames would show a callback that is repeated.
    stepFrames(30);
    EXPECT_EQ(completions, 1);
    screen->release();
}

TEST_F(NextMissionInfoLayerTest, PastLevel20TheScreenEndsOnlyWhenTheInterstitialHasClosed) {
    AdfuriManager::getInstance();  // the advertisements start with the game; a movie is ready soon after
    stepFrames(2);
    // Only the start is scripted, so the movie stays open until the test itself emits the close.
    // The script has to be in place before the press that plays it.
    adSdk->scriptPlay(Channel::MovieInterstitial, kvlma::settings::adMovieInterstitialAppId(), {AdEvent::Start});
    NextMissionInfoLayer* screen = show(21);
    screen->retain();
    pressStart(screen);
    stepFrames(17);
    EXPECT_NE(blackCover(screen), nullptr);
    EXPECT_TRUE(interstitialPlayed());
    // Without an interstitial the screen ends at frame 18, so after 17 + 60 frames only the open
    // movie can be holding it.
    stepFrames(60);
    EXPECT_EQ(completions, 0) << "the interstitial is still playing";
    EXPECT_EQ(screen->getParent(), layer);

    // Closing the movie is the one thing that changes here, and the same callback and removal
    // follow as at level 20.
    adSdk->emit(Channel::MovieInterstitial, kvlma::settings::adMovieInterstitialAppId(), AdEvent::Close);
    stepFrames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(screen->getParent(), nullptr);
    screen->release();
}

}  // namespace
