/*
 * Stands in for the device by logging requests and keeping them in one record that all methods
 * share under a mutex. The language comes from the override in that record if set, otherwise from
 * the locale variables, whose leading letters are looked up in a table.
 */
#include "engine/base/Device.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "engine/base/Log.h"

namespace engine {
namespace {

struct Records {
    std::mutex mutex;
    std::vector<Device::MessageBox> messageBoxes;
    std::vector<std::string> urls;
    std::optional<LanguageType> language;
};

Records& records() {
    // Allocated once and never deleted, so code that runs during static destruction can still use
    // the record and its mutex.
    static Records* r = new Records;
    return *r;
}

struct LanguageName {
    const char* code;
    LanguageType type;
};

// Norwegian has three entries because its two written forms have codes of their own beside the
// general one.
constexpr LanguageName kLanguages[] = {
    {"en", LanguageType::ENGLISH},   {"zh", LanguageType::CHINESE},   {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"nn", LanguageType::NORWEGIAN},
    {"no", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},    {"tr", LanguageType::TURKISH},
    {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},  {"bg", LanguageType::BULGARIAN},
};

std::string localeOfProcess() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset, so the next name is tried.
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    }
    return "";
}

}  // namespace

void Device::showMessageBox(const std::string& message, const std::string& title) {
    log("[message box] %s: %s", title.c_str(), message.c_str());
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.messageBoxes.push_back({message, title});
}

std::vector<Device::MessageBox> Device::messageBoxes() {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    // The copy is made while the lock is held, so the caller can walk it while other threads add
    // boxes.
    return r.messageBoxes;
}

bool Device::openURL(const std::string& url) {
    log("[open url] %s", url.c_str());
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.urls.push_back(url);
    return true;
}

std::vector<std::string> Device::openedURLs() {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    return r.urls;
}

// The language override lives in the same record but survives this call.
void Device::clearRecords() {
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.messageBoxes.clear();
    r.urls.clear();
}

LanguageType Device::getCurrentLanguage() {
    {
        auto& r = records();
        std::lock_guard lock(r.mutex);
        // The lock covers only this check; the locale is read after it is released.
        if (r.language) return *r.language;
    }
    return languageOfLocale(localeOfProcess());
}

void Device::setLanguageOverride(std::optional<LanguageType> language) {
    // Only the engine's own codes: anything else (19 among them, which the game keeps for itself)
    // would be stored by the game as if the device had reported it.
    if (language && (static_cast<int>(*language) < 0 || static_cast<int>(*language) > 18))
        throw std::invalid_argument("not a language code of the engine: " +
                                    std::to_string(static_cast<int>(*language)));
    // Reached only with a valid code or nullopt, so a rejected value leaves the previous override
    // in place.
    auto& r = records();
    std::lock_guard lock(r.mutex);
    r.language = language;
}

LanguageType Device::languageOfLocale(const std::string& locale) {
    std::string code;
    for (const char c : locale) {
        // Stops at the first character that is not a letter: "pt-BR" gives "pt". The cast is
        // needed because isalpha is undefined for negative char values.
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const auto& language : kLanguages) {
        // The whole code must match, not a prefix: "deu_DE" gives "deu", which is not in the table
        // and ends as English.
        if (code == language.code) return language.type;
    }
    return LanguageType::ENGLISH;
}

}  // namespace engine
