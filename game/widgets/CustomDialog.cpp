/*
 * Builds dialogs whose layout file is picked by name at run time. create() stores the name and
 * runs setting(), which loads the layout and finds the ok button; the factories call create() and
 * then fill in labels by child name. The event setter called last decides which buttons show.
 * addFade() and remove() share the dimming layer, which is found again by its name.
 */
#include "game/widgets/CustomDialog.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/core/models/ShopItemModel.h"

namespace {

// Row `row` of a text table in the player's language.
template <std::size_t N>
std::string text(const std::array<const char*, N>& table, int row) {
    // The table is flat with four languages to a row, so row 2 in language 1 reads index 2 * 4 + 1
    // = 9. at() throws on an index past the end instead of reading beyond the table.
    return table.at(static_cast<std::size_t>(row * 4 + Util::getLang()));
}

}  // namespace

CustomDialog* CustomDialog::create(const std::string& name) {
    // build() would run setting() before the name could be stored, so allocation and setup are
    // separate steps here.
    auto* dialog = engine::createAndInit<CustomDialog>();
    if (dialog == nullptr) return nullptr;
    // The layout name must be known before setting() asks getSource() for the file.
    dialog->layoutName = name;
    dialog->setting();
    return dialog;
}

bool CustomDialog::init() { return CommonTwinButtonDialog::init(); }

void CustomDialog::setting() {
    CommonTwinButtonDialog::setting();
    okButton = dynamic_cast<engine::ui::Button*>(findInWindow("ok_button"));
}

std::string CustomDialog::getSource() { return "lumaform/" + layoutName + ".csb"; }

void CustomDialog::showTwoButtons(bool two) {
    // Yes and no always switch together and ok is their opposite. A button the layout lacks is
    // skipped.
    if (yesButton != nullptr) yesButton->setVisible(two);
    if (noButton != nullptr) noButton->setVisible(two);
    if (okButton != nullptr) okButton->setVisible(!two);
}

void CustomDialog::setYesEvent(TouchCallback callback) {
    showTwoButtons(true);
    CommonDialog::setYesEvent(std::move(callback));
}

void CustomDialog::setNoEvent(TouchCallback callback) {
    showTwoButtons(true);
    CommonTwinButtonDialog::setNoEvent(std::move(callback));
}

void CustomDialog::setOkEvent(TouchCallback callback) {
    showTwoButtons(false);
    if (okButton != nullptr) okButton->addTouchEventListener(std::move(callback));
}

void CustomDialog::remove() {
    if (engine::Node* fade = getChildByName("fade")) {
        // Stops the fade-in if it is still running, as after a close within its first 0.3 s;
        // otherwise both actions would set the opacity at once.
        fade->stopAllActions();
        fade->runAction(engine::Sequence::create(engine::FadeOut::create(0.3f), engine::RemoveSelf::create()));
    }
    CommonDialog::remove();
}

void CustomDialog::addFade() {
    // The dimming layer goes in at order 0, so the window moves to 1 to stay in front of it.
    if (rootNode != nullptr) rootNode->setLocalZOrder(1);
    auto* fade = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    fade->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // remove() finds the layer by this name.
    fade->setName("fade");
    addChild(fade, 0);
    fade->runAction(engine::FadeTo::create(0.3f, 128));
}

void CustomDialog::setChildText(engine::Node* parent, const std::string& name, const std::string& value) {
    if (parent == nullptr) return;
    // A label that is missing or is not a Text is skipped, so a layout may leave out any of these
    // texts.
    if (auto* label = dynamic_cast<engine::ui::Text*>(Util::findChildByName(parent, name))) label->setString(value);
}

CustomDialog* CustomDialog::createMedalUp(const std::string& descriptionText) {
    CustomDialog* dialog = create("medal_up_dialog");
    if (dialog == nullptr) return nullptr;
    dialog->setDescription(descriptionText);
    // Each label is looked up below its own button; if the button is missing, setChildText() gets
    // a null parent and returns.
    dialog->setChildText(dialog->yesButton, "yes_text", text(Define::MEDAL_UP_DIALOG_BUTTON, 0));
    dialog->setChildText(dialog->noButton, "no_text", text(Define::MEDAL_UP_DIALOG_BUTTON, 1));
    return dialog;
}

CustomDialog* CustomDialog::createSupply(int kind, const std::string& descriptionText) {
    CustomDialog* dialog = create("supply_dialog");
    if (dialog == nullptr) return nullptr;
    dialog->setDescription(descriptionText);
    // The item's "thumb" shows the frame of the player-thumbnail sheet (the menus' icon rule).
    if (auto* thumb = dynamic_cast<engine::Sprite*>(dialog->findInWindow("thumb"))) {
        // Kind 6 shows player_thumb_7.png and kind 7 shows player_thumb_9.png.
        Util::setTextureInFrame(thumb, Plist::PLAYER_THUMB,
                                "player_thumb_" + std::to_string(supplyIconNumber(kind)) + ".png");
    }
    return dialog;
}

CustomDialog* CustomDialog::createBeginner() {
    const ShopItemEntity* product = ShopItemModel::getInstance()->getEntity(Define::beginner_item);
    // Checked before create(), because create() puts the dialog on screen at once and a later
    // return would leave it there unfilled.
    if (product == nullptr) return nullptr;
    CustomDialog* dialog = create("begginer_dialog");
    if (dialog == nullptr) return nullptr;
    dialog->setChildText(dialog->window, "price", product->price);
    dialog->setDescription(text(Define::BEGINEER_IAP, 0));
    dialog->setChildText(dialog->window, "description_store", product->description);
    dialog->setChildText(dialog->window, "yes_text", text(Define::BEGINNER_ITEM_DIALOG_BUTTON, 0));
    dialog->setChildText(dialog->window, "no_text", text(Define::BEGINNER_ITEM_DIALOG_BUTTON, 1));
    return dialog;
}

CustomDialog* CustomDialog::createRating() {
    CustomDialog* dialog = create("review_dialog");
    if (dialog == nullptr) return nullptr;
    dialog->setChildText(dialog->window, "thanks_msg", text(Define::PLAY_THANKS, 0));
    dialog->setChildText(dialog->window, "yes_text", text(Define::REVIEW_DIALOG_BUTTON, 0));
    dialog->setChildText(dialog->window, "no_text", text(Define::REVIEW_DIALOG_BUTTON, 1));
    dialog->setDescription(text(Define::REVIEW_REQUEST, 0));
    dialog->addFade();
    return dialog;
}

CustomDialog* CustomDialog::createPrestige(const boost::multiprecision::cpp_int& relicGain) {
    CustomDialog* dialog = create("player_prestige_layer");
    if (dialog == nullptr) return nullptr;
    for (int i = 0; i < 4; ++i) {
        auto* line = dynamic_cast<engine::ui::Text*>(dialog->findInWindow("description_" + std::to_string(i)));
        // Rows 2 to 5 of the table fill description_0 to description_3; row 0 is the title set
        // below.
        if (line != nullptr) line->setString(text(Define::PRESTIGE_DIALOG, i + 2));
    }
    dialog->setDescription(relicGain.str(), text(Define::PRESTIGE_DIALOG, 0));
    dialog->addFade();
    return dialog;
}
