#pragma once

#include "engine/ui/ScrollView.h"

namespace engine::ui {
class ImageView;
}

// The vertical scroll view of every list: a scroll bar of its own (a frame and a thumb beside the
// view, not scrolling with it) and a tap threshold. A touch that has moved 20 px or more from its
// start (either axis) scrolls the list; list buttons ask isButtonAvailable() and act on the touch's
// end only while it is still a tap (less than 20 px vertically, and never after having been told no).
class MyScrollView : public engine::ui::ScrollView {
public:
    static constexpr float TAP_THRESHOLD = 20.0f;

    // The bar is the caller's thumb; its parent is the bar frame.
    [[nodiscard]] static MyScrollView* create(engine::Node* background, engine::Node* inner,
                                              const engine::Size& viewSize, engine::Node* thumb,
                                              const engine::Vec2& position);
    // The built-in bar, drawn into the scroll view's parent.
    [[nodiscard]] static MyScrollView* create(engine::Node* background, engine::Node* inner,
                                              const engine::Size& viewSize, const engine::Vec2& position);

    ~MyScrollView() override;

    void setting(engine::Node* background, engine::Node* inner, const engine::Size& viewSize,
                 const engine::Vec2& position);
    // Builds the built-in frame (into the view's parent) and thumb (into the frame); returns the thumb.
    engine::Node* createScrollBar();
    // Keeps the thumb following the list on every scroll event, and places it once now.
    void setUpScrollBar(engine::Node* thumb);
    bool isButtonAvailable();

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    const engine::Vec2& getTouchStart() const { return touchStart; }
    const engine::Vec2& getTouchCurrent() const { return touchCurrent; }

private:
    static engine::Vec2 none();
    void resetTouch();
    void refreshScrollBar(engine::Node* thumb);

    engine::Vec2 touchStart = none();
    engine::Vec2 touchCurrent = none();
    bool touchMovedAway = false;
};
