/*
 * Declares the two-button form of the modal dialog, with its own layout and a handler for the
 * second button.
 */
#pragma once

#include <string>

#include "game/widgets/CommonDialog.h"

// A dialog with a yes and a no button.
class CommonTwinButtonDialog : public CommonDialog {
public:
    [[nodiscard]] static CommonTwinButtonDialog* create(const std::string& description);
    [[nodiscard]] static CommonTwinButtonDialog* create(const std::string& description, const std::string& title);

    [[nodiscard]] bool init() override;
    void setting() override;
    std::string getSource() override;
    virtual void setNoEvent(TouchCallback callback);

    engine::ui::Button* getNoButton() const { return noButton; }

protected:
    // Null until setting() has run, and afterwards if the layout has no button called no_button.
    engine::ui::Button* noButton = nullptr;
};
