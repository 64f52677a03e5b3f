// Touches that begin on a widget inside a scroll view: the widget hears them first, then the scroll
// view, which may scroll; the widget's swallowing still guards what lies below the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Input;
using engine::Size;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::ScrollView;
using engine::ui::Widget;
using Phase = Widget::TouchEventType;

const char* phaseName(Phase p) {
    switch (p) {
        case Phase::BEGAN:
            return "began";
        case Phase::MOVED:
            return "moved";
        case Phase::ENDED:
            return "ended";
        case Phase::CANCELED:
            return "cancelled";
    }
    return "?";
}

// A scroll view that writes each call of its touch handlers into a shared log.
class RecordingScrollView : public ScrollView {
public:
    static RecordingScrollView* create(std::vector<std::string>* log, std::string name) {
        auto* view = engine::createAndInit<RecordingScrollView>();
        view->log_ = log;
        view->label_ = std::move(name);
        return view;
    }
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override {
        const bool taken = ScrollView::onTouchBegan(touch, event);
        log_->push_back(label_ + (taken ? ".began" : ".refused"));
        return taken;
    }
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override {
        log_->push_back(label_ + ".moved");
        ScrollView::onTouchMoved(touch, event);
    }
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override {
        log_->push_back(label_ + ".ended");
        ScrollView::onTouchEnded(touch, event);
    }
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override {
        log_->push_back(label_ + ".cancelled");
        ScrollView::onTouchCancelled(touch, event);
    }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string label_;
};

// A vertical list of 540 x 266 at (0, 100) over 800 px of content, scrolled to its top (inner
// y = -534), with a 200 x 100 row button whose centre shows at (270, 266); below the list a
// listener that claims every touch.
class ScrollViewChildTouchTest : public testing::Test {
protected:
    void SetUp() override {
        layer_ = kvlma::test::runSceneWithLayer();
        auto* below = engine::EventListenerTouchOneByOne::create();
        below->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++belowBegan_;
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, layer_);

        view_ = RecordingScrollView::create(&log_, "view");
        view_->setInertiaScrollEnabled(false);
        view_->setPosition(Vec2(0, 100));
        view_->setInnerContainerSize(Size(540, 800));
        view_->setContentSize(Size(540, 266));
        layer_->addChild(view_);
        button_ = addButton(view_, Vec2(270, 700));
    }
    Button* addButton(ScrollView* view, const Vec2& position) {
        auto* button = Button::create();
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(200, 100));
        button->setPosition(position);
        button->addTouchEventListener(
            [this](engine::Ref*, Phase p) { log_.push_back(std::string("button.") + phaseName(p)); });
        view->addChild(button);
        return button;
    }
    float innerY() const { return view_->getInnerContainerPosition().y; }
    // Five moves of 10 px up from the button's centre, then the release.
    void dragUp(int id) {
        Vec2 p = kOnButton;
        Input::touchBegan(id, p);
        for (int i = 0; i < 5; ++i) {
            p.y += 10;
            Input::touchMoved(id, p);
        }
        Input::touchEnded(id, p);
    }
    std::size_t count(const std::string& entry) const {
        return static_cast<std::size_t>(std::count(log_.begin(), log_.end(), entry));
    }

    static constexpr Vec2 kOnButton{270, 266};
    engine::Layer* layer_ = nullptr;
    RecordingScrollView* view_ = nullptr;
    Button* button_ = nullptr;
    std::vector<std::string> log_;
    int belowBegan_ = 0;
};

TEST_F(ScrollViewChildTouchTest, ADragFromARowButtonScrollsTheListAndATapRunsTheButton) {
    // The button's swallowing on (the default) or off: the list behaves the same, hears every phase
    // once, after the button, and nothing below the list gets the touch.
    for (const bool swallow : {true, false}) {
        SCOPED_TRACE(swallow ? "swallowing" : "not swallowing");
        button_->setSwallowTouches(swallow);
        view_->jumpToTop();
        log_.clear();

        dragUp(1);
        EXPECT_FLOAT_EQ(innerY(), -534 + 50);
        EXPECT_EQ(log_.front(), "button.began");
        EXPECT_EQ(log_[1], "view.began");
        EXPECT_EQ(count("view.began"), 1u);
        EXPECT_EQ(count("button.moved"), 5u);
        EXPECT_EQ(count("view.moved"), 5u);
        // The button moved up with the list: the finger is still on it at the release.
        EXPECT_EQ(log_[log_.size() - 2], "button.ended");
        EXPECT_EQ(log_.back(), "view.ended");
        for (std::size_t i = 2; i + 2 < log_.size(); i += 2) {
            EXPECT_EQ(log_[i], "button.moved") << i;
            EXPECT_EQ(log_[i + 1], "view.moved") << i;
        }

        log_.clear();
        const float before = innerY();
        Input::tap(2, button_->convertToWorldSpace(Vec2(100, 50)));
        EXPECT_EQ(log_, (std::vector<std::string>{"button.began", "view.began", "button.ended", "view.ended"}));
        EXPECT_FLOAT_EQ(innerY(), before);
        EXPECT_EQ(belowBegan_, 0);
        EXPECT_FALSE(view_->isDragging());
    }

    // A touch on the list beside the button is the list's own, as before.
    log_.clear();
    Input::tap(3, Vec2(30, 200));
    EXPECT_EQ(log_, (std::vector<std::string>{"view.began", "view.ended"}));
    EXPECT_EQ(belowBegan_, 0);
}

TEST_F(ScrollViewChildTouchTest, AListThatCannotTakeTheTouchLeavesItToTheButton) {
    view_->setTouchEnabled(false);
    dragUp(1);
    EXPECT_FLOAT_EQ(innerY(), -534);
    EXPECT_EQ(count("view.began"), 0u);
    EXPECT_EQ(count("button.began"), 1u);
    EXPECT_EQ(count("view.moved"), 0u);
    EXPECT_EQ(belowBegan_, 0);  // the button still swallows

    view_->setTouchEnabled(true);
    button_->setSwallowTouches(false);
    view_->setVisible(false);  // nothing in a hidden list takes touches
    log_.clear();
    Input::tap(2, kOnButton);
    EXPECT_EQ(count("button.began"), 0u);
    EXPECT_EQ(count("view.began"), 0u);
    EXPECT_EQ(belowBegan_, 1);
}

TEST_F(ScrollViewChildTouchTest, AButtonThatRebuildsTheListOnItsEndStillEndsTheListsTouch) {
    button_->addTouchEventListener([this](engine::Ref*, Phase p) {
        log_.push_back(std::string("button.") + phaseName(p));
        if (p == Phase::ENDED) {
            view_->removeAllChildren();
            addButton(view_, Vec2(270, 700));
        }
    });
    Input::tap(1, kOnButton);
    EXPECT_EQ(log_, (std::vector<std::string>{"button.began", "view.began", "button.ended", "view.ended"}));
    EXPECT_FALSE(view_->isDragging());

    // The list is not left waiting for that touch: the new row's drag scrolls it.
    log_.clear();
    dragUp(2);
    EXPECT_FLOAT_EQ(innerY(), -534 + 50);
    EXPECT_EQ(log_.back(), "view.ended");
}

TEST_F(ScrollViewChildTouchTest, AButtonThatDropsTheTouchCancelsItForTheListUnlessTheListHoldsItToo) {
    struct Case {
        const char* name;
        bool swallow;
        float finalY;  // after two more moves of 10 px
        const char* viewEnd;
    };
    const std::vector<Case> cases = {
        {"swallowing: the list hears no more of it", true, -534 + 10, "view.cancelled"},
        {"not swallowing: the list keeps it", false, -534 + 30, "view.ended"},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button_->setSwallowTouches(c.swallow);
        view_->jumpToTop();
        log_.clear();
        Input::touchBegan(id, kOnButton);
        Input::touchMoved(id, kOnButton + Vec2(0, 10));
        button_->setTouchEnabled(false);  // drops the touch in progress
        button_->setTouchEnabled(true);
        Input::touchMoved(id, kOnButton + Vec2(0, 20));
        Input::touchMoved(id, kOnButton + Vec2(0, 30));
        Input::touchEnded(id, kOnButton + Vec2(0, 30));
        EXPECT_FLOAT_EQ(innerY(), c.finalY);
        EXPECT_EQ(count(c.viewEnd), 1u);
        EXPECT_EQ(count("view.ended") + count("view.cancelled"), 1u);
        EXPECT_EQ(count("button.moved"), 1u);
        EXPECT_FALSE(view_->isDragging());
        EXPECT_EQ(belowBegan_, 0);
        ++id;
    }
}

TEST_F(ScrollViewChildTouchTest, ATouchPassesThroughANestedViewToTheListAroundIt) {
    // A horizontal strip inside the list, holding a button of its own.
    auto* strip = RecordingScrollView::create(&log_, "strip");
    strip->setDirection(ScrollView::Direction::HORIZONTAL);
    strip->setInertiaScrollEnabled(false);
    strip->setAnchorPoint(Vec2(0, 0));
    strip->setPosition(Vec2(0, 0));  // the bottom of the list's content
    strip->setInnerContainerSize(Size(1080, 200));
    strip->setContentSize(Size(540, 200));
    view_->addChild(strip);
    view_->jumpToBottom();             // the strip shows at 100..300
    addButton(strip, Vec2(270, 100));  // shows at (270, 200)
    log_.clear();

    Input::touchBegan(1, Vec2(270, 200));
    Input::touchMoved(1, Vec2(250, 190));  // 20 left, 10 down
    Input::touchEnded(1, Vec2(250, 190));
    EXPECT_FLOAT_EQ(strip->getInnerContainerPosition().x, -20);
    EXPECT_FLOAT_EQ(innerY(), -10);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"button.began", "strip.began", "view.began", "button.moved", "strip.moved",
                                        "view.moved", "button.ended", "strip.ended", "view.ended"}));
}

}  // namespace
