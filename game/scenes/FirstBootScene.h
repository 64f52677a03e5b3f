#pragma once

#include "game/scenes/SceneBaseLayer.h"

namespace engine {
class Scene;
}
class NumberingUI;
class PlayerNameLayer;

// Between the loading screen and the battle. On the very first start (boot stage 0) it asks the
// player for a name and then shows the next-mission screen; after a prestige it shows the
// next-mission screen only. Leaving the next-mission screen writes boot stage 1 (so the next start
// goes straight to the battle) and sends the user's settings to the game server. A clock in the
// corner follows the local time.
class FirstBootScene : public SceneBaseLayer {
public:
    // A scene holding a new first-boot layer (no layer when it cannot be built).
    [[nodiscard]] static engine::Scene* createScene();
    [[nodiscard]] static FirstBootScene* create();

    ~FirstBootScene() override = default;
    [[nodiscard]] bool init() override;
    // Refreshes the cached time, the clock and the music fades.
    void update(float dt) override;

    NumberingUI* getClock() const { return clock; }
    engine::Node* getTermsLayout() const { return termsLayout; }
    // The rename form of a first start until it has closed, otherwise null.
    PlayerNameLayer* getNameForm() const { return nameForm; }
    // The next-mission screen once it is on the screen (it removes itself when it ends).
    engine::Node* getNextMission() const { return nextMission; }
    bool isFinished() const { return finished; }

private:
    // The rename form has closed: cover the screen and bring the next-mission screen.
    void onNameFormClosed();
    void showNextMission();
    // The player left the next-mission screen.
    void onNextMissionDone();

    NumberingUI* clock = nullptr;
    engine::Node* termsLayout = nullptr;
    PlayerNameLayer* nameForm = nullptr;
    engine::Node* nextMission = nullptr;
    bool finished = false;
};
