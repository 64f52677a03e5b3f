#pragma once

#include <functional>
#include <string>

#include "engine/base/Types.h"
#include "engine/ui/Widget.h"
#include "game/screens/RankingAnswer.h"

namespace engine {
class Label;
class Node;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine
namespace marlotte {
class ScrollViewInner;
}
class MyScrollView;
class NumberingUI;

// The pieces the ranking screen and the ranking-result screen share: their window layout, the
// player's own row, the list of leading entries and the labels they create.
namespace RankingRows {

// The list area inside the window.
inline constexpr float kListWidth = 418.0f;
inline constexpr float kListHeight = 424.0f;
inline const engine::Vec2 kListPosition(16.0f, 78.0f);
inline constexpr int kDepth = 14000;  // Define::ZORDER_FULLSCREEN, where the detail popup goes

// A label in the interface font of the language with a black outline of 2.
engine::Label* label(const std::string& text, float fontSize);
// An empty block of the size, anchored at its top centre, for a list container.
engine::Node* block(float width, float height);

// "lumaform/ranking_layer.csb" (or the detail layout) and the nodes the screens fill.
struct Window {
    engine::Node* root = nullptr;
    engine::Node* background = nullptr;
    engine::ui::Text* title = nullptr;
    engine::ui::Text* description = nullptr;
    engine::ui::Text* date = nullptr;
    engine::ui::Button* closeButton = nullptr;
    engine::ui::Text* closeText = nullptr;
    engine::ui::Button* detailButton = nullptr;
    engine::ui::Text* detailText = nullptr;
    engine::Node* scrollbar = nullptr;
};
// Loads the layout at the centre of the visible area (anchor (0.5, 0.5)); root null when it cannot.
Window loadWindow(const std::string& file);
// The window's title and button texts; its close button removes the screen (with the "off" click),
// its details button opens the rules popup of the answer `detailAnswer` gives at the tap, over the
// screen (nothing when that answer holds no event).
void wireWindow(const Window& window, engine::Node* screen, std::function<std::string()> detailAnswer);
void setText(engine::ui::Text* text, const std::string& value);

// The list container of the window: 418 x 424.
marlotte::ScrollViewInner* listContainer();
// The scroll view over the container, in the window's background, with the window's thumb.
MyScrollView* scrollView(const Window& window, marlotte::ScrollViewInner* container);

// "lumaform/ranking_item_layer.csb": the player's name, counter and ranking headings, score and
// rank labels, and the button of the row with only "txt_join" showing.
struct PlayerRow {
    engine::Node* root = nullptr;
    engine::ui::Button* editButton = nullptr;
    engine::ui::Text* name = nullptr;
    engine::ui::Text* txtValue = nullptr;
    engine::ui::Text* txtRanking = nullptr;
    NumberingUI* score = nullptr;
    NumberingUI* rank = nullptr;
    engine::ui::Button* button = nullptr;
    engine::ui::Text* txtJoin = nullptr;
};
PlayerRow playerRow(const std::string& valueText, const std::string& rankingText, const std::string& scoreText,
                    const std::string& rankText);
// The player's saved name ("npc_name_0"), the default name of the language when none is saved.
std::string savedPlayerName();

// The heading "Ranking Top10", one row per leading entry (the player's own in orange) and the
// closing spacer, added to the container in that order.
void addTopList(marlotte::ScrollViewInner* container, const RankingAnswer& answer);
engine::Node* spacer();

// "edit_btn" of the player's row: a tap opens the rename form for the player over the battle
// (nothing without a battle world). `view` points at the screen's scroll view, made later.
void openRenameFormOnTap(engine::ui::Button* edit, MyScrollView* const* view);
// A button inside the list acts on a tap only: once the list scrolls it returns to its normal look
// and its touch's end does nothing. True when the phase is the end of a tap.
bool isTapEnd(MyScrollView* view, engine::ui::Button* button, engine::ui::Widget::TouchEventType type);

}  // namespace RankingRows
