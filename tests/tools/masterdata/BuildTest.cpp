/*
 * Builds encrypted SQLite databases from CSV sources and reads them back through the codec to
 * check rows, types and defaults. The Build tests call the builder directly, and the Command tests
 * run the program through the shell and judge its exit status and captured output. Tests that need
 * broken input generate a fresh data set in the temporary folder and damage that, so the committed
 * sources stay untouched. Failed builds are checked for what they leave on disk as well as for
 * their messages.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "sqlcodec/sqlcodec.h"
#include "tests/support/TempDir.h"
#include "tools/masterdata/Builder.h"
#include "tools/masterdata/Generator.h"
#include "tools/masterdata/Problem.h"

namespace masterdata {
namespace {

using kvlma::test::readFile;
using kvlma::test::sourcePath;
using kvlma::test::TempDirTest;
using kvlma::test::writeFile;

const std::string kKey = "test-master-key-0123456789abcdef";

// Read-only access to a built database through the codec.
class Database {
public:
    // The order matters: the codec is registered before the file is opened, and the key is set
    // before the first statement runs. An empty key skips the keying step. A wrong key is not
    // noticed here but at the first query.
    Database(const std::filesystem::path& path, const std::string& key) {
        if (sqlcodec_register() != SQLITE_OK) throw std::runtime_error("the codec cannot be registered");
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path.string());
        }
        if (!key.empty() && sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
            throw std::runtime_error("cannot key " + path.string());
    }
    ~Database() { sqlite3_close(db_); }

    // The first column of every row, as text; throws the SQLite message on a failure.
    std::vector<std::string> column(const std::string& sql) const {
        // Stays null when the prepare fails, so that path has nothing to finalize.
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        std::vector<std::string> out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // SQLite returns a null pointer for NULL, which is stored as "", so callers cannot
            // tell NULL from empty text.
            const auto* text = sqlite3_column_text(stmt, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        // Runs before the result is judged, so the statement is released whether the loop ended
        // normally or on an error.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        return out;
    }
    // A query without rows makes at(0) throw std::out_of_range, which fails the test instead of
    // reading past the end.
    std::string one(const std::string& sql) const { return column(sql).at(0); }

private:
    sqlite3* db_ = nullptr;
};

class Build : public TempDirTest {};

TEST_F(Build, TheFullDataSetBuildsEncrypted) {
    const auto db = tempPath() / "data.db";
    buildFromFolder(sourcePath("assets/masterdata"), db, kKey);
    // A plain SQLite file starts with these 15 characters, so their absence shows that the header
    // is encrypted too.
    EXPECT_NE(readFile(db).substr(0, 15), "SQLite format 3");

    const Database data(db, kKey);
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM levels"), "1000");
    EXPECT_EQ(data.one("SELECT MAX(id) FROM levels"), "1000");
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM worlds"), "100");
    EXPECT_GE(std::stoi(data.one("SELECT COUNT(*) FROM enemys")), 30);
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM Npcs"), "10");
    // GROUP BY yields a row only for heroes that have skills, so ten times "9" proves that none of
    // the ten is left out.
    EXPECT_EQ(data.column("SELECT COUNT(*) FROM npc_skills GROUP BY npc_id"), std::vector<std::string>(10, "9"));
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM player_class_effect"), "4");
    EXPECT_EQ(data.column("SELECT skill_id FROM player_skills WHERE level = 0"),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(data.one("SELECT COUNT(DISTINCT achievements_id) FROM achievements"), "11");
    EXPECT_EQ(data.one("SELECT COUNT(DISTINCT artifact_id) FROM artifacts"), "26");
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM virtual_items"), "5");
    EXPECT_EQ(data.one("SELECT title_en FROM help_backup_savedata WHERE id = 14"), "Backing Up Your Data");
    // The rows above id 5000 must match skill 1's highest level in number, so a change to one
    // table needs the other changed as well.
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM bullets WHERE id > 5000"),
              data.one("SELECT MAX(level) FROM player_skills WHERE skill_id = 1"));
    // Columns keep their types: a mantissa reads back as a real, an exponent as an integer.
    EXPECT_EQ(data.one("SELECT typeof(hp) || ',' || typeof(hp_exponential) FROM levels WHERE id = 1"), "real,integer");
}

TEST_F(Build, AWrongKeyCannotReadIt) {
    const auto db = tempPath() / "data.db";
    buildFromFolder(sourcePath("assets/masterdata"), db, kKey);
    // As long as kKey, 32 characters, so the two keys differ in content and not in length. The
    // constructor still succeeds; the query is what throws.
    const Database wrong(db, "another-key-0123456789abcdefghij");
    EXPECT_THROW(wrong.one("SELECT COUNT(*) FROM levels"), std::runtime_error);
}

TEST_F(Build, TheCommittedSourcesAreTheGeneratorsOutput) {
    generateDataSet(tempPath() / "generated");
    std::set<std::string> generated;
    for (const auto& entry : std::filesystem::directory_iterator(tempPath() / "generated")) {
        const std::string name = entry.path().filename().string();
        generated.insert(name);
        EXPECT_EQ(readFile(entry.path()), readFile(sourcePath("assets/masterdata/" + name)))
            << name << " differs from the generator: run masterdata generate --out assets/masterdata";
    }
    // Guards the loop above, which would pass without comparing anything if the generator wrote no
    // files.
    EXPECT_EQ(generated.size(), 19u);
}

TEST_F(Build, BrokenDataWritesNothingAndKeepsTheOldDatabase) {
    const auto source = tempPath() / "src";
    generateDataSet(source);
    std::string bullets = readFile(source / "bullets.csv");
    // The line break and comma tie the match to a whole id at the start of a row. Both texts are
    // five characters long, so the rest of the row stays as it was. If id 101 were gone, replace()
    // would throw on npos.
    bullets.replace(bullets.find("\n101,"), 5, "\nxx1,");
    writeFile(source / "bullets.csv", bullets);
    const auto db = tempPath() / "data.db";
    // This need not be a database: the test only asks whether the same bytes are there afterwards.
    writeFile(db, "previous build");

    try {
        buildFromFolder(source, db, kKey);
        FAIL() << "the build succeeded";
    } catch (const MasterDataError& error) {
        ASSERT_EQ(error.problems().size(), 1u);
        EXPECT_EQ(error.problems()[0].text(), "bullets.csv:2: column id: \"xx1\" is not a 32-bit integer");
    }
    EXPECT_EQ(readFile(db), "previous build");
    EXPECT_FALSE(std::filesystem::exists(db.string() + ".tmp"));
}

TEST_F(Build, MissingAndStrayFilesAreNamed) {
    const auto source = tempPath() / "src";
    generateDataSet(source);
    std::filesystem::remove(source / "sounds.csv");
    // With sounds.csv removed, this acts like a misspelled file name and must give two problems in
    // one exception: the stray file and the missing one. The set makes their order irrelevant.
    writeFile(source / "soundz.csv", "name\n");
    try {
        checkFolder(source);
        FAIL() << "the check passed";
    } catch (const MasterDataError& error) {
        std::set<std::string> problems;
        for (const auto& p : error.problems()) problems.insert(p.text());
        EXPECT_EQ(problems, (std::set<std::string>{"soundz.csv: is not a master table", "sounds.csv: is missing"}));
    }
}

TEST_F(Build, FixturesHoldOnlyTheGivenRowsAndEveryTable) {
    const auto db = tempPath() / "fixture.db";
    buildFixture({{"levels", "id,hp,hp_exponential\n1,1.5,3\n2,2.5,0\n"}, {"sounds", "name\nse/a.wav\n"}}, db, kKey);
    const Database data(db, kKey);
    // Left-out columns must hold 0 or empty text, not NULL: in SQL one NULL operand turns the
    // whole || chain into NULL, and column() would then return "" instead of "1:1.5:0:".
    EXPECT_EQ(data.column("SELECT id || ':' || hp || ':' || enemy_group_id_1 || ':' || boss_bg_resource FROM levels"),
              (std::vector<std::string>{"1:1.5:0:", "2:2.5:0:"}));
    // Tables that were not passed in still exist, only without rows; a missing table would make
    // the query throw.
    EXPECT_EQ(data.one("SELECT COUNT(*) FROM artifacts"), "0");
    EXPECT_EQ(data.one("SELECT importance FROM sounds"), "0");
}

// The command line: exit status, messages on standard error, the key from a file.
class Command : public TempDirTest {
protected:
    // Runs the program and returns its exit status, or -1 if it did not exit normally. The
    // arguments reach the shell unquoted, so paths must not contain spaces. Each run overwrites
    // out.txt and err.txt, so err() shows the latest run only.
    int run(const std::string& arguments) {
        const std::string command = std::string(MASTERDATA_EXE) + " " + arguments + " >" +
                                    (tempPath() / "out.txt").string() + " 2>" + (tempPath() / "err.txt").string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return readFile(tempPath() / "err.txt"); }
};

TEST_F(Command, BuildsWithTheKeyFromAFile) {
    // The file ends in a line break that is not part of the key: the database is opened below with
    // kKey alone.
    writeFile(tempPath() / "key", kKey + "\n");
    // The "out" folder has not been made by the test, so the program has to create it.
    const auto db = tempPath() / "out" / "data.db";
    ASSERT_EQ(run("build --src " + sourcePath("assets/masterdata").string() + " --out " + db.string() + " --key-file " +
                  (tempPath() / "key").string()),
              0)
        << err();
    EXPECT_EQ(Database(db, kKey).one("SELECT COUNT(*) FROM worlds"), "100");
    EXPECT_EQ(readFile(tempPath() / "out.txt").find(kKey), std::string::npos);
}

TEST_F(Command, ReportsEveryProblemAndFails) {
    const auto source = tempPath() / "src";
    generateDataSet(source);
    std::string npcs = readFile(source / "Npcs.csv");
    npcs.replace(npcs.find("\n10,"), 4, "\n12,");
    writeFile(source / "Npcs.csv", npcs);
    EXPECT_EQ(run("build --src " + source.string() + " --out " + (tempPath() / "data.db").string()), 1);
    EXPECT_NE(err().find("Npcs.csv:11: column id: hero id 12 is outside 1 to 10"), std::string::npos) << err();
    EXPECT_NE(err().find("npc_levels.csv"), std::string::npos) << "hero 10's level rows lose their hero";
    EXPECT_FALSE(std::filesystem::exists(tempPath() / "data.db"));
    // A missing --out is a mistake in the call and gives 2, while bad data gave 1 above.
    EXPECT_EQ(run("build --src " + source.string()), 2);
}

}  // namespace
}  // namespace masterdata
