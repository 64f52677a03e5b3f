/*
 * Checks a key-value store kept as JSON and the plain file operations beneath it, with a temporary
 * folder as the writable path. Tests that need an existing store file write it before they ask for
 * the store, which then has to load what it finds. Results are read back both through the store
 * and straight from disk, so that what is in memory and what is saved are checked separately.
 */
#include <gtest/gtest.h>

#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

class UserDefaultTest : public kvlma::test::TempDirTest {
protected:
    // The path has to be set before a test asks for the store, since the store file is expected in
    // this folder.
    void SetUp() override { engine::FileUtils::getInstance()->setWritablePath(tempDir()); }
};

TEST_F(UserDefaultTest, ValuesLandInTheWritableFolderAtOnce) {
    auto* store = engine::UserDefault::getInstance();
    // tempDir() is joined to the name without a separator, so it has to end in one.
    EXPECT_EQ(store->getFilePath(), tempDir() + "UserDefault.json");
    EXPECT_EQ(store->getStringForKey("fontPath", "none"), "none");
    store->setStringForKey("fontPath", "lumaform/font/sourcehansans.ttf");
    store->setIntegerForKey("count", -12);
    store->setBoolForKey("seen", true);
    store->setFloatForKey("ratio", 0.75f);
    // The quotes, the backslash and the line break need escaping in JSON, in the key as well as in
    // the value.
    store->setStringForKey("quote \"and\" \\ back", "line\nbreak");
    EXPECT_EQ(store->getIntegerForKey("count"), -12);
    EXPECT_TRUE(store->getBoolForKey("seen"));
    EXPECT_EQ(store->getFloatForKey("ratio"), 0.75f);
    EXPECT_EQ(store->getIntegerForKey("fontPath", 5), 5);  // not a number: the default
    // Reading the file itself, with no flush call before it, shows that the setters have already
    // saved.
    const std::string file = kvlma::test::readFile(tempPath() / "UserDefault.json");
    EXPECT_NE(file.find("sourcehansans.ttf"), std::string::npos);
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(tempDir() + "UserDefault.json.tmp"));
    store->deleteValueForKey("count");
    EXPECT_FALSE(store->hasKey("count"));
    EXPECT_EQ(kvlma::test::readFile(tempPath() / "UserDefault.json").find("count"), std::string::npos);
}

TEST_F(UserDefaultTest, AStoreWrittenEarlierIsReadBack) {
    // The number is stored as text here: "7" still converts to 7, whereas a font path read as an
    // integer gives the default.
    kvlma::test::writeFile(tempPath() / "UserDefault.json", R"({"fontPath":"a.ttf","n":"7"})");
    auto* store = engine::UserDefault::getInstance();
    EXPECT_EQ(store->getStringForKey("fontPath"), "a.ttf");
    EXPECT_EQ(store->getIntegerForKey("n"), 7);
}

TEST_F(UserDefaultTest, AnUnreadableStoreIsMovedAsideNotLost) {
    kvlma::test::writeFile(tempPath() / "UserDefault.json", "{not json");
    // The capture has to exist before the store is first used, or the message logged on loading
    // would be missed.
    kvlma::test::LogCapture capture;
    auto* store = engine::UserDefault::getInstance();
    EXPECT_FALSE(store->hasKey("fontPath"));
    EXPECT_TRUE(capture.contains("is not a valid store"));
    EXPECT_EQ(kvlma::test::readFile(tempPath() / "UserDefault.json.corrupt"), "{not json");
    // This saves a new store file; the copy set aside must keep its old bytes.
    store->setStringForKey("fontPath", "b.ttf");
    EXPECT_EQ(kvlma::test::readFile(tempPath() / "UserDefault.json.corrupt"), "{not json");
}

}  // namespace

namespace {

class FileOperationsTest : public kvlma::test::TempDirTest {};

TEST_F(FileOperationsTest, PlainFileOperations) {
    auto* files = engine::FileUtils::getInstance();
    const std::string nested = tempDir() + "cache/default/lumaform";
    EXPECT_TRUE(files->createDirectory(nested));
    EXPECT_TRUE(files->isDirectoryExist(nested));
    const std::string file = nested + "/marker.txt";
    EXPECT_TRUE(files->writeStringToFile(std::string("0123456789"), file));
    // The length 4 is given because a string built from the literal alone would end at the zero
    // byte, after "ab". A size of 4 afterwards shows that nothing of the earlier ten bytes
    // remains.
    EXPECT_TRUE(files->writeStringToFile(std::string("ab\0c", 4), file));  // truncates; binary safe
    EXPECT_EQ(files->getFileSize(file), 4);
    EXPECT_EQ(files->readFile(file).value(), std::string("ab\0c", 4));
    EXPECT_FALSE(files->readFile(file + ".none").has_value());
    EXPECT_TRUE(files->writeStringToFileAtomically("new", file));
    EXPECT_EQ(files->readFile(file).value(), "new");
    // The atomic write does not create missing parent folders; it reports failure instead.
    EXPECT_FALSE(files->writeStringToFileAtomically("x", tempDir() + "missing/folder/f"));
    // Only the target is left behind: no temp files.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(nested)) ++entries;
    EXPECT_EQ(entries, 1u);
    // Absolute names resolve as they are; relative ones through the search paths.
    files->setSearchPaths({tempDir() + "cache/default/"});
    EXPECT_EQ(files->fullPathForFilename(file), file);
    EXPECT_EQ(files->fullPathForFilename("lumaform/marker.txt"), file);
    EXPECT_EQ(files->getStringFromFile("lumaform/marker.txt"), "new");
}

}  // namespace
