#pragma once

#include <optional>
#include <string>
#include <vector>

// The few services of the device the game reaches directly: the message box, opening a web page and
// the device's language. Headless: message boxes and URLs are recorded (and logged) instead of shown,
// nothing ever blocks, and tests read the records back.
namespace engine {

// The engine's language numbering, as the game stores it in its save data.
enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
};

class Device {
public:
    struct MessageBox {
        std::string message;
        std::string title;
        bool operator==(const MessageBox&) const = default;
    };

    // Shows a message box with one OK button; returns at once.
    static void showMessageBox(const std::string& message, const std::string& title);
    static std::vector<MessageBox> messageBoxes();

    // Opens the URL in the device's browser; true when it was handed over.
    static bool openURL(const std::string& url);
    static std::vector<std::string> openedURLs();

    // Forgets the recorded message boxes and URLs.
    static void clearRecords();

    // The device language in the engine's numbering: the injected one, else the locale of the
    // process (LC_ALL, LC_MESSAGES, then LANG; "ja_JP.UTF-8" is Japanese). Unknown languages, "C"
    // and "POSIX" are English.
    static LanguageType getCurrentLanguage();
    static int getCurrentLanguageCode() { return static_cast<int>(getCurrentLanguage()); }
    // Tests and the runner fix the language; nullopt returns to the locale.
    static void setLanguageOverride(std::optional<LanguageType> language);

    // The language of a locale name such as "zh_TW.UTF-8" or "pt-BR" (exposed for tests).
    static LanguageType languageOfLocale(const std::string& locale);
};

}  // namespace engine
