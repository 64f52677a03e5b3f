/*
 * Checks a view of four 540-wide pages turned by code or by simulated touches. The fixture puts
 * the view into a running scene and records the current index whenever the view sends an event.
 * Tests start a turn, step frames to let the movement finish, then compare the index, the
 * container's x and the recorded events. Page n is in view when the container's x is -540 * n.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/PageView.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Input;
using engine::Size;
using engine::Vec2;
using engine::ui::PageView;
using kvlma::test::stepFrames;

class PageViewTest : public testing::Test {
protected:
    void SetUp() override {
        auto* layer = kvlma::test::runSceneWithLayer();
        pages_ = PageView::create();
        pages_->setContentSize(Size(540, 960));
        for (int i = 0; i < 4; ++i) pages_->addPage(engine::ui::Layout::create());
        // Stores the index as it is when the event arrives, so turned_ shows both how often and
        // where turns were reported.
        pages_->addEventListener(
            [this](engine::Ref*, PageView::EventType) { turned_.push_back(pages_->getCurrentPageIndex()); });
        layer->addChild(pages_);
    }
    float innerX() const { return pages_->getInnerContainerPosition().x; }

    // A plain pointer without its own reference; the layer owns the view once it is added.
    PageView* pages_ = nullptr;
    std::vector<int> turned_;
};

TEST_F(PageViewTest, PagesSitSideBySideAndTurningChangesTheIndexAtOnceAndReportsOnArrival) {
    ASSERT_EQ(pages_->getPageCount(), 4);
    EXPECT_EQ(pages_->getCurrentPageIndex(), 0);
    EXPECT_EQ(pages_->getPage(2)->getPosition(), Vec2(1080, 0));
    EXPECT_EQ(pages_->getPage(2)->getContentSize(), Size(540, 960));
    EXPECT_EQ(pages_->getInnerContainerSize(), Size(2160, 960));
    // Valid indices are 0 to 3; one past the end gives null.
    EXPECT_EQ(pages_->getPage(4), nullptr);

    pages_->scrollToPage(1);
    EXPECT_EQ(pages_->getCurrentPageIndex(), 1);
    EXPECT_TRUE(turned_.empty());
    // Stops partway, to show that the container slides to the page and does not jump.
    stepFrames(4);
    EXPECT_LT(innerX(), 0);
    EXPECT_GT(innerX(), -540);
    stepFrames(5);  // 0.3 s in all
    EXPECT_FLOAT_EQ(innerX(), -540);
    EXPECT_EQ(turned_, std::vector<int>{1});

    // Jumping moves at once and reports nothing; indices out of range are clamped.
    pages_->setCurrentPageIndex(9);
    EXPECT_EQ(pages_->getCurrentPageIndex(), 3);
    // 9 is clamped to 3, and 3 * 540 = 1620.
    EXPECT_FLOAT_EQ(innerX(), -1620);
    stepFrames(10);
    EXPECT_EQ(turned_, std::vector<int>{1});
}

TEST_F(PageViewTest, ASwipeOfMoreThanAFifthTurnsOnePageAndAShorterOneStays) {
    Input::touchBegan(1, Vec2(400, 480));
    Input::touchMoved(1, Vec2(300, 480));
    EXPECT_FLOAT_EQ(innerX(), -100);  // the page follows the finger
    Input::touchMoved(1, Vec2(250, 480));
    Input::touchEnded(1, Vec2(250, 480));  // 150 px: more than 108
    EXPECT_EQ(pages_->getCurrentPageIndex(), 1);
    // Lets the turn settle before the next touch, so the second swipe starts from a resting page.
    stepFrames(9);
    EXPECT_FLOAT_EQ(innerX(), -540);
    EXPECT_EQ(turned_, std::vector<int>{1});

    Input::touchBegan(2, Vec2(300, 480));
    Input::touchMoved(2, Vec2(380, 480));
    Input::touchEnded(2, Vec2(380, 480));  // 80 px back: stays on page 1
    EXPECT_EQ(pages_->getCurrentPageIndex(), 1);
    stepFrames(9);
    EXPECT_FLOAT_EQ(innerX(), -540);

    // A swipe to the right on the first page stays on it.
    pages_->setCurrentPageIndex(0);
    // The 300 px drag is well over the threshold of 108, but there is no page before 0 to turn to.
    Input::touchBegan(3, Vec2(100, 480));
    Input::touchMoved(3, Vec2(400, 480));
    Input::touchEnded(3, Vec2(400, 480));
    EXPECT_EQ(pages_->getCurrentPageIndex(), 0);
    stepFrames(9);
    EXPECT_FLOAT_EQ(innerX(), 0);
}

}  // namespace
