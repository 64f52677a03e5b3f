/*
 * Adds a no button to the one-button dialog, looking it up by name once the base class has loaded
 * the layout that getSource() names.
 */
#include "game/widgets/CommonTwinButtonDialog.h"

#include "engine/ui/Button.h"

CommonTwinButtonDialog* CommonTwinButtonDialog::create(const std::string& text) {
    auto* dialog = build<CommonTwinButtonDialog>();
    if (dialog != nullptr) dialog->setDescription(text);
    return dialog;
}

CommonTwinButtonDialog* CommonTwinButtonDialog::create(const std::string& text, const std::string& titleText) {
    auto* dialog = build<CommonTwinButtonDialog>();
    if (dialog != nullptr) dialog->setDescription(text, titleText);
    return dialog;
}

bool CommonTwinButtonDialog::init() { return CommonDialog::init(); }

void CommonTwinButtonDialog::setting() {
    CommonDialog::setting();
    // The base setting() has to run first, as it loads the window searched here.
    noButton = dynamic_cast<engine::ui::Button*>(findInWindow("no_button"));
}

std::string CommonTwinButtonDialog::getSource() { return "lumaform/common_twin_button_dialog.csb"; }

void CommonTwinButtonDialog::setNoEvent(TouchCallback callback) {
    // When the layout has no such button, the callback is dropped.
    if (noButton != nullptr) noButton->addTouchEventListener(std::move(callback));
}
