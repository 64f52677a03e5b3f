/*
 * Checks how a list view stacks items of different sizes from the top down, sizes its inner
 * container to them and lays them out again after an insertion or a removal.
 */
#include <gtest/gtest.h>

#include "engine/ui/ListView.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Size;
using engine::Vec2;
using engine::ui::ListView;
using engine::ui::Widget;

Widget* item(float w, float h) {
    auto* widget = Widget::create();
    widget->setContentSize(Size(w, h));
    return widget;
}

TEST(ListViewTest, StacksItemsFromTheTopWithTheMarginAndSizesTheContainerToThem) {
    auto* list = ListView::create();
    list->setContentSize(Size(200, 100));
    list->setItemsMargin(4);
    Widget* a = item(200, 40);
    Widget* b = item(100, 60);
    Widget* c = item(200, 30);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(c);
    // Inserting between the two existing items must shift c down by b's height and one margin, 60
    // + 4.
    list->insertCustomItem(b, 1);
    ASSERT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getIndex(b), 1);
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 40 + 4 + 60 + 4 + 30));
    // Anchors at the centre: each item's box starts where the previous one ended, less the margin.
    EXPECT_EQ(a->getPosition(), Vec2(100, 138 - 20));
    // With b's top at 138 - 44 = 94 and half its height 30, its centre is at y = 64. Its x is 50,
    // half its own width, so narrower items sit at the left edge.
    EXPECT_EQ(b->getPosition(), Vec2(50, 138 - 44 - 30));
    EXPECT_EQ(c->getPosition(), Vec2(100, 15));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 100 - 138);  // showing the first item

    list->removeItem(0);
    EXPECT_EQ(list->getItem(0), b);
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 100));  // 94 of items: the view's height
    EXPECT_EQ(b->getPosition(), Vec2(50, 100 - 30));
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getInnerContainer()->getChildrenCount(), 0u);
}

}  // namespace
