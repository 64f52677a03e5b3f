// Dialogs over a bare scene (no battle world): opening and closing, buttons, the
// back-key flag on every way out, and the mission-clear close.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/core/models/ShopItemModel.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/CustomDialog.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using engine::ui::Widget;
using widgettest::kFrame;
using widgettest::stepFrames;

// Where the fixtures' buttons sit on screen (the window spans x 20-520, y 300-660).
const engine::Vec2 kSingleYes(270, 360);
// The two buttons lie 100 to either side of the window's centre at x 270. All the buttons are 60
// above the window's lower edge, 300 + 60 = 360.
const engine::Vec2 kTwinYes(170, 360);
const engine::Vec2 kTwinNo(370, 360);
const engine::Vec2 kOk(270, 360);

class DialogTest : public widgettest::WidgetTest {
protected:
    static void tap(const engine::Vec2& at) { engine::Input::tap(1, at); }
    // The cast gives null for a node that is not a Text, so a test using the result relies on both
    // the name and the type in the layout.
    static engine::ui::Text* textIn(engine::Node* node, const std::string& name) {
        return dynamic_cast<engine::ui::Text*>(Util::findChildByName(node, name));
    }
};

TEST_F(DialogTest, OpensAndClosesWithTheScalesOverTime) {
    CommonDialog* dialog = CommonDialog::create("Hello");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), layer);
    EXPECT_EQ(dialog->getLocalZOrder(), Define::ZORDER_DIALOG);
    EXPECT_EQ(dialog->getDescription()->getString(), "Hello");
    // Created without a title, the dialog hides the title node instead of showing an empty one.
    EXPECT_FALSE(dialog->getTitle()->isVisible());
    EXPECT_EQ(dialog->getRootNode()->getPosition(), engine::Vec2(270, 480));
    EXPECT_FLOAT_EQ(dialog->getScaleX(), 1.0f);
    // Only the height is animated: the window starts as a flat line at 0.01 and keeps its full
    // width.
    EXPECT_FLOAT_EQ(dialog->getScaleY(), 0.01f);

    stepFrames(1);  // 1/30 s of 0.06 s, eased out with rate 2: sqrt(0.5556)
    EXPECT_NEAR(dialog->getScaleY(), 0.01f + 0.99f * 0.74536f, 1e-3);
    // Two frames make 0.067 s, past the 0.06 s of the opening. This is why other tests step two
    // frames before they touch a dialog.
    stepFrames(1);
    EXPECT_FLOAT_EQ(dialog->getScaleY(), 1.0f);

    dialog->retain();
    dialog->remove();
    stepFrames(1);  // 1/30 s of 0.12 s, eased in with rate 2: 0.2778^2
    EXPECT_NEAR(dialog->getScaleY(), 1.0f - 0.99f * 0.07716f, 1e-3);
    // Three frames in total are 0.1 s, still short of 0.12 s, so the dialog must not have gone
    // yet.
    stepFrames(2);
    EXPECT_EQ(dialog->getParent(), layer);
    stepFrames(1);  // 4/30 s >= 0.12 s: folded and removed
    EXPECT_FLOAT_EQ(dialog->getScaleY(), 0.01f);
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
}

TEST_F(DialogTest, ButtonsActOnTouchEndOnlyAndCannotFireTwiceWhileClosing) {
    auto* dialog = CommonTwinButtonDialog::create("Sure?", "Title");
    EXPECT_TRUE(dialog->getTitle()->isVisible());
    EXPECT_EQ(dialog->getTitle()->getString(), "Title");
    EXPECT_FLOAT_EQ(dialog->getDescription()->getPositionY(), 200 - 8);
    stepFrames(2);

    std::vector<Widget::TouchEventType> phases;
    // This listener only records and does not close the dialog. That keeps the no button usable
    // for the second half of the test.
    dialog->setYesEvent([&](engine::Ref*, Widget::TouchEventType type) { phases.push_back(type); });
    dialog->setNoEvent(dialog->playOffAndRemove());

    tap(kTwinYes);
    EXPECT_EQ(phases,
              (std::vector<Widget::TouchEventType>{Widget::TouchEventType::BEGAN, Widget::TouchEventType::ENDED}));

    dialog->retain();
    // The touch is sent phase by phase under its own id, so that the state can be checked between
    // the start and the end. A full tap would run through all of it at once.
    engine::Input::touchBegan(2, kTwinNo);
    engine::Input::touchMoved(2, kTwinNo + engine::Vec2(3, 0));
    stepFrames(1);
    EXPECT_TRUE(dialog->getNoButton()->isTouchEnabled());
    EXPECT_EQ(dialog->getNumberOfRunningActions(), 0u);  // began and moved do nothing
    engine::Input::touchEnded(2, kTwinNo + engine::Vec2(3, 0));
    EXPECT_FALSE(dialog->getNoButton()->isTouchEnabled());
    EXPECT_FALSE(dialog->getYesButton()->isTouchEnabled());
    tap(kTwinYes);  // dead while closing
    // Still the two phases of the first tap: the second tap on yes was not delivered, although the
    // dialog is on screen while it folds.
    EXPECT_EQ(phases.size(), 2u);
    stepFrames(5);
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
}

TEST_F(DialogTest, TouchesNeverReachWhatLiesBelowAnOpenDialog) {
    auto* below = engine::ui::Button::create();
    below->setScale9Enabled(true);
    // Covers the full 540 x 960 screen, so any touch the dialog lets through would be counted.
    below->setContentSize(engine::Size(540, 960));
    below->setAnchorPoint(engine::Vec2(0, 0));
    int taps = 0;
    below->addTouchEventListener([&](engine::Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) ++taps;
    });
    layer->addChild(below);

    ASSERT_NE(CommonDialog::create("Blocked"), nullptr);
    stepFrames(2);
    // The window begins at y 300, so y 30 is clearly beside it. The dialog has to swallow touches
    // over the whole screen, not just over its window.
    tap(engine::Vec2(30, 30));  // outside the window
    EXPECT_EQ(taps, 0);
}

// Every way a dialog goes away gives the back key back.
TEST_F(DialogTest, BackKeyFlagIsClearedWhileOpenAndRestoredOnEveryClosePath) {
    // Each path gets the dialog and the layer it was opened on, and uses whichever it needs.
    struct Path {
        const char* name;
        void (*close)(CustomDialog*, engine::Layer*);
    };
    const std::vector<Path> paths = {
        {"yes button",
         [](CustomDialog* d, engine::Layer*) {
             d->setYesEvent(d->playOnAndRemove());
             engine::Input::tap(1, kTwinYes);
         }},
        {"no button",
         [](CustomDialog* d, engine::Layer*) {
             d->setNoEvent(d->playOffAndRemove());
             engine::Input::tap(1, kTwinNo);
         }},
        {"ok button",
         [](CustomDialog* d, engine::Layer*) {
             d->setOkEvent(d->playOnAndRemove());
             engine::Input::tap(1, kOk);
         }},
        {"remove", [](CustomDialog* d, engine::Layer*) { d->remove(); }},
        {"mission clear",
         [](CustomDialog* d, engine::Layer*) {
             d->registerMissionClearHandler();
             postMissionClear();
         }},
        {"parent removed", [](CustomDialog*, engine::Layer* l) { l->removeAllChildren(); }},
        {"scene replaced",
         [](CustomDialog*, engine::Layer*) {
             engine::Director::getInstance()->replaceScene(engine::Scene::create());
             stepFrames(1);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // Fetched anew for each path, because a path may have replaced the scene. A scene without
        // a second child gets a fresh layer, so the order of the paths can change.
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        auto* sceneLayer =
            static_cast<engine::Layer*>(scene->getChildren().size() > 1 ? scene->getChildren()[1] : nullptr);
        if (sceneLayer == nullptr) {
            sceneLayer = engine::Layer::create();
            scene->addChild(sceneLayer);
        }
        // Set by hand so that the check after creation proves that this dialog cleared the flag,
        // whatever the previous path left behind.
        time()->backKeyAllowed = true;
        CustomDialog* dialog = CustomDialog::create("supply_dialog");
        EXPECT_FALSE(time()->backKeyAllowed);
        dialog->retain();
        stepFrames(2);
        path.close(dialog, sceneLayer);
        // Checked before the folding frames: the flag comes back as soon as closing begins, not
        // when the dialog has disappeared.
        EXPECT_TRUE(time()->backKeyAllowed);
        stepFrames(6);
        // Asks whether the dialog is running instead of looking at its parent, since in some paths
        // the layer or scene around it goes away and not the dialog alone.
        EXPECT_FALSE(dialog->isRunning());  // gone from the screen
        dialog->release();
    }
}

TEST_F(DialogTest, ClosingOneOfTwoDialogsAllowsTheBackKeyAgain) {
    auto* first = CommonDialog::create("one");
    ASSERT_NE(CommonDialog::create("two"), nullptr);
    EXPECT_FALSE(time()->backKeyAllowed);
    // No frame is stepped before the check, so the first dialog is still folding and the second is
    // fully open when the flag returns.
    first->remove();
    EXPECT_TRUE(time()->backKeyAllowed);  // one flag, not a count
}

TEST_F(DialogTest, MissionClearClosesTheDialogWithoutItsCallbacksAndLeavesNoHandler) {
    auto* dialog = CommonTwinButtonDialog::create("Offer");
    stepFrames(2);
    int callbacks = 0;
    dialog->setYesEvent([&](engine::Ref*, Widget::TouchEventType) { ++callbacks; });
    dialog->setNoEvent([&](engine::Ref*, Widget::TouchEventType) { ++callbacks; });
    dialog->registerMissionClearHandler();
    // Remembered to show that registering again yields a new id. If the old handler stayed in
    // place next to the new one, one post would reach the dialog twice.
    const std::uint64_t firstId = dialog->getMissionClearHandlerId();
    dialog->registerMissionClearHandler();  // a second registration replaces the first
    EXPECT_NE(dialog->getMissionClearHandlerId(), firstId);
    EXPECT_NE(dialog->getMissionClearHandlerId(), 0u);

    dialog->retain();
    postMissionClear();
    EXPECT_EQ(dialog->getMissionClearHandlerId(), 0u);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(dialog->getYesButton()->isTouchEnabled());
    // Closing runs as an action, so a second close would show up as a change in this count. No
    // frame may be stepped between the two readings, or actions could end by themselves.
    const int runningActions = static_cast<int>(dialog->getNumberOfRunningActions());
    postMissionClear();  // already closing: not closed a second time
    EXPECT_EQ(static_cast<int>(dialog->getNumberOfRunningActions()), runningActions);
    stepFrames(5);
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
    stepFrames(1);  // the dialog is freed; a later post must not reach it (ASan would see it)
    postMissionClear();
}

TEST_F(DialogTest, DialogTakenAwayWithItsSceneLeavesNoHandlerBehind) {
    auto* dialog = CommonDialog::create("Gone with the scene");
    dialog->registerMissionClearHandler();
    // The test does not retain the dialog, so the scene change really frees it. Holding a
    // reference here would hide a handler left behind.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    stepFrames(2);       // the old scene and the dialog are freed
    postMissionClear();  // no handler of the freed dialog may run
    EXPECT_TRUE(time()->backKeyAllowed);
}

TEST_F(DialogTest, DialogWithoutBattleWorldIsNotClosedByMissionClear) {
    auto* dialog = CommonDialog::create("Splash notice");
    EXPECT_EQ(dialog->getMissionClearHandlerId(), 0u);
    stepFrames(2);
    postMissionClear();
    // Longer than a close takes (0.12 s, four frames), so a dialog that had started to close would
    // be gone by the check.
    stepFrames(5);
    EXPECT_EQ(dialog->getParent(), layer);
    EXPECT_TRUE(dialog->getYesButton()->isTouchEnabled());
}

TEST_F(DialogTest, CustomDialogShowsEitherTwoButtonsOrTheOkButton) {
    auto* dialog = CustomDialog::create("supply_dialog");
    EXPECT_EQ(dialog->getSource(), "lumaform/supply_dialog.csb");
    dialog->setYesEvent(dialog->playOnAndRemove());
    EXPECT_TRUE(dialog->getYesButton()->isVisible());
    EXPECT_TRUE(dialog->getNoButton()->isVisible());
    EXPECT_FALSE(dialog->getOkButton()->isVisible());
    // Set on the same dialog after the yes event, so the button set follows the latest setter: the
    // ok button replaces the pair.
    dialog->setOkEvent(dialog->playOnAndRemove());
    EXPECT_FALSE(dialog->getYesButton()->isVisible());
    EXPECT_FALSE(dialog->getNoButton()->isVisible());
    EXPECT_TRUE(dialog->getOkButton()->isVisible());
}

TEST_F(DialogTest, SupplyIconSkipsFrameEight) {
    auto* texture = engine::Director::getInstance()->getTextureCache()->addImage(
        kvlma::test::fixturePath("widgets/glyphs.png").string());
    // Registers only the frames the cases below expect. Number 8 is left out on purpose, as no
    // supply kind may ask for it.
    for (int n : {1, 7, 9}) {
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::create(texture, engine::Rect(static_cast<float>(n), 0, 10, 10)),
            "player_thumb/player_thumb_" + std::to_string(n) + ".png");
    }
    // Up to kind 6 the frame is kind + 1, so 6 gives 7. From kind 7 on it is kind + 2, which skips
    // 8: 7 gives 9, and 11 gives 13 further down.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {6, 7}, {7, 9}};
    for (const auto& [kind, frame] : cases) {
        auto* dialog = CustomDialog::createSupply(kind, "Supply!");
        auto* thumb = dynamic_cast<engine::Sprite*>(dialog->getWindow()->getChildByName("thumb"));
        ASSERT_NE(thumb, nullptr);
        // Compares the frame objects themselves, so the sprite must use the very frame held by the
        // cache.
        EXPECT_EQ(thumb->getSpriteFrame(), engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(
                                               "player_thumb/player_thumb_" + std::to_string(frame) + ".png"))
            << kind;
        EXPECT_EQ(dialog->getDescription()->getString(), "Supply!");
    }
    EXPECT_EQ(CustomDialog::supplyIconNumber(11), 13);
}

TEST_F(DialogTest, PrestigeShowsTheFullRelicGainAndTheLinesItsLayoutHas) {
    // Thirty digits, far more than a 64-bit integer can hold. The text must show each digit,
    // without rounding or a short form.
    const boost::multiprecision::cpp_int gain("123456789012345678901234567890");
    auto* dialog = CustomDialog::createPrestige(gain);
    const int lang = Util::getLang();
    EXPECT_EQ(dialog->getDescription()->getString(), "123456789012345678901234567890");
    EXPECT_EQ(dialog->getTitle()->getString(), Define::PRESTIGE_DIALOG[0 * 4 + lang]);
    EXPECT_EQ(textIn(dialog->getWindow(), "description_0")->getString(), Define::PRESTIGE_DIALOG[2 * 4 + lang]);
    EXPECT_EQ(textIn(dialog->getWindow(), "description_2")->getString(), Define::PRESTIGE_DIALOG[4 * 4 + lang]);

    // Dimmed behind the window: black, fading to 128 in 0.3 s, and out again with the close.
    engine::Node* fade = dialog->getChildByName("fade");
    ASSERT_NE(fade, nullptr);
    // The window is drawn above its dimming node, which has the lower order 0 inside the same
    // dialog.
    EXPECT_EQ(dialog->getRootNode()->getLocalZOrder(), 1);
    EXPECT_EQ(fade->getLocalZOrder(), 0);
    // Nine frames at 1/30 s are exactly the 0.3 s of the fade.
    stepFrames(9);
    EXPECT_EQ(fade->getOpacity(), 128);
    dialog->retain();
    dialog->remove();
    stepFrames(2);
    EXPECT_LT(fade->getOpacity(), 128);
    stepFrames(5);
    EXPECT_EQ(dialog->getParent(), nullptr);
    dialog->release();
}

TEST_F(DialogTest, RatingAndMedalUpFillTheirTexts) {
    const int lang = Util::getLang();
    auto* rating = CustomDialog::createRating();
    EXPECT_EQ(textIn(rating->getWindow(), "thanks_msg")->getString(), Define::PLAY_THANKS[lang]);
    EXPECT_EQ(textIn(rating->getWindow(), "yes_text")->getString(), Define::REVIEW_DIALOG_BUTTON[lang]);
    // The button tables hold the yes texts of the four languages first and the no texts after
    // them, so language 1 uses entries 1 and 5.
    EXPECT_EQ(textIn(rating->getWindow(), "no_text")->getString(), Define::REVIEW_DIALOG_BUTTON[4 + lang]);
    EXPECT_EQ(rating->getDescription()->getString(), Define::REVIEW_REQUEST[lang]);
    EXPECT_NE(rating->getChildByName("fade"), nullptr);

    auto* medal = CustomDialog::createMedalUp("Watch a video?");
    EXPECT_EQ(medal->getDescription()->getString(), "Watch a video?");
    // The medal dialog's labels are looked up inside their buttons, while those of the rating
    // dialog are found from the window. It also comes without the dimming node.
    EXPECT_EQ(textIn(medal->getYesButton(), "yes_text")->getString(), Define::MEDAL_UP_DIALOG_BUTTON[lang]);
    EXPECT_EQ(textIn(medal->getNoButton(), "no_text")->getString(), Define::MEDAL_UP_DIALOG_BUTTON[4 + lang]);
    EXPECT_EQ(medal->getChildByName("fade"), nullptr);
}

// Filled by position in the test below, so the order of the fields has to match the braces there.
struct Product {
    std::string name, id, title, price, description;
};

TEST_F(DialogTest, BeginnerOfferNeedsTheStoreProduct) {
    // Must come before the product is set, because the shop model is a shared instance. Without
    // the product there is no dialog at all: the back key stays allowed and nothing is added to
    // the layer.
    EXPECT_EQ(CustomDialog::createBeginner(), nullptr);
    EXPECT_TRUE(time()->backKeyAllowed);  // nothing was shown
    EXPECT_EQ(layer->getChildrenCount(), 0u);

    ShopItemModel::getInstance()->setEntitys(
        std::vector<Product>{{"pack", Define::beginner_item, "Beginner pack", "$0.99", "Diamonds x 100"}});
    auto* dialog = CustomDialog::createBeginner();
    ASSERT_NE(dialog, nullptr);
    const int lang = Util::getLang();
    EXPECT_EQ(textIn(dialog->getWindow(), "price")->getString(), "$0.99");
    // The store's own description has its own text node; the dialog's main description comes from
    // the built-in table for the language.
    EXPECT_EQ(textIn(dialog->getWindow(), "description_store")->getString(), "Diamonds x 100");
    EXPECT_EQ(dialog->getDescription()->getString(), Define::BEGINEER_IAP[lang]);
    EXPECT_EQ(textIn(dialog->getWindow(), "yes_text")->getString(), Define::BEGINNER_ITEM_DIALOG_BUTTON[lang]);
}

}  // namespace
