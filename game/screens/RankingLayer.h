#pragma once

#include <cstdint>
#include <memory>

#include "game/core/EventSubscription.h"
#include "game/widgets/FullScreenLayer.h"

class MyScrollView;
namespace engine::ui {
class Button;
}

// The current ranking event over the battle: title, period and counter, the player's own row
// (name, score, rank and the join button) and the leading entries, or, while the results are being
// aggregated, when they will be published. Built once from KvlAPI::rankingInfo; after a join the
// next frame replaces it by a fresh screen built from the join's answer.
class RankingLayer : public FullScreenLayer {
public:
    // Null when the kept ranking answer does not parse or offers no event.
    [[nodiscard]] static RankingLayer* create() { return engine::createAndInit<RankingLayer>(); }

    ~RankingLayer() override;
    [[nodiscard]] bool init() override;
    void update(float seconds) override;
    void onExit() override;

    bool isJoining() const { return joining; }
    bool getNeedsRefresh() const { return needsRefresh; }
    std::uint64_t getNameHandlerId() const { return nameUpdates.id(); }
    engine::ui::Button* getJoinButton() const { return joinButton; }
    MyScrollView* getScrollView() const { return scrollView; }

private:
    void removeNameHandler();

    bool joining = false;
    bool needsRefresh = false;
    EventSubscription nameUpdates;
    engine::ui::Button* joinButton = nullptr;
    MyScrollView* scrollView = nullptr;
    // Lives while the screen is on screen; answers that arrive later find it gone.
    std::shared_ptr<bool> open = std::make_shared<bool>(true);
};
