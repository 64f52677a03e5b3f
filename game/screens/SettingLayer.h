#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/EventSubscription.h"
#include "game/widgets/FullScreenLayer.h"

namespace engine {
class EventListenerTouchOneByOne;
namespace ui {
class Button;
}
}  // namespace engine
class GameScene;
class NpcManager;

// The settings screen: one switch for music and effects together, the effect quality, the display
// language (applied at the next start, after a yes/no question in the new language when the screen
// closes), the privacy page and the save-data backup to the game server with its loading overlay
// and result dialogs. It covers the battle view and swallows every touch below it.
class SettingLayer : public FullScreenLayer {
public:
    // The built screen; null when the hero manager is gone. The caller puts it into the game scene's
    // layer at Define::ZORDER_FULLSCREEN.
    [[nodiscard]] static SettingLayer* create(std::weak_ptr<NpcManager> heroManager, GameScene* scene);
    [[nodiscard]] static SettingLayer* create() { return engine::createAndInit<SettingLayer>(); }

    ~SettingLayer() override;
    [[nodiscard]] bool init() override;
    void onExit() override;
    // Shows the result dialog of a finished backup (at most one per frame).
    void update(float dt) override;
    // Builds and wires the screen; false (nothing built) when the hero manager is empty or expired.
    virtual bool setting(std::weak_ptr<NpcManager> heroManager, GameScene* scene);

    // Shows the button's "on_text" when on, its "off_text" otherwise.
    static void updateVolumeButton(bool on, engine::Node* button);
    void toggleBgmVolume(engine::Node* button);
    void toggleSeVolume(engine::Node* button);
    void toggleQuality(engine::Node* button);
    // Marks the language of the code (nothing is saved until the screen closes).
    void changeLanguage(int code, engine::Node* window);
    void updateLanguage(int code, engine::Node* window);
    // Asks whether to close the application when another language than the saved one is marked;
    // true while that question is open, false (after the "off" click) when nothing changed.
    bool confirmLanguageAndKill(GameScene* scene);

    // The save-data backup (SettingLayerBackup.cpp).
    void prepareBackupDialog();
    void prepareLoadingDialog();
    void showLoadingDialog();
    void hiddenLoadingDialog();

    // The last backup of this player as the server told it; reset with every new settings screen.
    static std::string backup_id;
    static std::string backup_pass;
    // Empty (not known), "nothing_savedata" (no backup on the server) or the date of the last backup.
    static std::string updateTime;

    static constexpr int LOADING_ROTATION_TAG = 0;
    enum BackupStatus : int { BACKUP_NONE = 0, BACKUP_SUCCEEDED = 1, BACKUP_FAILED = 2 };

    int getSelectedLanguage() const { return selectedLanguage; }
    int getBackupStatus() const { return backupStatus; }
    engine::Node* getWindow() const { return window; }
    engine::Node* getLayout() const { return layout; }
    engine::Node* getLoadingNode() const { return loadingNode; }
    engine::EventListenerTouchOneByOne* getTouchBlocker() const { return touchBlocker; }
    engine::EventListenerTouchOneByOne* getLoadingTouchListener() const { return loadingTouchListener; }
    // The id of the backup-finished handler on the event bus (0 when none is registered).
    static std::uint64_t getBackupHandlerId() { return backupSlot.id(); }

private:
    // The language index of the marked language.
    int selectedLang() const;
    // The close buttons: the language question, or the transition that removes the screen.
    void close(GameScene* scene);
    // In the dark of the help button's transition: the help window replaces this screen on the
    // layer that holds it.
    void openHelp(const std::weak_ptr<NpcManager>& heroManager, GameScene* scene);
    void commitLanguage(engine::Node* dialog, GameScene* scene);
    void buildLoadingOverlay();
    void showBackupSucceeded();
    // Centres the dialog layout on the screen over the running scene's layer, swallowing touches.
    static void placeBackupDialog(engine::Node* root);
    void unregisterBackupHandler();

    engine::EventListenerTouchOneByOne* touchBlocker = nullptr;
    int selectedLanguage = 0;
    std::vector<std::string> languageSuffixes;
    std::vector<int> languageCodes;
    int backupStatus = BACKUP_NONE;
    engine::Node* loadingNode = nullptr;
    engine::EventListenerTouchOneByOne* loadingTouchListener = nullptr;

    engine::Node* layout = nullptr;
    engine::Node* window = nullptr;

    // One settings screen at a time listens for the end of a backup; each screen removes only the
    // registration it made itself (a newer screen's handler stays).
    static EventSlot backupSlot;
    EventSubscription backupFinished;

public:
    // The backup fields and the handler slot back to the values of a fresh process (tests, between cases).
    static void resetStatics();
};
