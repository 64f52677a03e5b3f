#pragma once

#include <memory>

#include "game/battle/WorldState.h"

namespace engine {
class LayerColor;
}
class AnimationPopup;

// A new world begins: the battle pauses, the mission-clear fanfare plays, the ending animation with
// its own music follows when the world just cleared asks for it, and the next-mission screen
// introduces the new world. Leaving that screen resumes the battle at stage 1 of the new world.
//
// The fanfare starts from the game scene's deferred UI-action queue; the animations run on the
// engine's clock and only set flags, so the phases follow each other from onFrame in frame order.
class WorldStateNextWorld : public WorldState {
public:
    ~WorldStateNextWorld() override;

    void enter() override;
    void onFrame(float dt) override;
    const char* getName() const override { return "WorldStateNextWorld"; }

    // Phase 1: pause, fanfare, cover. Phase 2: the fanfare is over (the ending, when there is one).
    // Phase 3: the transition to the next-mission screen.
    void toFanfareProcess();
    void toCloseProcess();
    void toDescriptionProcess();

    bool isFanfareEnded() const { return fanfareEnded; }
    bool isCloseEnded() const { return closeEnded; }
    bool getHasEnding() const { return hasEnding; }
    engine::LayerColor* getCover() const { return cover.get(); }
    AnimationPopup* getFanfarePopup() const { return fanfarePopup.get(); }
    AnimationPopup* getEndingPopup() const { return endingPopup.get(); }

private:
    // Shows the next-mission screen behind the transition's cover.
    void showNextMission();

    bool fanfareEnded = false;
    bool closeEnded = false;
    bool hasEnding = false;
    // Nodes of the battle layer, retained while the state refers to them.
    std::shared_ptr<engine::LayerColor> cover;
    std::shared_ptr<AnimationPopup> fanfarePopup;
    std::shared_ptr<AnimationPopup> endingPopup;
};
