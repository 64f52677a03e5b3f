// The shared reading and JSON parsing of the engine's data files.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/DataFile.h"
#include "engine/base/FileUtils.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::TempDirTest;

class DataFileTest : public TempDirTest {};

TEST_F(DataFileTest, ReadsThroughTheSearchPathsOrSaysTheFileIsNotFound) {
    kvlma::test::writeFile(tempPath() / "old" / "ui" / "a.json", "old");
    kvlma::test::writeFile(tempPath() / "new" / "ui" / "a.json", "new");
    auto* files = engine::FileUtils::getInstance();
    files->addSearchPath((tempPath() / "old").string());
    files->addSearchPath((tempPath() / "new").string());  // the last added is searched first

    std::string error = "untouched";
    EXPECT_EQ(engine::readDataFile("ui/a.json", &error), "new");
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(engine::readDataFile("ui/b.json", &error));
    EXPECT_EQ(error, "ui/b.json: file not found");
    EXPECT_FALSE(engine::readDataFile("ui", nullptr));  // a folder is no file; no error text asked for
}

TEST_F(DataFileTest, ParsesJsonWithCommentsAndNamesTheSourceAndOffsetOfAnError) {
    rapidjson::Document doc;
    std::string error;
    ASSERT_TRUE(engine::parseJsonDocument(doc, "// a layout\n{\"a\": /* one */ 1}", "x.csb", &error));
    EXPECT_EQ(doc["a"].GetInt(), 1);
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(engine::parseJsonDocument(doc, "{\"a\": }", "lumaform/x.csb", &error));
    EXPECT_EQ(error, "lumaform/x.csb: not valid JSON at offset 6 (Invalid value.)");
    // A nesting far deeper than any stack would take is refused, not a crash.
    EXPECT_FALSE(engine::parseJsonDocument(doc, std::string(200000, '[') + "0", "deep.json", &error));
    EXPECT_EQ(error.rfind("deep.json: not valid JSON at offset 200001", 0), 0u) << error;
}

}  // namespace
