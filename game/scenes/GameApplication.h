#pragma once

#include "engine/loop/Application.h"

// The application object the engine creates and drives: the graphics-context attributes, the
// launch sequence (run once) and the moves to the background and back.
//
// Launch first checks save.db (a quick integrity check): a damaged one is set aside under a new name,
// and the player is told once. Then it picks the first scene by one test, whether save.db is present
// (AppSetting::isSaveDbPresent: an empty or too-short file counts as absent): without it the
// restore-or-start scene runs, and the save store, the language search paths and the interstitials
// wait until the player leaves it; with it the save store is prepared at once and the splash scene
// runs. The same test gates the background and foreground handlers, which before save.db exists
// only log.
class GameApplication : public engine::Application {
public:
    static constexpr const char* kViewName = "kvlma";
    static constexpr float kNormalInterval = 1.0f / 30.0f;
    static constexpr float kLowInterval = 1.0f / 15.0f;

    GameApplication() = default;
    ~GameApplication() override = default;

    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void initContextAttributes() override;

    // Whether save.db is present in the writable folder (AppSetting::isSaveDbPresent).
    static bool isSaveDbExisting();
    // The launch's check of save.db: true when it was found damaged (then set aside, or, when it
    // cannot be renamed, left alone and never written) and the player was told.
    static bool checkSaveDb();
};

// Prepares the save store: creates save.db and request_queue.db when needed (and asks the game
// server for a new user while no token is stored), commits the store, sets the frame interval by
// the saved effect level (2: 1/30 s, otherwise 1/15 s) and adds the search paths of the saved
// language in front of the launch's.
void initAfterSaveData();
