#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <random>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Types.h"
#include "game/battle/Gold.h"
#include "game/battle/Manager.h"
#include "game/core/EventSubscription.h"
#include "game/core/TimeManager.h"

namespace engine {
class SpriteFrame;
class Touch;
}  // namespace engine
class NumberingUI;

// The currencies of the battle: gold (the true gold, credited in full when dropped and saved, and
// the shown gold, which grows as the dropped coins are collected), bought and free diamonds, and
// relics. Spends and credits them, writes the gold back to the save store, posts the currency
// events, drops the collectables on the field and collects them.
class GoldManager : public Manager, public std::enable_shared_from_this<GoldManager> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // Built by the world with the other managers; needs the save store and the event bus.
    [[nodiscard]] static std::shared_ptr<GoldManager> create();
    // The gold manager attached to the running battle world, or none.
    static std::shared_ptr<GoldManager> getInstance();

    ~GoldManager();
    GoldManager(const GoldManager&) = delete;
    GoldManager& operator=(const GoldManager&) = delete;

    // Manager
    void run() override;
    bool onTouchBegan(engine::Touch* touch) override { return touched(touch); }
    void onTouchMoved(engine::Touch* touch) override { touched(touch); }
    void onTouchEnded(engine::Touch* /*touch*/) override {}
    void onFrame(float dt) override;

    // ---- currencies ----
    void useGold(const BigInt& n);
    void addGold(const BigInt& n);
    BigInt getDiamond() const { return purchasedDiamonds + freeDiamonds; }
    bool useDiamond(const BigInt& n);
    bool giveDiamond(const BigInt& n);
    void purchaseDiamond(const BigInt& n);
    static bool inspectDiamond();
    void sendGoldUpdateEvent();
    void sendDiamondUpdateEvent();
    void sendRelicUpdateEvent();
    // Keeps the label showing the shown gold while the returned subscription lives.
    [[nodiscard]] EventSubscription redrawGoldNumber(NumberingUI* label);
    // The same through a class-wide slot, replacing the label handler the slot held.
    [[nodiscard]] EventSubscription redrawGoldNumber(NumberingUI* label, EventSlot& slot);

    const BigInt& getShownGold() const { return shownGold; }
    const BigInt& getTrueGold() const { return trueGold; }
    const BigInt& getPurchasedDiamonds() const { return purchasedDiamonds; }
    const BigInt& getFreeDiamonds() const { return freeDiamonds; }
    const BigInt& getRelics() const { return relics; }

    // ---- the video-gold effect ----
    static bool isTimeOfWatchingMovieEffect(int duration, TimePointType point);
    static bool isTimeOfWatchingMovieEffect();
    static std::tm getTimeForFinishingMovieEffect(int duration, TimePointType point);
    static std::tm getTimeForFinishingMovieEffect();

    // ---- the first tutorials ----
    // Queues the tutorial once the shown gold is above the threshold, and disarms the threshold.
    void checkTutorial(int type, std::uint64_t& threshold);
    // The gold thresholds of tutorials 1, 2 and 3 (the first player level, skill and hero); 0 when
    // not armed.
    const std::array<std::uint64_t, 3>& getTutorialPrices() const { return tutorialPrices; }

    // ---- collectables ----
    void spawnGold(const BigInt& amount, int count, const engine::Vec2& dropPoint, Gold::Extension extension,
                   bool bonus, float delay);
    bool touched(engine::Touch* touch);
    bool toTouchedState(const std::shared_ptr<Gold>& gold, const engine::Vec2& offset);
    void correctAll();
    void correctAllDiaAndRelic();
    void makeTappedEffect(const std::shared_ptr<Gold>& gold);
    void makeNumberEffect(const std::shared_ptr<Gold>& gold);
    void makeGoldCollectEffect();

    const std::list<std::shared_ptr<Gold>>& getCoins() const { return coins; }
    float getCoinSoundWindow() const { return coinSoundWindow; }
    float getCollectWindow() const { return collectWindow; }

private:
    GoldManager();

    void collect(Gold* gold);
    void eraseCoin(Gold* gold);
    void refreshDiamonds();
    // Arms the gold thresholds of the first three tutorials not shown yet (checked at once).
    void armTutorials();

    BigInt lastShownGold;
    BigInt shownGold;
    BigInt purchasedDiamonds;
    BigInt relics;
    BigInt freeDiamonds;
    float coinSoundStep = 0.1f;
    float collectStep = 0.13f;
    std::list<std::shared_ptr<Gold>> coins;
    std::vector<std::shared_ptr<Gold>> frameCoins;  // onFrame's walk, kept for its room
    std::mt19937 coinRandom;
    float coinSoundWindow = 0.0f;
    float coinSoundTimer = 0.0f;
    float collectWindow = 0.0f;
    float collectTimer = 0.0f;
    engine::Vec2 counterPoint{161.0f, 830.0f};
    BigInt savedGold;
    BigInt trueGold;
    std::array<std::uint64_t, 3> tutorialPrices{};
    std::vector<engine::SpriteFrame*> touchFrames;
    std::vector<engine::SpriteFrame*> collectFrames;
};
