#pragma once

#include <vector>

#include "engine/ui/ScrollView.h"

// A scroll view whose items are stacked along its direction with a margin between them: vertically
// from the top down (each item's left edge at 0), horizontally from the left (each item's bottom
// edge at 0). The inner container takes the items' extent.
namespace engine::ui {

class ListView : public ScrollView {
public:
    [[nodiscard]] static ListView* create() { return createAndInit<ListView>(); }

    void pushBackCustomItem(Widget* item) { insertCustomItem(item, static_cast<int>(items_.size())); }
    void insertCustomItem(Widget* item, int index);
    void removeItem(int index);
    void removeLastItem() { removeItem(static_cast<int>(items_.size()) - 1); }
    void removeAllItems();
    const std::vector<Widget*>& getItems() const { return items_; }
    Widget* getItem(int index) const;
    // -1 when the widget is not an item.
    int getIndex(const Widget* item) const;

    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }

    // Stacks the items again (after an item changed size).
    void refreshView();

private:
    std::vector<Widget*> items_;
    float margin_ = 0;
};

}  // namespace engine::ui
