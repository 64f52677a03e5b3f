#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "game/widgets/FullScreenLayer.h"

namespace engine {
class LayerColor;
}
class NumberingUI;

// The welcome-back popup: shows the gold earned while the game was closed, flashes white, pays the
// gold out as coins over the battle field and removes itself 2 s after it opened. It has no button
// and swallows every touch while it is up; time points stand still (pause 4) until the pay-out.
// Queued by the battle world's offline-gold check and run by the game scene outside the battle step.
class BackgroundGoldPopup : public FullScreenLayer {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The bare popup over the battle; null when there is no battle world or it does not show it.
    [[nodiscard]] static BackgroundGoldPopup* create();
    // The running popup for that amount; null (nothing paused, nothing credited) when the bare popup
    // cannot be made. Shows itself: the result may be ignored.
    static BackgroundGoldPopup* create(const BigInt& gold);

    [[nodiscard]] bool init() override;
    void onExit() override;

    // The layout of the language index: Japanese, English, and one for both Chinese.
    static const char* layoutFile(int lang);

    int getCoinCount() const { return coinCount; }
    engine::LayerColor* getFlash() const { return flash; }
    // The window and its amount until the pay-out closes them; null afterwards.
    engine::Node* getWindow() const { return window; }
    NumberingUI* getAmountLabel() const { return amountLabel; }

private:
    void show(const BigInt& gold);
    void payOut(const BigInt& gold);

    // An amount of this much or more is paid out in this many coins (the last one takes the rest).
    int coinCount = 0;
    engine::LayerColor* flash = nullptr;
    engine::Node* window = nullptr;
    NumberingUI* amountLabel = nullptr;
    // True from the opening until the pay-out ends the pause.
    bool paused = false;
};
