#pragma once

#include "game/battle/WorldState.h"

// The player prestiges: the prestige animation plays over the battle, and when it has ended the
// state hands over to WorldStateNone, whose installation runs this state's exit: the run's records
// are kept, the progress is reset, the relics of the level reached are granted, the boot stage is
// set to "prestige pending" and a new splash scene replaces the running one (class selection, then
// a new game scene follow from there).
class WorldStatePrestige : public WorldState {
public:
    void enter() override;
    void onFrame(float dt) override;
    void exit() override;
    const char* getName() const override { return "WorldStatePrestige"; }

    // Stores the records of the run that ends (each kept only when higher than the stored one).
    static void registRecode();

    bool isAnimationEnded() const { return animationEnded; }

private:
    bool animationEnded = false;
};
