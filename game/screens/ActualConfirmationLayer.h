#pragma once

#include <memory>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/scene/Layer.h"

namespace engine {
class LayerColor;
}
class MyScrollView;
class NpcManager;
class NumberingUI;

// The records sheet and the licence sheet of the settings screen, one window for both. Given the
// battle's hero manager it lists nineteen figures of the player's progress (current values, bests
// since the start and lifetime counters), read once when it opens; without one it shows the
// licence texts of its layout. It darkens what lies behind, swallows touches and closes with its
// close button; it changes no saved data.
class ActualConfirmationLayer : public engine::Layer {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The number of figure rows of the records sheet.
    static constexpr int ITEM_COUNT = 19;

    // The records sheet for a live hero manager, the licence sheet for an empty or expired one;
    // null when the window cannot be built.
    [[nodiscard]] static ActualConfirmationLayer* create(std::weak_ptr<NpcManager> heroManager);

    [[nodiscard]] bool init() override;
    // Builds the sheet; false when its window layout is missing.
    virtual bool setting(std::weak_ptr<NpcManager> heroManager);

    // Fills the row with that tag: its name and a number label with the text at "base_position".
    NumberingUI* setMenuItem(engine::Node* content, int tag, const std::string& text);
    NumberingUI* setMenuItem(engine::Node* content, int tag, const BigInt& value);

    // Each answers the larger of the saved best and the current value.
    int getMaxPlayerLvSinceStart();
    int getMaxTotalAtkLvSinceStart(const std::shared_ptr<NpcManager>& heroManager);
    int getMaxTotalArmorLvSinceStart(const std::shared_ptr<NpcManager>& heroManager);
    BigInt getMaxGoldSinceStart();
    int getMaxMissonSinceStart();

    // The chance of a critical tap as the player's tap computes it, in percent.
    static float getCriticalRatePercent();
    // The critical rate as the sheet writes it: 0.05 shows as "5%".
    static std::string criticalRateText(float percent);

    // Shows the battle world's total playing time in the play-time label, when there is one. The
    // sheet shows no play-time row, so it sets no label and never schedules this.
    void redrawTime(float dt);
    // Whole seconds as "H:MM:SS" of a day (the hours beyond whole days), as the play-time label shows them.
    static std::string playTimeText(double seconds);

    bool isRecords() const { return records; }
    engine::LayerColor* getDarkening() const { return darkening; }
    // The window, its content and its list until the close folds them away; null afterwards.
    engine::Node* getWindow() const { return window; }
    engine::Node* getContent() const { return content; }
    MyScrollView* getScrollView() const { return scrollView; }

private:
    void fillRecords(const std::shared_ptr<NpcManager>& heroManager);
    void close();

    // Meant for a play-time figure; the sheet builds no such row, so it stays null.
    NumberingUI* playTimeLabel = nullptr;
    engine::LayerColor* darkening = nullptr;
    engine::Node* window = nullptr;
    engine::Node* content = nullptr;
    MyScrollView* scrollView = nullptr;
    bool records = false;
    bool closing = false;
};
