#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Layer.h"

class WorldEntity;
namespace engine::ui {
class Button;
}

// The card that introduces the mission (world) the player is about to fight in, with a start
// button: shown on the first boot, after a prestige, and when a world is cleared and the next one
// begins. Its "next" button fades the music out and covers the screen; behind the cover a movie
// interstitial plays once the player is past level 20, and then the creator's completion callback
// runs and the screen removes itself. It plays the headquarters theme while it is up and swallows
// every touch beneath it. The screen never ends without its button.
class NextMissionInfoLayer : public engine::Layer {
public:
    [[nodiscard]] static NextMissionInfoLayer* create() { return engine::createAndInit<NextMissionInfoLayer>(); }

    ~NextMissionInfoLayer() override;
    [[nodiscard]] bool init() override;
    void update(float dt) override;

    // Set by the creator after create; run once when the screen ends.
    std::function<void()> completionCallback;

    // The world of the saved level (null when the master data lacks it).
    const WorldEntity* getWorld() const { return world; }
    int getLevel() const { return level; }
    bool isFinished() const { return finished; }
    // The start button was pressed: the screen is fading out behind its cover.
    bool isStarted() const { return started; }
    engine::ui::Button* getNextButton() const { return nextButton; }
    engine::Node* getCard() const { return card; }

    static constexpr const char* kMusic = "bgm/E4S02_KvlHonbu_T122_4816_0723";

private:
    void start();
    void behindTheCover();

    const WorldEntity* world = nullptr;
    int level = 1;
    bool finished = false;
    bool started = false;
    bool ended = false;  // the completion callback has run
    engine::ui::Button* nextButton = nullptr;
    engine::Node* card = nullptr;
    // Shared with the interstitial's callback, which may come after the screen is gone.
    std::shared_ptr<NextMissionInfoLayer*> alive;
};
