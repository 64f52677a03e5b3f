#pragma once

// The no-connection message box of the asset downloads, shown at most once per process. The
// catalog fetch and the splash scene's archive downloads share this flag (the splash scene reads
// and sets it as SplashScene::hasWarned), so the player sees the warning once, whichever comes
// first.
class ConnectionWarning {
public:
    ConnectionWarning() = delete;

    static bool hasWarned;

    // When the warning was not shown yet and the device reports no connection (status 0): shows
    // the "Downloading" message box in the current language and sets hasWarned. True when shown.
    static bool showOnceWhenOffline();
};
