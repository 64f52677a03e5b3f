/*
 * Checks how Device stands in for the platform: message boxes and opened URLs go into lists that
 * tests can read back, and the language comes from an override if one is set, otherwise from the
 * process locale. The language tests change environment variables of the whole process, so each
 * sets the ones it depends on before it asks.
 */
#include "engine/base/Device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/LogCapture.h"

namespace {

using engine::Device;
using engine::LanguageType;

TEST(Device, MessageBoxesAndUrlsAreRecordedInOrderWithoutBlocking) {
    kvlma::test::LogCapture log;
    Device::showMessageBox("Please ensure you're downloading from a location with a good connection.", "Downloading");
    Device::showMessageBox("second", "");
    EXPECT_TRUE(Device::openURL("https://kvlma.example/privacy"));
    EXPECT_EQ(Device::messageBoxes(),
              (std::vector<Device::MessageBox>{
                  {"Please ensure you're downloading from a location with a good connection.", "Downloading"},
                  {"second", ""}}));
    EXPECT_EQ(Device::openedURLs(), std::vector<std::string>{"https://kvlma.example/privacy"});
    EXPECT_TRUE(log.contains("Downloading"));

    // The lists belong to Device itself and keep growing until they are cleared.
    Device::clearRecords();
    EXPECT_TRUE(Device::messageBoxes().empty());
    EXPECT_TRUE(Device::openedURLs().empty());
}

TEST(Device, LanguageComesFromTheLocaleInTheEngineNumbering) {
    struct Case {
        const char* locale;
        int code;
    };
    // The rows vary the form as well as the language: with or without region and encoding, a
    // hyphen for the underscore, swapped letter case. Both Chinese regions give 1, and an unknown,
    // empty or C locale falls back to 0.
    const Case cases[] = {
        {"ja_JP.UTF-8", 9}, {"zh_TW.UTF-8", 1}, {"zh_CN", 1},  {"en_US.UTF-8", 0}, {"fr_FR", 2},
        {"de", 4},          {"ko_KR.eucKR", 8}, {"pt-BR", 11}, {"nb_NO", 13},      {"bg_BG", 18},
        {"C", 0},           {"POSIX", 0},       {"", 0},       {"xx_YY", 0},       {"JA_jp", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(static_cast<int>(Device::languageOfLocale(c.locale)), c.code);
    }

    // The process locale: LC_ALL first, then LC_MESSAGES, then LANG.
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    ::unsetenv("LC_ALL");
    // LANG says French (2) and LC_MESSAGES Japanese (9), so 9 shows which one wins; LC_ALL then
    // beats both with 1.
    EXPECT_EQ(Device::getCurrentLanguageCode(), 9);
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(Device::getCurrentLanguageCode(), 1);
}

TEST(Device, InjectedLanguageWinsAndOnlyEngineCodesAreAccepted) {
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    Device::setLanguageOverride(LanguageType::ENGLISH);
    EXPECT_EQ(Device::getCurrentLanguage(), LanguageType::ENGLISH);
    Device::setLanguageOverride(std::nullopt);
    EXPECT_EQ(Device::getCurrentLanguage(), LanguageType::JAPANESE);

    // 19 is the game's own code for Simplified Chinese; the device never reports it.
    EXPECT_THROW(Device::setLanguageOverride(static_cast<LanguageType>(19)), std::invalid_argument);
    EXPECT_THROW(Device::setLanguageOverride(static_cast<LanguageType>(-1)), std::invalid_argument);
    // A rejected code must leave the earlier state alone: no override is set, so the locale still
    // decides.
    EXPECT_EQ(Device::getCurrentLanguage(), LanguageType::JAPANESE);
    // Covers the whole accepted range, both ends included; 18 is the last code.
    for (int code = 0; code <= 18; ++code)
        EXPECT_NO_THROW(Device::setLanguageOverride(static_cast<LanguageType>(code)));
}

}  // namespace
