#pragma once

#include <string>

#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchOneByOne;
}

// The rules popup of a ranking event: its title, period and counter, a short explanation and the
// reward tiers (ranks first, then the participation and every-tenth-rank rewards). Built from a
// ranking answer or a result answer; its caller adds it at Define::ZORDER_FULLSCREEN and it removes
// itself through its close button. It swallows every touch while it is open.
class RankingDetailLayer : public engine::Layer {
public:
    // Null (nothing to add) when the answer does not parse or holds no complete event.
    [[nodiscard]] static RankingDetailLayer* create(const std::string& answer);

    ~RankingDetailLayer() override;
    [[nodiscard]] bool init() override;
    [[nodiscard]] virtual bool init(const std::string& answer);

    // "1位：" / "Rank 1:".
    static std::string getRankString(int rank);
    // The every-tenth-rank label for a rank below 0, the participation label for 0.
    static std::string getSpecialRankString(int rank);
    // "ダイヤ100個" / "100 Diamonds"; empty for a reward type the game does not grant.
    static std::string getDescriptionString(const std::string& amount, int rewardType);

    engine::EventListenerTouchOneByOne* getTouchListener() const { return touchListener; }

private:
    engine::EventListenerTouchOneByOne* touchListener = nullptr;
};
