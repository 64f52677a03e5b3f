// The list container's stacking, the tap-or-scroll rule for buttons in a list, and the scroll bar.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Button.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/ScrollViewInner.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using engine::ui::Widget;
using marlotte::ScrollViewInner;
using widgettest::stepFrames;

// A list row anchored at its top centre, as every list makes them.
engine::Node* row(float height) {
    // With this anchor a row's position is the middle of its upper edge, so rows can be stacked by
    // taking each height off the last top.
    auto* node = engine::Node::create();
    node->setContentSize(engine::Size(540, height));
    node->setAnchorPoint(engine::Vec2(0.5f, 1));
    return node;
}

class ScrollViewTest : public widgettest::WidgetTest {
protected:
    // Four rows of 250 in a 266 high view at (0, 11) with the built-in bar; the top row holds a
    // button that follows the list-button pattern.
    MyScrollView* buildList() {
        inner = ScrollViewInner::create();
        for (int i = 0; i < 4; ++i) rows.push_back(row(250));
        button = engine::ui::Button::create();
        button->setScale9Enabled(true);
        button->setContentSize(engine::Size(200, 100));
        button->setPosition(270, 125);
        rows[0]->addChild(button);
        // The rows go in before the view is made. Nothing here calls adjustLayerToChildren, so
        // MyScrollView::create has to see to the stacking, and the rows must be there for it.
        for (engine::Node* r : rows) inner->addChild(r);
        view = MyScrollView::create(layer, inner, engine::Size(540, 266), engine::Vec2(0, 11));
        button->addTouchEventListener([this](engine::Ref*, Widget::TouchEventType type) {
            // Asked on each touch event, not only at the end, so the highlight goes as soon as the
            // touch counts as a scroll.
            const bool tap = view->isButtonAvailable();
            if (!tap) button->setHighlighted(false);
            if (type == Widget::TouchEventType::ENDED && tap) ++actions;
        });
        return view;
    }
    engine::Node* thumb() const { return frame()->getChildren().front(); }
    // Relies on create putting its bar into the layer last, with the thumb as the bar's first
    // child. A node added to the layer after buildList could be taken for the bar.
    engine::Node* frame() const { return layer->getChildren().back(); }

    ScrollViewInner* inner = nullptr;
    MyScrollView* view = nullptr;
    std::vector<engine::Node*> rows;
    engine::ui::Button* button = nullptr;
    int actions = 0;
};

TEST_F(ScrollViewTest, RowsStackTopDownWithFivePixelsBelowTheBottom) {
    auto* empty = ScrollViewInner::create();
    empty->adjustLayerToChildren(engine::ui::ScrollView::Direction::VERTICAL, empty->getMinimumExtent());
    EXPECT_EQ(empty->getContentSize(), engine::Size(540, 266));

    auto* list = ScrollViewInner::create();
    const std::vector<float> heights = {100, 400, 250, 250};
    for (float h : heights) list->addChild(row(h));
    list->adjustLayerToChildren(engine::ui::ScrollView::Direction::NONE, list->getMinimumExtent());
    // The rows add up to 1000, less 5. Their tops lie at 995, 895, 495 and 245, and the last one
    // ends at 245 - 250 = -5.
    EXPECT_EQ(list->getContentSize(), engine::Size(540, 995));
    float top = 995;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const engine::Rect box = list->getChildren()[i]->getBoundingBox();
        EXPECT_FLOAT_EQ(box.getMaxY(), top) << i;
        EXPECT_FLOAT_EQ(box.getMidX(), 270) << i;
        top -= heights[i];
    }
    EXPECT_FLOAT_EQ(list->getChildren().back()->getBoundingBox().getMinY(), -5);
    EXPECT_EQ(list->getLastItemSize(), engine::Size(540, 250));

    // One row of 50 is far below the minimum of 424, so the minimum decides the height: 424 - 5 =
    // 419.
    auto* ranking = ScrollViewInner::create(424);
    ranking->addChild(row(50));
    ranking->adjustLayerToChildren(engine::ui::ScrollView::Direction::VERTICAL, ranking->getMinimumExtent());
    EXPECT_FLOAT_EQ(ranking->getContentSize().height, 419);
}

TEST_F(ScrollViewTest, ViewTakesTheStackedListAndStartsAtItsTop) {
    buildList();
    EXPECT_EQ(view->getParent(), layer);
    EXPECT_EQ(view->getInnerContainerSize(), engine::Size(540, 995));
    EXPECT_EQ(view->getContentSize(), engine::Size(540, 266));
    // The container's y is 0 when the bottom of the list shows and 266 - 995 = -729 when its top
    // does.
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 266 - 995);
    EXPECT_FALSE(view->isScrollBarEnabled());
    // Nothing touched: a button asking gets a yes.
    EXPECT_TRUE(view->isButtonAvailable());
}

TEST_F(ScrollViewTest, ButtonActsOnATapButNotAfterATwentyPointDrag) {
    struct Case {
        const char* name;
        engine::Vec2 move;
        bool scrolls;
        bool acts;
    };
    const std::vector<Case> cases = {
        {"tap", {0, 0}, false, true},
        {"19 up and back", {0, 19}, false, true},
        {"20 up and back", {0, 20}, true, false},
        {"30 sideways", {30, 0}, false, true},  // handed on, but the vertical list cannot move sideways
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->removeAllChildren();
        // buildList appends to rows and puts the button on rows[0]. The old rows went with the
        // layer's children, so pointers left here would attach it to a dead node.
        rows.clear();
        actions = 0;
        buildList();
        stepFrames(1);
        // The view's top is 11 + 266 = 277, the first row's bottom 277 - 250 = 27, and the
        // button's centre 125 above that, at 152.
        const engine::Vec2 start(270, 152);  // the button's centre on screen
        const float before = view->getInnerContainerPosition().y;
        engine::Input::touchBegan(1, start);
        engine::Input::touchMoved(1, start + c.move);
        // Read at the farthest point, because the next moves bring the finger back and may bring
        // the list with it.
        const float moved = view->getInnerContainerPosition().y;
        engine::Input::touchMoved(1, start + c.move * 0.5f);
        engine::Input::touchMoved(1, start + engine::Vec2(0, c.scrolls ? 20 : 0));  // end on the button
        engine::Input::touchEnded(1, start + engine::Vec2(0, c.scrolls ? 20 : 0));
        EXPECT_EQ(moved != before, c.scrolls);
        EXPECT_EQ(actions, c.acts ? 1 : 0);
        EXPECT_TRUE(view->isButtonAvailable());  // reset at the touch's end
        stepFrames(30);
    }
}

TEST_F(ScrollViewTest, BarFollowsTheScroll) {
    buildList();
    ASSERT_EQ(frame()->getContentSize(), engine::Size(16, 266));
    EXPECT_EQ(frame()->getPosition(), engine::Vec2(507, 11));
    EXPECT_EQ(frame()->getColor(), engine::Color3B(78, 241, 48));
    // a is the view's height, b the list's, and h the thumb's full length, 266 less 4 at each end.
    // visible is about 0.267, which makes a thumb of about 69.
    const float a = 266, b = 995, h = 258, visible = a / b;

    struct Case {
        const char* name;
        float y;
        float top;
        float scale;
    };
    // The thumb's top travels 266 - 8 - 69 = 189, from 262 down to 73, with 167.5 in the middle.
    // Past either end it stays put and the thumb shrinks by the overshoot over 729: 100 gives
    // 0.267 - 0.137 = 0.130.
    const float range = b - a;
    const std::vector<Case> cases = {
        {"top", -range, a - 4, visible},
        {"middle", -range / 2, a - 0.5f * (a - 8 - visible * h) - 4, visible},
        {"bottom", 0, a - (a - 8 - visible * h) - 4, visible},
        {"pulled past the top", -range - 100, a - 4, visible - 100 / range},
        {"pushed past the bottom", 50, 4 + h * visible, visible - 50 / range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setInnerContainerPosition(engine::Vec2(0, 0));  // from the bottom: previous scale = visible
        view->setInnerContainerPosition(engine::Vec2(0, c.y));
        EXPECT_NEAR(thumb()->getPositionY(), c.top, 1e-3);
        EXPECT_NEAR(thumb()->getScaleY(), c.scale, 1e-4);
        EXPECT_TRUE(view->isBounceEnabled());
    }
    // 1000 / 729 is 1.37, more than the 0.267 there is to take away. Without a limit the scale
    // would turn negative and flip the thumb.
    view->setInnerContainerPosition(engine::Vec2(0, -range - 1000));
    EXPECT_EQ(thumb()->getScaleY(), 0);  // never below 0
}

TEST_F(ScrollViewTest, ShortListShowsAFullBarWithoutBouncing) {
    auto* list = ScrollViewInner::create();
    list->addChild(row(100));
    auto* bar = engine::Node::create();
    bar->setContentSize(engine::Size(16, 266));
    auto* ownThumb = engine::Node::create();
    ownThumb->setContentSize(engine::Size(8, 258));
    bar->addChild(ownThumb, 0, "scrollbar");
    layer->addChild(bar, 0, "scrollbar_bg");
    // This overload takes a thumb that already sits in the caller's own bar.
    auto* shortView = MyScrollView::create(layer, list, engine::Size(540, 266), ownThumb, engine::Vec2(0, 11));
    ASSERT_NE(shortView, nullptr);
    // The container is as high as the view, so the scroll range is 0 and the overshoot share used
    // for long lists could not be worked out.
    EXPECT_EQ(shortView->getInnerContainerSize().height, 266);
    EXPECT_EQ(ownThumb->getAnchorPoint(), engine::Vec2(0.5f, 1));
    EXPECT_EQ(ownThumb->getScaleY(), 1);
    // The full thumb of 258 hangs from 262 and ends at 4, leaving the same gap at both ends.
    EXPECT_EQ(ownThumb->getPositionY(), 262);
    EXPECT_FALSE(shortView->isBounceEnabled());
}

}  // namespace
