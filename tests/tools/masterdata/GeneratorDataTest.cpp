// The generator's own data files: a broken one stops the generator with the file, line and column,
// and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/masterdata/Generator.h"
#include "tools/masterdata/Problem.h"

namespace {

namespace fs = std::filesystem;
using masterdata::generateDataSet;
using masterdata::generatorDataFolder;

// Binary mode keeps line ends as they are, so writing the text back changes only the intended
// bytes. A file that cannot be opened reads as "".
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const fs::path& path, const std::string& text) {
    // Truncating matters when the new text is shorter, as after dropLastRow: no tail of the old
    // content may remain.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Replaces the first occurrence of `from` in the file.
void replaceIn(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = readText(path);
    const auto at = text.find(from);
    // Stops a case whose text is no longer in the data file. It leaves only this helper, so the
    // caller runs on with the file unchanged.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    writeText(path, text);
}

// Drops the file's last record.
void dropLastRow(const fs::path& path) {
    std::string text = readText(path);
    // Removes the final line break so that rfind finds the one before the last record: "h\n1\n2\n"
    // becomes "h\n1\n". The file must end in a line break, and its last record must not contain
    // one.
    text.pop_back();
    text.resize(text.rfind('\n') + 1);
    writeText(path, text);
}

// One way to damage the data folder, with the start of the message it must cause.
struct Case {
    const char* name;
    std::function<void(const fs::path& data)> breakIt;
    const char* problem;
};

class GeneratorData : public kvlma::test::TempDirTest {};

TEST_F(GeneratorData, ABrokenFileIsNamedWithItsLineAndColumn) {
    const std::vector<Case> cases = {
        {"missing file", [](const fs::path& d) { fs::remove(d / "artifact_kinds.csv"); },
         "artifact_kinds.csv: cannot be read"},
        {"a row too few", [](const fs::path& d) { dropLastRow(d / "achievement_kinds.csv"); },
         "achievement_kinds.csv: needs 11 rows"},
        {"rows out of order", [](const fs::path& d) { replaceIn(d / "heroes.csv", "\n2,", "\n3,"); },
         "heroes.csv:3: column id: must be 2"},
        {"not a number", [](const fs::path& d) { replaceIn(d / "artifact_kinds.csv", ",10,-30,1,3", ",10,-30s,1,3"); },
         "artifact_kinds.csv:2: column per_level: not a number"},
        {"not a flag", [](const fs::path& d) { replaceIn(d / "enemy_kinds.csv", "plains.,0", "plains.,yes"); },
         "enemy_kinds.csv:2: column flying: must be 0 or 1"},
        {"missing column", [](const fs::path& d) { replaceIn(d / "themes.csv", "place_tw", "place_zh"); },
         "themes.csv: column place_tw: the column is missing"},
        {"a field too few", [](const fs::path& d) { replaceIn(d / "shop_items.csv", "\n1,0,50,", "\n1,0,"); },
         "shop_items.csv:2: has 14 fields, the header 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = tempPath() / c.name / "data";
        const fs::path out = tempPath() / c.name / "out";
        fs::create_directories(data);
        // Each case damages its own fresh copy, so no fault carries over to the next and the real
        // data files stay intact.
        fs::copy(generatorDataFolder(), data, fs::copy_options::recursive);
        c.breakIt(data);
        try {
            generateDataSet(out, {}, data);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "generated from broken data";
        } catch (const masterdata::MasterDataError& error) {
            ASSERT_EQ(error.problems().size(), 1u);
            // Compares only as many characters as the expected text has, so a message may go on
            // with further detail.
            EXPECT_EQ(error.problems()[0].text().substr(0, std::string(c.problem).size()), c.problem);
        }
        // The test never creates this folder, so its absence shows that the failed run left not
        // even an empty one.
        EXPECT_FALSE(fs::exists(out)) << "nothing is written";
    }
}

}  // namespace
