#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

// Pages side by side, one showing at a time; horizontal. Every page is a panel the size of the view,
// placed at (index × view width, 0) in the inner container.
//
// The current page index changes at once: when setCurrentPageIndex or scrollToPage is called, or
// when a swipe is released (a swipe of more than a fifth of the view's width turns one page that
// way; a shorter one stays). setCurrentPageIndex jumps there; scrollToPage and a released swipe
// slide there in 0.3 s and report TURNING when the view has come to rest on the page.
namespace engine::ui {

class PageView : public ScrollView {
public:
    enum class EventType { TURNING };
    using ccPageViewCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kPageTurnTime = 0.3f;

    [[nodiscard]] static PageView* create() { return createAndInit<PageView>(); }
    [[nodiscard]] bool init() override;

    void addPage(Layout* page);
    void insertPage(Layout* page, int index);
    void removePage(Layout* page);
    void removePageAtIndex(int index);
    void removeAllPages();
    const std::vector<Layout*>& getPages() const { return pages_; }
    // nullptr outside 0..count-1.
    Layout* getPage(int index) const;
    int getPageCount() const { return static_cast<int>(pages_.size()); }

    // -1 while there are no pages.
    int getCurrentPageIndex() const { return current_; }
    void setCurrentPageIndex(int index);
    void scrollToPage(int index);
    void scrollToPage(int index, float time);

    // Replaces the previous listener.
    void addEventListener(ccPageViewCallback callback) { pageCallback_ = std::move(callback); }
    using ScrollView::addEventListener;

    // Pages are horizontal.
    void setDirection(Direction) override {}

protected:
    void onSizeChanged() override;
    void handleRelease() override;
    void onAutoScrollEnded() override;

private:
    void placePages();
    Vec2 pagePosition(int index) const;

    std::vector<Layout*> pages_;
    int current_ = -1;
    bool turning_ = false;
    Vec2 swipeStart_;
    ccPageViewCallback pageCallback_;

public:
    bool onTouchBegan(Touch* touch, Event* event) override;
};

}  // namespace engine::ui
