#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/core/EventSubscription.h"
#include "game/widgets/FullScreenLayer.h"

class MyScrollView;
namespace engine::ui {
class Button;
}

// The result of a finished ranking event that still owes the player a reward: a loading view
// while the result of the first pending event is fetched, then its final standings with a reward
// button. The claim's answer is credited (diamonds and relics), shown in a dialog, and the screen
// closes. Closing it before that claims nothing.
class RankingResultLayer : public FullScreenLayer {
public:
    [[nodiscard]] static RankingResultLayer* create() { return engine::createAndInit<RankingResultLayer>(); }

    ~RankingResultLayer() override;
    [[nodiscard]] bool init() override;
    void update(float seconds) override;
    void onExit() override;

    // Credits what a reward answer grants and shows it in a dialog; nothing when it does not parse.
    void supplyReward(const std::string& answer);
    // Free diamonds, and one diamond item over the battle; nothing without a battle world.
    void supplyDiamond(std::int32_t amount);
    // Relics (saved at once), and one relic item over the battle; nothing without a battle world.
    void supplyRelic(std::int32_t amount);

    static constexpr int contentTag = 1;

    bool isResultShown() const { return resultShown; }
    const std::string& getResultJson() const { return resultJson; }
    std::uint64_t getNameHandlerId() const { return nameUpdates.id(); }
    engine::ui::Button* getRewardButton() const { return rewardButton; }

private:
    void buildResult();
    void removeNameHandler();

    int rankingId = 0;  // the event shown, taken when the screen opened; 0 none
    bool resultArrived = false;
    bool rewardArrived = false;
    bool resultShown = false;
    std::string resultJson;
    std::string rewardJson;
    EventSubscription nameUpdates;
    engine::ui::Button* rewardButton = nullptr;
    MyScrollView* scrollView = nullptr;
    // Lives while the screen is on screen; answers that arrive later find it gone.
    std::shared_ptr<bool> open = std::make_shared<bool>(true);
};
