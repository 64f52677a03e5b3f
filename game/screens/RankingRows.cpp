/*
 * Builds the parts of a ranking window. loadWindow centres a layout and collects its nodes by
 * name, wireWindow sets the fixed texts and the close and details taps, playerRow and addTopList
 * make the rows, and scrollView wraps the container they were added to. A node the layout lacks
 * comes back as null, and the code that fills or wires a part tests for that, so one missing text
 * does not stop the rest. No state is kept here: what a listener needs is captured when it is
 * attached.
 */
#include "game/screens/RankingRows.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/screens/RankingDetailLayer.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

namespace RankingRows {

namespace {

constexpr float kRowHeight = 32.0f;
constexpr float kHeadingHeight = 56.0f;
constexpr float kScoreSpacing = 12.0f;
constexpr float kTopSpacing = 14.0f;

template <typename T>
T* child(engine::Node* parent, const char* name) {
    // Null for a null parent, a missing name or a node of another type, so lookups can be nested,
    // as loadWindow does for the thumb inside "scrollbar_bg".
    return parent != nullptr ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
}

NumberingUI* numberInto(engine::Node* place, const std::string& text) {
    NumberingUI* number = NumberingUI::create(text, NUMBER_IMG_UI_LIST_TEXT, kScoreSpacing);
    if (number == nullptr) return nullptr;
    // Anchored at its right edge: "7" and "1234" end at the same point, and longer numbers grow to
    // the left.
    number->setAnchorPoint(engine::Vec2(1, 0));
    if (place != nullptr) place->addChild(number);
    return number;
}

// One row of 418 x 32. The rank ends at x = 76, the name's box runs from 92 to 386 (92 + 294) and
// the score ends at 402 (418 - 16). Both numbers are right-aligned, so their last digits line up
// from row to row.
engine::Node* topRow(const RankingAnswer::Standing& standing, bool own, int index) {
    engine::Node* row = block(kListWidth, kRowHeight);
    if (NumberingUI* rank = NumberingUI::create(standing.rank, NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, kTopSpacing)) {
        rank->setAnchorPoint(engine::Vec2(1, 0.5f));
        rank->setPosition(76, 14);
        rank->setName("rank");
        row->addChild(rank);
    }
    if (engine::Label* name = label(standing.name, 20)) {
        name->setDimensions(294, kRowHeight);
        name->setAnchorPoint(engine::Vec2(0, 0));
        name->setPosition(92, 0);
        name->setName("name");
        row->addChild(name);
    }
    if (NumberingUI* score = NumberingUI::create(standing.score, NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, kTopSpacing)) {
        score->setAnchorPoint(engine::Vec2(1, 0.5f));
        score->setPosition(kListWidth - 16, 14);
        score->setName("score");
        row->addChild(score);
    }
    // The player's own row is orange whatever its position. The others alternate by index, counted
    // from 0: rows 0 and 2 take the lighter grey, rows 1 and 3 the darker.
    const engine::Color4B colour = own              ? engine::Color4B(239, 160, 2, 255)
                                   : index % 2 == 0 ? engine::Color4B(132, 132, 132, 127)
                                                    : engine::Color4B(96, 96, 96, 127);
    engine::LayerColor* background = engine::LayerColor::create(colour, kListWidth, kRowHeight);
    background->setName("background");
    // The order -1 draws it behind the numbers and the name although it is added last.
    row->addChild(background, -1);
    return row;
}

}  // namespace

engine::Label* label(const std::string& text, float fontSize) {
    engine::Label* made =
        engine::Label::createWithTTF(text, Define::ui_font.at(static_cast<std::size_t>(Util::getLang())), fontSize);
    // The label can be null, so callers test it before placing it.
    if (made != nullptr) made->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    return made;
}

engine::Node* block(float width, float height) {
    engine::Node* node = engine::Node::create();
    node->setContentSize(engine::Size(width, height));
    node->setAnchorPoint(engine::Vec2(0.5f, 1));
    return node;
}

Window loadWindow(const std::string& file) {
    Window window;
    window.root = engine::LayoutLoader::createNode(file);
    if (window.root == nullptr) {
        engine::log("Ranking: cannot load %s", file.c_str());
        return window;
    }
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    window.root->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // The visible area need not begin at (0, 0), so its origin is added: an origin of (0, 40) with
    // 640 x 880 visible gives the centre (320, 480).
    window.root->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    window.background = window.root->getChildByName("background");
    window.title = child<engine::ui::Text>(window.background, "title");
    window.description = child<engine::ui::Text>(window.background, "description");
    window.date = child<engine::ui::Text>(window.background, "date");
    window.closeButton = child<engine::ui::Button>(window.background, "close_button");
    window.closeText = child<engine::ui::Text>(window.closeButton, "close_text");
    window.detailButton = child<engine::ui::Button>(window.background, "detail_btn");
    window.detailText = child<engine::ui::Text>(window.detailButton, "detail_text");
    window.scrollbar = child<engine::Node>(child<engine::Node>(window.background, "scrollbar_bg"), "scrollbar");
    if (window.background == nullptr) {
        engine::log("Ranking: %s has no background", file.c_str());
        // The other parts are looked up below the background, so without it they are null as well.
        // Clearing root lets callers test that one pointer for both kinds of failure.
        window.root = nullptr;
    }
    return window;
}

void wireWindow(const Window& window, engine::Node* screen, std::function<std::string()> detailAnswer) {
    using Touch = engine::ui::Widget::TouchEventType;
    const auto lang = static_cast<std::size_t>(Util::getLang());
    setText(window.title, Define::RANKING_EVENT_TITLE[lang]);
    setText(window.closeText, Define::CLOSE[lang]);
    if (window.closeButton != nullptr) {
        // The listener holds the screen as a plain pointer, so the window has to be a child of
        // that screen and go away with it.
        window.closeButton->addTouchEventListener([screen](engine::Ref*, Touch type) {
            if (type != Touch::ENDED) return;
            SoundManager::playOff();
            // Kept as the last step, since the removal may destroy the screen together with this
            // button.
            screen->removeFromParent();
        });
    }
    setText(window.detailText, Define::RANKING_DETAILS[lang]);
    if (window.detailButton != nullptr) {
        // The function moves into the listener and runs at a later tap, so it must not refer to
        // locals of the caller.
        window.detailButton->addTouchEventListener(
            [screen, detailAnswer = std::move(detailAnswer)](engine::Ref*, Touch type) {
                if (type != Touch::ENDED) return;
                SoundManager::playOn();
                if (RankingDetailLayer* detail = RankingDetailLayer::create(detailAnswer()))
                    screen->addChild(detail, kDepth);
            });
    }
}

void setText(engine::ui::Text* text, const std::string& value) {
    if (text != nullptr) text->setString(value);
}

marlotte::ScrollViewInner* listContainer() {
    marlotte::ScrollViewInner* container = marlotte::ScrollViewInner::create(kListHeight);
    container->setContentSize(engine::Size(kListWidth, kListHeight));
    return container;
}

MyScrollView* scrollView(const Window& window, marlotte::ScrollViewInner* container) {
    return MyScrollView::create(window.background, container, engine::Size(kListWidth, kListHeight), window.scrollbar,
                                kListPosition);
}

PlayerRow playerRow(const std::string& valueText, const std::string& rankingText, const std::string& scoreText,
                    const std::string& rankText) {
    PlayerRow row;
    row.root = engine::LayoutLoader::createNode("lumaform/ranking_item_layer.csb");
    if (row.root == nullptr) {
        engine::log("Ranking: cannot load lumaform/ranking_item_layer.csb");
        // Every pointer in the row is still null here; callers test root and button before using
        // them.
        return row;
    }
    row.root->setAnchorPoint(engine::Vec2(0.5f, 1));
    row.root->setPosition(0, 0);
    row.editButton = child<engine::ui::Button>(row.root, "edit_btn");
    row.txtValue = child<engine::ui::Text>(row.root, "txt_value");
    row.txtRanking = child<engine::ui::Text>(row.root, "txt_ranking");
    row.name = child<engine::ui::Text>(row.root, "name");
    setText(row.txtValue, valueText);
    setText(row.txtRanking, rankingText);
    setText(row.name, savedPlayerName());
    // The layout supplies the two places by name; the numbers themselves are created here and
    // attached to them.
    row.score = numberInto(row.root->getChildByName("value_base_position"), scoreText);
    row.rank = numberInto(row.root->getChildByName("ranking_base_position"), rankText);
    row.button = child<engine::ui::Button>(row.root, "button");
    if (row.button != nullptr) {
        // First every part is hidden, then "txt_join" alone is shown again. A screen that wants
        // another look has to change the parts after this call.
        for (engine::Node* part : row.button->getChildren()) part->setVisible(false);
        row.txtJoin = child<engine::ui::Text>(row.button, "txt_join");
        if (row.txtJoin != nullptr) row.txtJoin->setVisible(true);
    }
    return row;
}

std::string savedPlayerName() {
    // Id 0 is the player, the same id the result screen tests when a name changes.
    return SaveDataManager::getInstance()->getWithId(
        SaveKeys::NPC_NAME_, std::string(Define::PLAYER[static_cast<std::size_t>(Util::getLang())]), 0,
        SaveDataManager::READ_CACHED_NO_DEFAULT);
}

void addTopList(marlotte::ScrollViewInner* container, const RankingAnswer& answer) {
    engine::Node* heading = block(kListWidth, kHeadingHeight);
    if (engine::Label* text = label("Ranking Top10", 24)) {
        text->setAnchorPoint(engine::Vec2(0, 0));
        text->setPosition(2, 0);
        heading->addChild(text);
    }
    container->addChild(heading);
    int index = 0;
    // The rows follow the answer's own order and number; nothing here sorts them or cuts them to
    // ten. An empty list leaves the heading and the spacer.
    for (const RankingAnswer::Standing& standing : answer.topRank()) {
        container->addChild(topRow(standing, answer.isOwnRow(standing), index));
        ++index;
    }
    container->addChild(spacer());
}

engine::Node* spacer() { return block(kListWidth, 5); }

void openRenameFormOnTap(engine::ui::Button* edit, MyScrollView* const* view) {
    if (edit == nullptr) return;
    // The address of the screen's pointer is captured, not its value, because the list is often
    // wrapped after the row is made. It is read at the touch, so the screen must live as long as
    // the button.
    edit->addTouchEventListener([edit, view](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (!isTapEnd(*view, edit, type)) return;
        const std::shared_ptr<World> world = World::getInstance().lock();
        if (!world) return;
        if (PlayerNameLayer* form = PlayerNameLayer::create(nullptr)) world->addNode(form, Define::ZORDER_DIALOG);
    });
}

bool isTapEnd(MyScrollView* view, engine::ui::Button* button, engine::ui::Widget::TouchEventType type) {
    using Type = engine::ui::Widget::TouchEventType;
    // Without a scroll view a touch counts as a tap. Inside a list that has scrolled, MOVED resets
    // the button's look and ENDED gives false; in a list at rest ENDED gives true. The other
    // phases give false.
    const bool tap = view == nullptr || view->isButtonAvailable();
    if (type == Type::MOVED && !tap) button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
    return type == Type::ENDED && tap;
}

}  // namespace RankingRows
