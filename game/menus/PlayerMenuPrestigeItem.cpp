// The prestige item of the player menu: from the prestige level on, the last row of the list shows
// the relics a prestige would grant now and opens the prestige question.
#include <string>

#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Calc.h"
#include "game/battle/Player.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/LevelModel.h"
#include "game/menus/PlayerMenuLayer.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "game/widgets/TutorialPopup.h"

namespace {

using Touch = engine::ui::Widget::TouchEventType;

constexpr const char* kPrestigeItemFile = "lumaform/player_menu_prestige_item_layer.csb";
constexpr int kTitleRow = 0;
constexpr int kDescriptionRow = 1;
constexpr int kButtonRow = 6;

// The table is flat with four language entries per row, so the index is row * 4 + language: the
// button row, 6, in language 2 reads entry 26.
std::string prestigeText(int row) {
    return Define::PRESTIGE_DIALOG.at(static_cast<std::size_t>(row * 4 + Util::getLang()));
}

}  // namespace

// Reads the saved level on each call, so the label and the dialog follow the level of the moment.
// A level without a row in LevelModel gives 0 relics.
MenuLayer::BigInt PlayerMenuLayer::getPrestigeRelic() {
    const int level = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL);
    const LevelEntity* row = LevelModel::getInstance()->get(level);
    if (row == nullptr) return 0;
    return Calc::relic(row->reset_relic);
}

// Finds the label by name on each call, so it does nothing while the item, its button or the label
// is absent.
void PlayerMenuLayer::showPrestigeRelic() {
    engine::Node* button = prestigeItem != nullptr ? prestigeItem->getChildByName("prestige_button") : nullptr;
    if (auto* price = button != nullptr ? dynamic_cast<NumberingUI*>(button->getChildByName("price")) : nullptr)
        price->setNumber(getPrestigeRelic().str());  // full digits, however large
}

// Can be called again and again: it returns until the player reaches the threshold, and again once
// the row exists. The flag is set only at the end, so a layout that fails to load leaves it false
// and a later call tries again.
void PlayerMenuLayer::createPrestigeItem(const std::shared_ptr<Player>& player) {
    if (!player || player->getLevel() < Define::PRESTIGE_THRESHOLD || prestigeItemAdded) return;

    engine::Node* item = engine::LayoutLoader::createNode(kPrestigeItemFile);
    if (item == nullptr) return;
    item->setAnchorPoint(engine::Vec2(0.5f, 1));
    listContainer->addChild(item);
    prestigeItem = item;

    auto* button = dynamic_cast<engine::ui::Button*>(item->getChildByName("prestige_button"));
    if (button != nullptr) {
        if (NumberingUI* price =
                NumberingUI::replaceFromPosition(button, "price_base", "price", NUMBER_IMG_UI_LIST_TEXT, 11))
            price->setColor(engine::Color3B(255, 165, 0));
    }
    // Comes after replaceFromPosition, which creates the child named "price" that this call looks
    // up.
    showPrestigeRelic();
    // Both handlers work the figure out anew instead of reading it from the event. They capture
    // this, which holds because registerHandler keeps the subscriptions in the menu itself.
    registerHandler<LevelUpdateEvent>(worldUpdateEventId, [this](const LevelUpdateEvent&) { showPrestigeRelic(); });
    registerHandler<RelicUpdateEvent>(relicUpdateEventId, [this](const RelicUpdateEvent&) { showPrestigeRelic(); });

    if (button != nullptr) {
        if (auto* title = dynamic_cast<engine::ui::Text*>(button->getChildByName("btn_txt")))
            title->setString(prestigeText(kButtonRow));
    }
    if (auto* name = dynamic_cast<engine::ui::Text*>(item->getChildByName("name")))
        name->setString(prestigeText(kTitleRow));
    Util::replaceTextFromPosition(item, "description_pos", prestigeText(kDescriptionRow), 17, 3);

    if (button != nullptr) {
        // Touches also pass on to the list beneath, so a drag that begins on the button can still
        // scroll it.
        button->setSwallowTouches(false);
        setPrestigeButtonEvent(button);
    }

    // After the menu's set-up the list has been laid out already: stack it again with the new row.
    if (scrollView != nullptr) {
        // The rows are stacked first, because the scroll view takes its inner size from the
        // resulting content size.
        listContainer->adjustLayerToChildren(engine::ui::ScrollView::Direction::VERTICAL, Define::menu_contents_height);
        scrollView->setInnerContainerSize(listContainer->getContentSize());
    }
    prestigeItemAdded = true;
    TutorialPopup::push(TUTORIAL_PRESTIGE_ROW);
}

void PlayerMenuLayer::setPrestigeButtonEvent(engine::ui::Button* button) {
    button->addTouchEventListener([this, button](engine::Ref*, Touch type) {
        // Once the touch has become a scroll, the pressed look is taken back and the release below
        // is ignored.
        if (scrollView != nullptr && !scrollView->isButtonAvailable())
            button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
        if (type != Touch::ENDED || scrollView == nullptr || !scrollView->isButtonAvailable()) return;

        // The relics shown are those at the moment of opening; the amount is not handed on to
        // World::prestige.
        CustomDialog* dialog = CustomDialog::createPrestige(getPrestigeRelic());
        if (dialog == nullptr) return;
        dialog->setNoEvent(dialog->playOffAndRemove());
        dialog->setYesEvent([dialog](engine::Ref*, Touch phase) {
            if (phase != Touch::ENDED) return;
            SoundManager::playOn();
            // Closing disables the dialog's buttons, so the prestige starts once.
            dialog->remove();
            // The world is looked up at the press, not at opening; if it has gone by then, the
            // dialog just closes.
            if (const std::shared_ptr<World> world = World::getInstance().lock()) world->prestige();
        });
        if (engine::ui::Text* description = dialog->getDescription())
            description->setPositionY(description->getPositionY() + 16);
    });
}
