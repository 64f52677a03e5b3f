#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Touch.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Input;
using engine::Size;
using engine::Vec2;
using engine::ui::ScrollView;
using E = ScrollView::EventType;
using kvlma::test::stepFrames;

// A vertical list view of 540 x 266 at (0, 100) over 800 px of content.
class ScrollViewTest : public testing::Test {
protected:
    void SetUp() override {
        layer_ = kvlma::test::runSceneWithLayer();
        view_ = ScrollView::create();
        view_->setPosition(Vec2(0, 100));
        view_->setInnerContainerSize(Size(540, 800));
        view_->setContentSize(Size(540, 266));
        view_->addEventListener([this](engine::Ref*, E e) { events_.push_back(e); });
        layer_->addChild(view_);
    }
    float innerY() const { return view_->getInnerContainerPosition().y; }
    std::size_t count(E e) const { return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), e)); }
    // A drag in `steps` moves of `dy` each, starting at (270, 200).
    void drag(int id, float dy, int steps) {
        Vec2 p(270, 200);
        Input::touchBegan(id, p);
        for (int i = 0; i < steps; ++i) {
            p.y += dy;
            Input::touchMoved(id, p);
        }
        Input::touchEnded(id, p);
    }

    engine::Layer* layer_ = nullptr;
    ScrollView* view_ = nullptr;
    std::vector<E> events_;
};

TEST_F(ScrollViewTest, StartsAtTheTopAndChildrenGoIntoTheInnerContainer) {
    EXPECT_FLOAT_EQ(innerY(), 266 - 800);
    EXPECT_EQ(view_->getInnerContainerSize(), Size(540, 800));
    auto* row = engine::Node::create();
    view_->addChild(row);
    EXPECT_EQ(row->getParent(), view_->getInnerContainer());
    EXPECT_EQ(row->getParent()->getParent(), view_);
    EXPECT_EQ(view_->getChildrenCount(), 1u);  // only the inner container
    view_->removeChild(row);
    EXPECT_EQ(view_->getInnerContainer()->getChildrenCount(), 0u);

    // A container smaller than the view is as large as the view.
    view_->setInnerContainerSize(Size(540, 100));
    EXPECT_EQ(view_->getInnerContainerSize(), Size(540, 266));
    EXPECT_FLOAT_EQ(innerY(), 0);
}

TEST_F(ScrollViewTest, DraggingByTouchesMovesTheInnerContainerAndReportsEachKindOfEvent) {
    view_->setInertiaScrollEnabled(false);
    drag(1, 20, 5);  // 100 px up: the content moves up by 100
    EXPECT_FLOAT_EQ(innerY(), -434);
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.front(), E::SCROLLING_BEGAN);
    EXPECT_EQ(events_.back(), E::SCROLLING_ENDED);
    EXPECT_EQ(count(E::CONTAINER_MOVED), 5u);
    EXPECT_EQ(count(E::SCROLLING), 5u);
    EXPECT_EQ(count(E::SCROLL_TO_BOTTOM), 0u);

    // Without bounce a drag stops at the end of the range and says so.
    events_.clear();
    drag(2, 500, 3);
    EXPECT_FLOAT_EQ(innerY(), 0);
    EXPECT_GE(count(E::SCROLL_TO_BOTTOM), 1u);
    EXPECT_EQ(count(E::CONTAINER_MOVED), 1u);  // the later moves found nothing to move

    // Jumps.
    view_->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(), -534);
    view_->jumpToBottom();
    EXPECT_FLOAT_EQ(innerY(), 0);
}

TEST_F(ScrollViewTest, WithBounceADragPastTheTopSpringsBackAfterTheRelease) {
    view_->setBounceEnabled(true);
    view_->setInertiaScrollEnabled(false);
    drag(1, -30, 2);  // pulled down 60 px past the top
    EXPECT_FLOAT_EQ(innerY(), -594);
    EXPECT_EQ(count(E::BOUNCE_TOP), 1u);
    EXPECT_TRUE(view_->isAutoScrolling());
    events_.clear();
    stepFrames(9);  // 0.3 s at 1/30
    EXPECT_FLOAT_EQ(innerY(), -534);
    EXPECT_FALSE(view_->isAutoScrolling());
    EXPECT_EQ(events_.back(), E::AUTOSCROLL_ENDED);
    EXPECT_EQ(count(E::SCROLL_TO_TOP), 1u);
}

TEST_F(ScrollViewTest, InertiaCarriesAThrownListOnUntilItStops) {
    view_->setInertiaScrollEnabled(true);
    drag(1, 10, 3);  // 30 px within one frame
    const float released = innerY();
    EXPECT_FLOAT_EQ(released, -504);
    stepFrames(3);
    EXPECT_GT(innerY(), released);
    stepFrames(120);
    EXPECT_FALSE(view_->isAutoScrolling());
    EXPECT_EQ(events_.back(), E::AUTOSCROLL_ENDED);
    const float rest = innerY();
    EXPECT_LE(rest, 0);
    stepFrames(5);
    EXPECT_FLOAT_EQ(innerY(), rest);

    // Switched off, the list stops where the finger left it.
    view_->jumpToTop();
    view_->setInertiaScrollEnabled(false);
    drag(2, 10, 3);
    stepFrames(10);
    EXPECT_FLOAT_EQ(innerY(), -504);
}

TEST_F(ScrollViewTest, ScrollToBottomMovesOverTheGivenTime) {
    view_->scrollToBottom(0.5f, true);
    stepFrames(7);
    EXPECT_GT(innerY(), -534);
    EXPECT_LT(innerY(), 0);
    stepFrames(8);
    EXPECT_FLOAT_EQ(innerY(), 0);
    EXPECT_EQ(count(E::SCROLL_TO_BOTTOM), 1u);
    EXPECT_EQ(count(E::AUTOSCROLL_ENDED), 1u);
}

// A list with a tap threshold, as the game's lists have: moves within 20 px of the start do not
// scroll; the base handling does the rest.
class ThresholdScrollView : public ScrollView {
public:
    static ThresholdScrollView* create() { return engine::createAndInit<ThresholdScrollView>(); }
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override {
        const Vec2 d = touch->getLocation() - touch->getStartLocation();
        if (std::abs(d.x) < 20 && std::abs(d.y) < 20) return;
        ScrollView::onTouchMoved(touch, event);
    }
};

TEST_F(ScrollViewTest, ListButtonsAndAnOverriddenViewShareATouchAndRowsOutsideTheViewTakeNone) {
    auto* list = ThresholdScrollView::create();
    list->setInertiaScrollEnabled(false);
    list->setInnerContainerSize(Size(540, 800));
    list->setContentSize(Size(540, 266));
    list->setPosition(Vec2(0, 600));
    layer_->addChild(list);
    std::vector<std::string> log;
    auto addRow = [&](const std::string& name, float y) {
        auto* b = engine::ui::Button::create();
        b->ignoreContentAdaptWithSize(false);
        b->setContentSize(Size(540, 60));
        b->setPosition(Vec2(270, y));  // in the inner container
        b->setSwallowTouches(false);
        b->addTouchEventListener([&log, name](engine::Ref*, engine::ui::Widget::TouchEventType t) {
            if (t == engine::ui::Widget::TouchEventType::ENDED) log.push_back(name + ".ended");
        });
        list->addChild(b);
    };
    addRow("top", 770);    // shows at 600 + (266 - 800) + 770 = 836
    addRow("hidden", 30);  // at 600 - 534 + 30 = 96: below the view, clipped
    Input::tap(1, Vec2(270, 836));
    Input::tap(2, Vec2(270, 96));
    EXPECT_EQ(log, (std::vector<std::string>{"top.ended"}));

    // 19 px: swallowed by the override; then 40 px: scrolled by the base by the last step.
    Input::touchBegan(3, Vec2(270, 836));
    Input::touchMoved(3, Vec2(270, 855));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -534);
    Input::touchMoved(3, Vec2(270, 876));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -534 + 21);
    Input::touchEnded(3, Vec2(270, 876));
}

}  // namespace
