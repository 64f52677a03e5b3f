/*
 * Turns a horizontal scroll view into pages, with current_ as the index of the page shown or being
 * slid to. Adding or removing a page, or resizing the view, goes through placePages, which lays
 * the pages out again and jumps to the current one. A released swipe picks its target in
 * handleRelease and slides there. At rest the scroll view calls onAutoScrollEnded, where turning_
 * marks a page turn to report.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"

namespace engine::ui {

bool PageView::init() {
    if (!ScrollView::init()) return false;
    // Called on the base by name, since this class's own setDirection does nothing.
    ScrollView::setDirection(Direction::HORIZONTAL);
    setInertiaScrollEnabled(false);
    setBounceEnabled(true);
    return true;
}

Layout* PageView::getPage(int index) const {
    return index >= 0 && index < getPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void PageView::addPage(Layout* page) { insertPage(page, getPageCount()); }

void PageView::insertPage(Layout* page, int index) {
    if (!page || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
    index = std::clamp(index, 0, getPageCount());
    pages_.insert(pages_.begin() + index, page);
    addChild(page);
    // The page on show stays the same: with current_ at 2, an insert at 1 or 2 moves it to 3, and
    // an insert at 3 leaves it.
    if (current_ < 0)
        current_ = 0;
    else if (index <= current_ && getPageCount() > 1)
        ++current_;
    placePages();
}

void PageView::removePage(Layout* page) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    const int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    removeChild(page, true);
    // Removing an earlier page shifts the index down; removing the current one shows the next
    // page, or the previous one if it was last.
    if (pages_.empty())
        current_ = -1;
    else if (index < current_ || current_ >= getPageCount())
        --current_;
    placePages();
}

void PageView::removePageAtIndex(int index) { removePage(getPage(index)); }

void PageView::removeAllPages() {
    while (!pages_.empty()) removePage(pages_.back());
}

Vec2 PageView::pagePosition(int index) const {
    return Vec2(-static_cast<float>(std::max(index, 0)) * getContentSize().width, 0);
}

void PageView::placePages() {
    const Size view = getContentSize();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setAnchorPoint(Vec2(0, 0));
        pages_[i]->setContentSize(view);
        pages_[i]->setPosition(Vec2(static_cast<float>(i) * view.width, 0));
    }
    setInnerContainerSize(Size(view.width * static_cast<float>(pages_.size()), view.height));
    // A running slide would otherwise carry on to a target worked out from the old layout.
    stopAutoScroll();
    setInnerContainerPosition(pagePosition(current_));
}

void PageView::onSizeChanged() {
    ScrollView::onSizeChanged();
    if (getInnerContainer()) placePages();
}

void PageView::setCurrentPageIndex(int index) {
    if (pages_.empty()) return;
    current_ = std::clamp(index, 0, getPageCount() - 1);
    stopAutoScroll();
    turning_ = false;
    setInnerContainerPosition(pagePosition(current_));
}

void PageView::scrollToPage(int index) { scrollToPage(index, kPageTurnTime); }

void PageView::scrollToPage(int index, float time) {
    if (pages_.empty()) return;
    current_ = std::clamp(index, 0, getPageCount() - 1);
    turning_ = true;
    startAutoScroll(pagePosition(current_), time, true);
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    if (!ScrollView::onTouchBegan(touch, event)) return false;
    // The touch has stopped any slide, so its page turn is not reported.
    turning_ = false;
    swipeStart_ = touch->getLocation();
    return true;
}

void PageView::handleRelease() {
    if (pages_.empty()) return;
    const float swipe = getTouchEndPosition().x - swipeStart_.x;
    // In a view 500 wide, a swipe of -120 passes the threshold of 100 and turns to the next page,
    // while -80 slides back. scrollToPage clamps the target at either end.
    const float threshold = getContentSize().width / 5;
    int target = current_;
    if (swipe < -threshold)
        target = current_ + 1;  // finger to the left: the next page
    else if (swipe > threshold)
        target = current_ - 1;
    scrollToPage(target);
}

void PageView::onAutoScrollEnded() {
    if (!turning_) return;
    // Cleared before the callback, so that a listener may start another page turn from it.
    turning_ = false;
    if (!pageCallback_) return;
    const ccPageViewCallback callback = pageCallback_;
    retain();
    callback(this, EventType::TURNING);
    release();
}

}  // namespace engine::ui
