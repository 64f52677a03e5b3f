#pragma once

#include <string>

// The device services the game reaches through the application's Java activity (local
// notifications, the connection status) and the engine (the writable cache folder). A method the
// activity lacks is not an error: the call does nothing and the device counts as offline.
class PlatformUtil {
public:
    // The engine's writable folder, with its trailing separator: the master database, the asset
    // catalog and the downloaded assets live there.
    static std::string getCachePath();

    static void initNotification();  // nothing to set up on this side
    // Local notification ids: 0 the heroes' return, 1 the offline gold. Callers cancel an id before
    // they schedule it again.
    static void sendNotification(const std::string& text, int delaySeconds, int id);
    static void cancelNotification(int id);

    // As the activity reports it; 0 when it cannot be asked.
    static int getConnectionStatus();
    static bool isConnected();  // status > 0
};
