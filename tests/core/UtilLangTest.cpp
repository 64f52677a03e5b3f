// Util::getLang over the saved "language_type" in a real save store.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/core/AppSetting.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "tests/core/SaveDataTestSupport.h"

namespace {

using savetest::SaveStoreTest;

// An engine language code, not the index that getLang returns; Japanese has code 9 and index 0.
constexpr int kJapanese = 9;

class UtilLang : public SaveStoreTest {};

// Until initSaveDb has run, the answer follows the device code on each call. Neither the reads nor
// confirmSQLite may create the save file.
TEST_F(UtilLang, GetLangBeforeTheSaveDatabaseAnswersTheDeviceLanguageAndCreatesNothing) {
    Util::setDeviceLanguageCode(kJapanese);
    EXPECT_EQ(Util::getLang(), 0);
    Util::setDeviceLanguageCode(19);
    EXPECT_EQ(Util::getLang(), 3) << "nothing was cached";
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    EXPECT_EQ(store()->confirmSQLite(), SQLITE_OK);
    EXPECT_FALSE(std::filesystem::exists(savePath()));
}

TEST_F(UtilLang, GetLangStoresTheDeviceLanguageOnItsFirstReadAndKeepsIt) {
    AppSetting::initSaveDb();
    Util::setDeviceLanguageCode(kJapanese);
    EXPECT_EQ(Util::getLang(), 0);
    Util::setDeviceLanguageCode(1);
    EXPECT_EQ(Util::getLang(), 0) << "the saved language holds once stored";
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    // The raw device code 9 is stored, not the index 0, so the index is worked out again on every
    // read.
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'language_type'"),
              std::vector<std::string>{"9"});
}

TEST_F(UtilLang, GetLangFollowsTheSavedLanguageCode) {
    AppSetting::initSaveDb();
    // Pairs of saved code and expected index. Codes without an entry of their own, negative ones
    // included, fall back to index 1.
    const std::vector<std::pair<int, int>> cases = {{9, 0}, {1, 2}, {19, 3}, {0, 1}, {2, 1}, {20, 1}, {-1, 1}};
    for (auto [code, index] : cases) {
        store()->setLanguageType(code);
        EXPECT_EQ(Util::getLang(), index) << code;
    }
}

}  // namespace
