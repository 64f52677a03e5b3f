#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/widgets/CommonTwinButtonDialog.h"

// A dialog with its own layout "lumaform/<name>.csb" and an ok button besides yes and no: the last
// of setYesEvent/setNoEvent (yes and no shown) and setOkEvent (only ok shown) decides which. The
// factories build the game's special dialogs.
class CustomDialog : public CommonTwinButtonDialog {
public:
    [[nodiscard]] static CustomDialog* create(const std::string& layoutName);

    // The rewarded-video offer: the description and the acquire / cancel button texts.
    [[nodiscard]] static CustomDialog* createMedalUp(const std::string& description);
    // A supply drop: the description and the icon of the kind (player thumbnail kind + 1 for kinds
    // up to 6, kind + 2 above, so frame 8 is never shown).
    [[nodiscard]] static CustomDialog* createSupply(int kind, const std::string& description);
    // The beginner pack offer; null while the store has not reported the product.
    [[nodiscard]] static CustomDialog* createBeginner();
    // The review request, dimmed behind.
    [[nodiscard]] static CustomDialog* createRating();
    // The prestige question with the relic gain in full decimal digits, dimmed behind.
    [[nodiscard]] static CustomDialog* createPrestige(const boost::multiprecision::cpp_int& relicGain);

    [[nodiscard]] bool init() override;
    void setting() override;
    std::string getSource() override;

    void setYesEvent(TouchCallback callback) override;
    void setNoEvent(TouchCallback callback) override;
    virtual void setOkEvent(TouchCallback callback);
    // Fades the dimming layer out (when there is one) along with the close.
    void remove() override;
    // A black layer behind the window fading to opacity 128 over 0.3 s.
    void addFade();

    // The frame number of the supply icon for a supply kind.
    static int supplyIconNumber(int kind) { return kind <= 6 ? kind + 1 : kind + 2; }

    engine::ui::Button* getOkButton() const { return okButton; }
    const std::string& getLayoutName() const { return layoutName; }

private:
    void showTwoButtons(bool two);
    void setChildText(engine::Node* parent, const std::string& name, const std::string& text);

    engine::ui::Button* okButton = nullptr;
    std::string layoutName;
};
