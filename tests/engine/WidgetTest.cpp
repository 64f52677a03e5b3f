/*
 * Sends simulated touches to widgets in a running scene and checks which widget reacts, in which
 * phases and with what look. The fixture loads a sprite sheet and supplies a layer; addButton puts
 * a button with a known area on a parent, and record turns its callbacks into "name.phase" strings
 * in log_. Most touch tests compare that log after a tap or after single began, moved, ended and
 * cancelled calls, and clear it between steps. The remaining tests set sizes, percentages or
 * layout parameters and read the resulting geometry directly, without touches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Input.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Input;
using engine::Node;
using engine::Size;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::Widget;
using Touch = Widget::TouchEventType;

// Gives the text that record writes after the widget's name. CANCELED becomes "cancelled" with two
// l's, so expected logs have to spell it that way. The return after the switch serves a value
// outside the four phases.
const char* phaseName(Touch t) {
    switch (t) {
        case Touch::BEGAN:
            return "began";
        case Touch::MOVED:
            return "moved";
        case Touch::ENDED:
            return "ended";
        case Touch::CANCELED:
            return "cancelled";
    }
    return "?";
}

class WidgetTest : public testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("engine").string());
        // Widgets created with TextureResType::PLIST look up names such as "parts/gold.png" among
        // the frames loaded here, so the sheet has to come first.
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sample_sheet.plist"));
        layer_ = kvlma::test::runSceneWithLayer();
    }

    // A 100 x 40 button centred at (200, 300) inside `parent`, recording its phases.
    Button* addButton(Node* parent, const std::string& name) {
        auto* button = Button::create();
        // The button has no image to take a size from, so it must keep the size set on the next
        // line. With the default anchor in the middle, that gives an area from (150,280) to
        // (250,320).
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(100, 40));
        button->setPosition(Vec2(200, 300));
        button->setName(name);
        record(button);
        parent->addChild(button);
        return button;
    }
    // The name is copied when the listener is added, so setName has to come before this call, and
    // a later rename does not show in the log. The callback replaces one set earlier on the same
    // widget. It holds a pointer to the fixture, which therefore has to outlive the widget's
    // touches.
    void record(Widget* widget) {
        const std::string name = widget->getName();
        widget->addTouchEventListener(
            [this, name](engine::Ref*, Touch t) { log_.push_back(name + "." + phaseName(t)); });
    }

    engine::Layer* layer_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(WidgetTest, TapOnTheWidgetGivesBeganAndEndedAndReplacingTheCallbackDropsTheOldOne) {
    Button* button = addButton(layer_, "b");
    Input::tap(1, Vec2(160, 290));  // inside (150..250, 280..320)
    EXPECT_EQ(log_, (std::vector<std::string>{"b.began", "b.ended"}));

    std::vector<std::string> second;
    button->addTouchEventListener([&second](engine::Ref*, Touch t) { second.push_back(phaseName(t)); });
    log_.clear();
    // This point is one unit inside the upper right corner, whose area ends at (250,320).
    Input::tap(2, Vec2(249, 319));
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(second, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(WidgetTest, MovingOffBeforeTheReleaseEndsAsCancelledAndTheLookFollowsTheFinger) {
    Button* button = addButton(layer_, "b");
    Input::touchBegan(1, Vec2(200, 300));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getState(), Button::State::PRESSED);
    // Leaving the area changes the look at once but is still reported as a move. Whether the touch
    // ends or is cancelled is decided at the release, by where the finger is then.
    Input::touchMoved(1, Vec2(400, 300));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getState(), Button::State::NORMAL);
    Input::touchEnded(1, Vec2(400, 300));
    EXPECT_EQ(log_, (std::vector<std::string>{"b.began", "b.moved", "b.cancelled"}));

    // Off and back on again before the release is a tap.
    log_.clear();
    Input::touchBegan(2, Vec2(200, 300));
    Input::touchMoved(2, Vec2(400, 300));
    Input::touchMoved(2, Vec2(210, 305));
    Input::touchEnded(2, Vec2(210, 305));
    EXPECT_EQ(log_, (std::vector<std::string>{"b.began", "b.moved", "b.moved", "b.ended"}));

    // A touch the system cancels is cancelled.
    log_.clear();
    Input::touchBegan(3, Vec2(200, 300));
    Input::touchCancelled(3, Vec2(200, 300));
    EXPECT_EQ(log_, (std::vector<std::string>{"b.began", "b.cancelled"}));
}

// One way to put a button out of reach. The change gets the button and its direct parent; it
// reaches the grandparent through holder->getParent().
struct HitCase {
    const char* what;
    std::function<void(Node* holder, Button* button)> change;
};

TEST_F(WidgetTest, HitTestRequiresAVisibleEnabledTouchableWidgetUnderVisibleAncestorsInsideClipping) {
    const HitCase cases[] = {
        {"hidden grandparent", [](Node* holder, Button*) { holder->getParent()->setVisible(false); }},
        {"hidden parent", [](Node* holder, Button*) { holder->setVisible(false); }},
        {"hidden widget", [](Node*, Button* b) { b->setVisible(false); }},
        {"disabled", [](Node*, Button* b) { b->setEnabled(false); }},
        {"touch off", [](Node*, Button* b) { b->setTouchEnabled(false); }},
        {"outside a clipping panel",
         [](Node* holder, Button*) {
             // The cast holds because the loop below creates the holder with Layout::create.
             auto* clip = static_cast<engine::ui::Layout*>(holder);
             clip->setClippingEnabled(true);
             clip->setContentSize(Size(100, 100));  // (0..100, 0..100): the button lies outside it
         }},
        {"zero scale", [](Node* holder, Button*) { holder->setScale(0); }},
    };
    for (const HitCase& c : cases) {
        // The trace adds the name of the case to a failure, as all cases share the same
        // expectations.
        SCOPED_TRACE(c.what);
        auto* outer = Node::create();
        layer_->addChild(outer);
        auto* holder = engine::ui::Layout::create();
        // The holder covers the whole design area, so the button at (200,300) is inside it until a
        // case shrinks it.
        holder->setContentSize(Size(540, 960));
        outer->addChild(holder);
        Button* button = addButton(holder, "b");
        log_.clear();
        Input::tap(1, Vec2(200, 300));
        EXPECT_EQ(log_.size(), 2u);  // reachable before the change
        c.change(holder, button);
        log_.clear();
        Input::tap(1, Vec2(200, 300));
        EXPECT_TRUE(log_.empty());
        // Every case adds its button at the same place, so this one has to go before the next case
        // taps there.
        outer->removeFromParent();
    }
}

TEST_F(WidgetTest, SwallowingKeepsTheTouchFromWhatLiesBelowUnlessSwitchedOff) {
    auto* below = engine::EventListenerTouchOneByOne::create();
    int belowBegan = 0;
    // Returning true claims the touch, as a listener that wants the rest of it would; the counter
    // shows whether the touch got this far at all.
    below->onTouchBegan = [&belowBegan](engine::Touch*, engine::Event*) {
        ++belowBegan;
        return true;
    };
    // The listener is tied to layer_, the button's parent, so the button is drawn above it and is
    // asked first.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, layer_);
    Button* button = addButton(layer_, "b");
    EXPECT_TRUE(button->isSwallowTouches());
    Input::tap(1, Vec2(200, 300));
    EXPECT_EQ(belowBegan, 0);
    // With swallowing off the button still takes the touch but no longer stops it, so the second
    // tap adds two phases to the log and also reaches the listener.
    button->setSwallowTouches(false);
    Input::tap(2, Vec2(200, 300));
    EXPECT_EQ(belowBegan, 1);
    EXPECT_EQ(log_.size(), 4u);  // the button had both taps, first
}

TEST_F(WidgetTest, SwitchingTouchOffAndOnDropsTheTouchInProgress) {
    Button* button = addButton(layer_, "b");
    Input::touchBegan(1, Vec2(200, 300));
    // Switching touch off forgets touch 1 without reporting it as cancelled, and switching it on
    // again does not pick it up. The move and the release that follow carry the same id and lie
    // inside the button, yet neither is logged.
    button->setTouchEnabled(false);
    button->setTouchEnabled(true);
    Input::touchMoved(1, Vec2(201, 300));
    Input::touchEnded(1, Vec2(201, 300));
    EXPECT_EQ(log_, (std::vector<std::string>{"b.began"}));
    Input::tap(2, Vec2(200, 300));  // a new touch is taken again
    EXPECT_EQ(log_.size(), 3u);
}

TEST_F(WidgetTest, AWidgetRemovedInsideItsOwnCallbackLivesUntilTheCallbackReturns) {
    Button* button = addButton(layer_, "b");
    bool after = false;
    // This callback replaces the recording one from addButton. It waits for ENDED because removing
    // the button at BEGAN would cut the tap short.
    button->addTouchEventListener([&after](engine::Ref* sender, Touch t) {
        if (t != Touch::ENDED) return;
        auto* self = static_cast<Button*>(sender);
        // Removal takes away the parent's hold on the button, so the read on the next line relies
        // on the dispatch keeping the object alive until the callback returns.
        self->removeFromParent();
        after = self->getName() == "b";  // still a live object
    });
    Input::tap(1, Vec2(200, 300));
    EXPECT_TRUE(after);
    EXPECT_EQ(layer_->getChildByName("b"), nullptr);
}

TEST_F(WidgetTest, ButtonShowsItsThreeImagesAndADimmedButtonStillTakesTouches) {
    // The first name is the normal image and the third the one shown when the button is dimmed or
    // disabled.
    auto* button =
        Button::create("parts/gold.png", "parts/gold2.png", "parts/diamond_0_icon.png", Widget::TextureResType::PLIST);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getNormalImage().isLoaded());
    EXPECT_EQ(button->getContentSize(), button->getNormalImage().size());  // the normal image's size
    EXPECT_GT(button->getContentSize().width, 0);
    // Without nine-slice scaling a set size does not grow the button: its area stays image x scale.
    const Size image = button->getContentSize();
    button->setContentSize(Size(500, 500));
    EXPECT_EQ(button->getContentSize(), image);

    button->setPosition(Vec2(100, 100));
    button->setName("b");
    record(button);
    layer_->addChild(button);
    EXPECT_EQ(button->getCurrentImageName(), "parts/gold.png");
    // setBright changes the look only, so the tap below still logs both phases. setEnabled(false)
    // further down also stops touches, which is why the log stays at two entries there.
    button->setBright(false);
    EXPECT_EQ(button->getCurrentImageName(), "parts/diamond_0_icon.png");
    Input::tap(1, Vec2(100, 100));
    EXPECT_EQ(log_, (std::vector<std::string>{"b.began", "b.ended"}));
    button->setBright(true);
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), Button::State::DISABLED);
    Input::tap(2, Vec2(100, 100));
    EXPECT_EQ(log_.size(), 2u);

    // Reloading the images; a name the cache lacks leaves that image empty.
    button->setEnabled(true);
    button->loadTextures("parts/gold2.png", "parts/gold.png", "no/such.png", Widget::TextureResType::PLIST);
    EXPECT_EQ(button->getCurrentImageName(), "parts/gold2.png");
    EXPECT_FALSE(button->getDisabledImage().isLoaded());
    // The requested name is kept even though no image was found for it, so isLoaded is the test
    // for a usable image, not the name.
    EXPECT_EQ(button->getDisabledImage().name(), "no/such.png");
}

TEST_F(WidgetTest, ImageViewNineSliceTakesTheSizeItIsGiven) {
    auto* image = engine::ui::ImageView::create("parts/gold.png", Widget::TextureResType::PLIST);
    const Size frame = image->getContentSize();
    EXPECT_GT(frame.width, 0);
    // The same size is set twice in this test: here it is ignored in favour of the frame's own
    // size, and after setScale9Enabled(true) it is taken as given.
    image->setContentSize(Size(16, 266));
    EXPECT_EQ(image->getContentSize(), frame);
    image->setScale9Enabled(true);
    image->setCapInsets(engine::Rect(3, 3, 2, 2));
    image->setContentSize(Size(16, 266));
    EXPECT_EQ(image->getContentSize(), Size(16, 266));
    EXPECT_EQ(image->getCapInsets(), engine::Rect(3, 3, 2, 2));
}

TEST_F(WidgetTest, LoadingBarKeepsItsPercentWithinZeroToHundredAndFillsFromItsSide) {
    auto* bar = engine::ui::LoadingBar::create();
    bar->ignoreContentAdaptWithSize(false);
    bar->setContentSize(Size(200, 10));
    bar->setPercent(40);
    // 40 percent of the width of 200 is 80, measured from the left edge.
    EXPECT_EQ(bar->getFilledRect(), engine::Rect(0, 0, 80, 10));
    bar->setDirection(engine::ui::LoadingBar::Direction::RIGHT);
    // Filled from the right, the same 80 units start at 200 - 80 = 120.
    EXPECT_EQ(bar->getFilledRect(), engine::Rect(120, 0, 80, 10));
    bar->setPercent(140);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->setPercent(-3);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
}

TEST_F(WidgetTest, CheckBoxTogglesOnATapAndReportsTheNewState) {
    auto* box = engine::ui::CheckBox::create("parts/gold.png", "parts/gold2.png", Widget::TextureResType::PLIST);
    box->setPosition(Vec2(100, 100));
    layer_->addChild(box);
    std::vector<engine::ui::CheckBox::EventType> events;
    box->addEventListener([&events](engine::Ref*, engine::ui::CheckBox::EventType e) { events.push_back(e); });
    box->setSelected(true);  // no report
    EXPECT_TRUE(events.empty());
    // The box was selected by code above, so the first tap clears it and the second sets it again.
    Input::tap(1, Vec2(100, 100));
    EXPECT_FALSE(box->isSelected());
    Input::tap(2, Vec2(100, 100));
    EXPECT_TRUE(box->isSelected());
    Input::touchBegan(3, Vec2(100, 100));
    Input::touchEnded(3, Vec2(400, 400));  // released elsewhere: no toggle
    EXPECT_TRUE(box->isSelected());
    using E = engine::ui::CheckBox::EventType;
    // Two events for two completed taps: neither the setSelected call nor the touch released
    // elsewhere adds one.
    EXPECT_EQ(events, (std::vector<E>{E::UNSELECTED, E::SELECTED}));
}

TEST_F(WidgetTest, TheLayoutPassPlacesChildWidgetsWhenTheParentChangesSize) {
    auto* panel = engine::ui::Layout::create();
    auto* child = Widget::create();
    child->setContentSize(Size(20, 10));  // anchor (0.5, 0.5)
    engine::LayoutParameterData p;
    p.align = engine::LayoutAlign::TopRight;
    // The second value is the top margin and the third the right one, as the expected position
    // below shows.
    p.margin = {0, 5, 10, 0};
    child->setLayoutParameter(p);
    auto* scaled = Widget::create();
    engine::LayoutParameterData q;
    q.percentPosition = Vec2(0.5f, 0.25f);
    q.percentSize = Size(0.1f, 0.5f);
    scaled->setLayoutParameter(q);
    panel->addChild(child);
    panel->addChild(scaled);
    // The size is set last, after both children have their parameters, since this change is what
    // places them; no frame is stepped before the checks.
    panel->setContentSize(Size(400, 200));
    // The position is that of the anchor in the middle, so half the child's size comes off as
    // well: 400 - 10 margin - 10 half width, and 200 - 5 margin - 5 half height.
    EXPECT_EQ(child->getPosition(), Vec2(400 - 10 - 10, 200 - 5 - 5));
    // Percentages are fractions of the parent's size: 0.5 x 400 and 0.25 x 200 for the position,
    // 0.1 x 400 and 0.5 x 200 for the size.
    EXPECT_EQ(scaled->getPosition(), Vec2(200, 50));
    EXPECT_EQ(scaled->getContentSize(), Size(40, 100));
}

}  // namespace
