#pragma once

#include <cstdint>
#include <functional>

#include "game/core/EventSubscription.h"
#include "game/scenes/SceneBaseLayer.h"

namespace engine {
class EventListenerTouchOneByOne;
class Scene;
namespace ui {
class Widget;
}
}  // namespace engine

// The first screen on a device without a save database: the player taps to start a fresh game,
// or opens the input window and restores a backup by its 12-character ID and 5-character
// password. Either way the scene ends by calling startCallback, which the launch sets; it prepares
// the save store and runs the splash scene.
//
// No save store exists yet, so the scene follows the device's language: the Japanese layout nodes
// ("_jp" or no suffix) on a Japanese device, the "_en" ones everywhere else.
class SavedataLoadScene : public SceneBaseLayer {
public:
    // A scene holding a new restore-or-start layer named "loadScene" (the launch finds it by name).
    [[nodiscard]] static engine::Scene* createScene();
    [[nodiscard]] static SavedataLoadScene* create();

    ~SavedataLoadScene() override;
    [[nodiscard]] bool init() override;
    // Starts the game once a backup has been written.
    void update(float dt) override;

    void prepareUsedText();
    void prepareUsedButton();
    void prepareErrorWindow();
    void showWindow();
    void hideWindow();
    void showIncorrectWindow();
    void showErrorWindow();
    void hideErrorWindow();
    void showIndicator();
    void hideIndicator();
    void startbtnAnim();

    // Set by the launch before the scene runs; called at most once.
    std::function<void()> startCallback;

    engine::Node* getWindow() const { return window; }
    engine::Node* getIndicator() const { return indicator; }
    engine::Node* getErrorWindow() const { return errorWindow; }
    engine::EventListenerTouchOneByOne* getErrorWindowListener() const { return errorWindowListener; }
    engine::Node* getRestoreOverlay() const { return restoreOverlay; }
    engine::ui::Widget* getOkButton() const { return okButton; }
    engine::ui::Widget* getCancelButton() const { return cancelButton; }
    engine::ui::Widget* getErrorOkButton() const { return errorOkButton; }
    engine::ui::Widget* getTapToStartButton() const { return tapToStartButton; }
    engine::ui::Widget* getRestoreButton() const { return restoreButton; }
    bool isRestored() const { return restored; }

    SavedataLoadScene() = default;  // use create()

private:
    // Reads the two fields and asks for the backup when their lengths are right.
    void requestRestore();
    void openErrorWindow();
    void start();

    engine::Node* window = nullptr;
    engine::Node* indicator = nullptr;
    engine::Node* errorWindow = nullptr;
    engine::EventListenerTouchOneByOne* errorWindowListener = nullptr;
    engine::Node* restoreOverlay = nullptr;
    engine::ui::Widget* okButton = nullptr;
    engine::ui::Widget* cancelButton = nullptr;
    engine::ui::Widget* errorOkButton = nullptr;
    engine::ui::Widget* tapToStartButton = nullptr;
    engine::ui::Widget* restoreButton = nullptr;
    bool restored = false;

    bool japanese = false;
    bool started = false;
    engine::Node* splash = nullptr;
    EventSubscription restoreFinished;
};
