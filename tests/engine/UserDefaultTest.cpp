#include <gtest/gtest.h>

#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

class UserDefaultTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override { engine::FileUtils::getInstance()->setWritablePath(tempDir()); }
};

TEST_F(UserDefaultTest, ValuesLandInTheWritableFolderAtOnce) {
    auto* store = engine::UserDefault::getInstance();
    EXPECT_EQ(store->getFilePath(), tempDir() + "UserDefault.json");
    EXPECT_EQ(store->getStringForKey("fontPath", "none"), "none");
    store->setStringForKey("fontPath", "lumaform/font/sourcehansans.ttf");
    store->setIntegerForKey("count", -12);
    store->setBoolForKey("seen", true);
    store->setFloatForKey("ratio", 0.75f);
    store->setStringForKey("quote \"and\" \\ back", "line\nbreak");
    EXPECT_EQ(store->getIntegerForKey("count"), -12);
    EXPECT_TRUE(store->getBoolForKey("seen"));
    EXPECT_EQ(store->getFloatForKey("ratio"), 0.75f);
    EXPECT_EQ(store->getIntegerForKey("fontPath", 5), 5);  // not a number: the default
    const std::string file = kvlma::test::readFile(tempPath() / "UserDefault.json");
    EXPECT_NE(file.find("sourcehansans.ttf"), std::string::npos);
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(tempDir() + "UserDefault.json.tmp"));
    store->deleteValueForKey("count");
    EXPECT_FALSE(store->hasKey("count"));
    EXPECT_EQ(kvlma::test::readFile(tempPath() / "UserDefault.json").find("count"), std::string::npos);
}

TEST_F(UserDefaultTest, AStoreWrittenEarlierIsReadBack) {
    kvlma::test::writeFile(tempPath() / "UserDefault.json", R"({"fontPath":"a.ttf","n":"7"})");
    auto* store = engine::UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("fontPath"), "a.ttf");
    EXPECT_EQ(store->getIntegerForKey("n"), 7);
}

TEST_F(UserDefaultTest, AnUnreadableStoreIsMovedAsideNotLost) {
    kvlma::test::writeFile(tempPath() / "UserDefault.json", "{not json");
    kvlma::test::LogCapture capture;
    auto* store = engine::UserDefault::getInstance();
    EXPECT_FALSE(store->hasKey("fontPath"));
    EXPECT_TRUE(capture.contains("is not a valid store"));
    EXPECT_EQ(kvlma::test::readFile(tempPath() / "UserDefault.json.corrupt"), "{not json");
    store->setStringForKey("fontPath", "b.ttf");
    EXPECT_EQ(kvlma::test::readFile(tempPath() / "UserDefault.json.corrupt"), "{not json");
}

}  // namespace
