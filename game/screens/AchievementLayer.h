#pragma once

#include "game/widgets/FullScreenLayer.h"

namespace engine {
class Node;
}
namespace marlotte {
class ScrollViewInner;
}
class MyScrollView;
class NumberingUI;

// The achievements screen: one row per achievement kind of the master data with the level the
// player is working on, the progress toward its quota, its diamond reward and a star per claimed
// level. A row whose progress has reached the quota of its next level can be claimed: the claimed
// level goes up by one, the reward is credited as free diamonds and the row moves on to the next
// level. Opened over the battle by the head-up display's achievements button.
class AchievementLayer : public FullScreenLayer {
public:
    // Null when init fails.
    [[nodiscard]] static AchievementLayer* create();

    [[nodiscard]] bool init() override;

    // One row per achievement kind, top-down, into the list's container.
    void setAchievementItems(marlotte::ScrollViewInner* container);
    // Fills the row of that kind from the save data and wires its claim button.
    void updateAchievementGetButton(int id, engine::Node* row);
    // The saved diamond count in full digits; posts DiamondUpdateEvent either way.
    void updateDiamondLabel();

    NumberingUI* getDiamondLabel() const { return diamondLabel; }
    MyScrollView* getList() const { return list; }

private:
    // The screen's contents; false when its window layout is missing.
    bool build();
    void close();

    NumberingUI* diamondLabel = nullptr;
    MyScrollView* list = nullptr;
    // Set once the close has started, so a second close button cannot start another fade.
    bool closing = false;
};
