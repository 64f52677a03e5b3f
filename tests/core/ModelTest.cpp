// What every master-data model shares: the master database, the cache and the language columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <sqlite3.h>

#include "game/core/SQLite.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/EnemyGroupModel.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/online/KvlAPI.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;

class ModelBase : public kvlma::test::MasterDataTest {
protected:
    // The tests below write through the models' connection; its transaction is dropped here, while
    // the codec can still read the journal (a rollback at process exit would come too late).
    void TearDown() override { SQLiteManager::getInstance()->close(KvlAPI::getDataDbPath()); }

    // Runs a statement on the models' own connection (inside its open transaction).
    static void execOnMasterDb(const std::string& sql) {
        // A model must have opened the connection first: get() hands out what is already open and
        // answers null otherwise, as the first test below checks. The change is never committed,
        // so it lasts only until the connection is closed.
        auto stmt = SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath())->prepare(sql);
        stmt->exec();
    }
};

// The error comes from getInstance() itself, before any lookup, and names the full path. SQLite
// creates a missing file by default when it opens one. An empty data.db left behind like that
// would pass for a master database later, so the test checks that neither a file nor a connection
// remains.
TEST_F(ModelBase, AMissingMasterDatabaseIsAnErrorAndStaysMissing) {
    try {
        LevelModel::getInstance();
        FAIL() << "a model opened a missing data.db";
    } catch (const SQLiteError& error) {
        EXPECT_NE(std::string(error.what()).find(KvlAPI::getDataDbPath() + " does not exist"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dataDbPath()));
    EXPECT_EQ(SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath()), nullptr);

    // Once the assets have brought it, the model opens.
    writeMasterData(MasterDataFixture().table("levels", "id\n1\n"));
    // The failed first attempt is not remembered: the same getInstance() call succeeds as soon as
    // the file is there.
    EXPECT_NE(LevelModel::getInstance()->get(1), nullptr);
}

// The file is built with a key the models do not use. That has to end in an exception, because a
// null would look like a level that merely has no row.
TEST_F(ModelBase, AWrongKeyFailsAtTheFirstQuery) {
    MasterDataFixture().table("levels", "id\n1\n").build(dataDbPath(), "some-other-key-0123456789abcdefg");
    EXPECT_THROW(LevelModel::getInstance()->get(1), SQLiteError);
}

TEST_F(ModelBase, AHitReturnsTheSameRecordWithoutAQuery) {
    writeMasterData(MasterDataFixture().table("levels", "id,reset_relic\n1,10\n2,20\n"));
    LevelModel* model = LevelModel::getInstance();
    const LevelEntity* first = model->get(1);
    ASSERT_NE(first, nullptr);

    // With the table emptied, the two lookups below tell the cache from the database: level 1 was
    // read before and keeps its address and contents, while level 2 was not and comes back null.
    execOnMasterDb("DELETE FROM levels");
    EXPECT_EQ(model->get(1), first);  // from the cache: the row is gone from the table
    EXPECT_EQ(first->reset_relic, 10);
    EXPECT_EQ(model->get(2), nullptr);  // never read, so it is really gone
}

// Counts the statements run on the models' connection whose text names the table.
class QueryCounter {
public:
    // The spaces around the name make it match as a whole word, so "levels" does not count a query
    // on npc_levels. The match is on exact text: a query that ends right after the table name
    // would not be counted. The connection must already be open, since its handle is taken here.
    explicit QueryCounter(std::string table) : needle("FROM " + std::move(table) + " ") {
        handle = SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath())->handle();
        // SQLite reports a statement when it starts to run, not when it is prepared, so a reused
        // statement counts once for each run. A connection holds only one trace callback, and a
        // second counter on it would replace the first, so two must not overlap.
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &QueryCounter::onStatement, this);
    }
    // SQLite holds a raw pointer to this object, so the callback has to be removed before the
    // object goes. For the same reason the counter cannot be copied.
    ~QueryCounter() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
    QueryCounter(const QueryCounter&) = delete;
    QueryCounter& operator=(const QueryCounter&) = delete;
    int count() const { return runs; }

private:
    // A static function, because SQLite takes a plain C callback; the object comes back through
    // the context pointer. For this kind of event the last argument is the SQL text.
    static int onStatement(unsigned, void* self, void*, void* text) {
        auto* counter = static_cast<QueryCounter*>(self);
        if (std::string(static_cast<const char*>(text)).find(counter->needle) != std::string::npos) ++counter->runs;
        return 0;
    }
    sqlite3* handle = nullptr;
    std::string needle;
    int runs = 0;
};

struct MissCase {
    const char* name;
    const char* table;
    const char* line;  // the read-error line, empty for a silent model
    // True when the model answers in its own way that the row is missing: a null, a group without
    // slots, or the end of the levels.
    std::function<bool()> lookUpIsEmpty;
};

// Five lookups of the same missing row must cost one query and at most one log line, so the miss
// itself has to be cached.
TEST_F(ModelBase, AMissingRowIsAskedForAndLoggedOnce) {
    writeMasterData(MasterDataFixture()
                        .table("levels", "id\n1\n")
                        .table("players", "id,level\n1,1\n")
                        .table("npc_levels", "id,npc_id,level\n1,3,1\n")
                        .table("enemy_groups", "id\n1\n")
                        .table("enemy_group_contents", "id,enemy_group_id\n1,1\n"));
    // The two cases on the levels table must ask for different rows. The first asks for level 7,
    // the second for level 2, the one after level 1. If both asked for the same row, the first
    // would leave the miss in the cache and the second would count no query instead of one.
    const MissCase cases[] = {
        {"level", "levels", "", [] { return LevelModel::getInstance()->get(7) == nullptr; }},
        {"end of level", "levels", "", [] { return LevelModel::getInstance()->isEndOfLevel(1); }},
        {"player level", "players", "PlayerEntity 読み込みエラー",
         [] { return PlayerModel::getInstance()->get(2) == nullptr; }},
        {"hero level", "npc_levels", "NpcLevelEntity 読み込みエラー",
         [] { return NpcLevelModel::getInstance()->get(3, 2) == nullptr; }},
        {"enemy group", "enemy_groups", "EnemyGroupEntity 読み込みエラー",
         [] { return EnemyGroupModel::getInstance()->get(9).contents.empty(); }},
    };
    LevelModel::getInstance();  // the models' connection is open
    for (const MissCase& c : cases) {
        SCOPED_TRACE(c.name);
        QueryCounter queries(c.table);
        LogCapture log;
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(c.lookUpIsEmpty());
        EXPECT_EQ(queries.count(), 1);
        const bool logged = *c.line != '\0';
        EXPECT_EQ(log.count(c.line), logged ? 1u : 0u);
        // The total also rules out lines with any other text.
        EXPECT_EQ(log.lines().size(), logged ? 1u : 0u);
    }
}

TEST_F(ModelBase, RowsNeverAskedForBeforeReuseOnePreparedStatement) {
    writeMasterData(MasterDataFixture().table("levels", "id,reset_relic\n1,10\n2,20\n3,30\n"));
    LevelModel* model = LevelModel::getInstance();
    // Three different ids, so none of these lookups can be answered from the cache and each one
    // runs the query.
    for (int id = 1; id <= 3; ++id) ASSERT_NE(model->get(id), nullptr) << id;
    EXPECT_EQ(model->get(3)->reset_relic, 30);

    sqlite3* db = SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath())->handle();
    int statements = 0;
    // Walks every prepared statement of the connection; passing null asks for the first one.
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt != nullptr; stmt = sqlite3_next_stmt(db, stmt)) {
        if (std::string(sqlite3_sql(stmt)).find("FROM levels ") == std::string::npos) continue;
        ++statements;
        // The final 0 reads the counter without resetting it. It stays at 3 although get(3) was
        // called twice, because the second call was a cache hit.
        EXPECT_EQ(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_RUN, 0), 3);
        EXPECT_EQ(sqlite3_stmt_busy(stmt), 0) << "left reset between reads";
    }
    EXPECT_EQ(statements, 1);
}

TEST_F(ModelBase, ANewMasterDatabaseForgetsTheMissingRows) {
    writeMasterData(MasterDataFixture().table("levels", "id\n1\n"));
    LevelModel* model = LevelModel::getInstance();
    EXPECT_EQ(model->get(7), nullptr);
    // The row now exists on the connection the model reads from, yet the earlier miss still wins.
    // The value 70 differs from the 77 in the new file below, so the last check shows which
    // database answered.
    execOnMasterDb("INSERT INTO levels (id, reset_relic) VALUES (7, 70)");
    EXPECT_EQ(model->get(7), nullptr);  // remembered as missing for the rest of this database

    // Drops the cached misses along with the old database. The model pointer taken before stays
    // valid and is used again below.
    Model::releaseMasterDatabase();  // what a download does before it brings a new data.db
    writeMasterData(MasterDataFixture().table("levels", "id,reset_relic\n1,10\n7,77\n"));
    ASSERT_NE(model->get(7), nullptr);
    EXPECT_EQ(model->get(7)->reset_relic, 77);
}

TEST_F(ModelBase, ModelsShareOneConnection) {
    writeMasterData(MasterDataFixture().table("levels", "id\n1\n").table("player_class_effect", "id,name\n0,突撃兵\n"));
    LevelModel::getInstance()->get(1);
    PlayerClassModel::getInstance()->get(0);
    SQLite* shared = SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath());
    ASSERT_NE(shared, nullptr);
    // The models have only read so far, so the transaction does not come from a write. It is why a
    // change made through this connection stays uncommitted, but visible to every model, until the
    // connection closes.
    EXPECT_TRUE(shared->isInTransaction());
}

struct LanguageCase {
    int savedCode;  // -1: nothing saved
    const char* expectedName;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of LanguageCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << "language_type " << c.savedCode; }

// ModelBase already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ModelLanguage : public ModelBase, public testing::WithParamInterface<LanguageCase> {};

TEST_P(ModelLanguage, LocalisedColumnsFollowTheSavedLanguage) {
    // The base name and name_cn hold the same text, so codes 9 and 19 expect the same string.
    writeMasterData(MasterDataFixture().table("player_class_effect",
                                              "id,name,name_en,name_tw,name_cn,description,description_en\n3,重装兵,"
                                              "Heavy Trooper,重裝兵,重装兵,日本語,English\n"));
    if (GetParam().savedCode >= 0) SaveDataManager::getInstance()->set("language_type", GetParam().savedCode);
    const PlayerClassEntity* row = PlayerClassModel::getInstance()->get(3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, GetParam().expectedName);
    EXPECT_EQ(row->id, 3);
}

// GoogleTest allows only letters, digits and underscores in these names, so -1 cannot become
// "Code-1" and gets a word of its own. The names must also be unique, which they are as long as no
// code is listed twice.
std::string codeName(const testing::TestParamInfo<LanguageCase>& info) {
    return info.param.savedCode < 0 ? std::string("NothingSaved") : "Code" + std::to_string(info.param.savedCode);
}

// 0 and 20 lie right beside the Chinese codes 1 and 19, so a check by range instead of by exact
// code would fail here.
INSTANTIATE_TEST_SUITE_P(Codes, ModelLanguage,
                         testing::Values(LanguageCase{9, "重装兵"},         // Japanese: the base column
                                         LanguageCase{1, "重裝兵"},         // Chinese: Traditional
                                         LanguageCase{19, "重装兵"},        // Simplified Chinese (_cn)
                                         LanguageCase{0, "Heavy Trooper"},  // any other code: English
                                         LanguageCase{20, "Heavy Trooper"},
                                         LanguageCase{-1, "Heavy Trooper"}),  // nothing saved yet
                         codeName);

// The argument is a position in the list of languages, not a saved language_type code. Position 1
// is English, while the saved code 1 means Traditional Chinese, which is position 2. Positions
// past either end give the base column instead of failing.
TEST(ModelSuffix, IndexOutsideTheLanguagesReadsTheBaseColumn) {
    EXPECT_EQ(Model::suffixForLanguage(0), "");
    EXPECT_EQ(Model::suffixForLanguage(1), "_en");
    EXPECT_EQ(Model::suffixForLanguage(2), "_tw");
    EXPECT_EQ(Model::suffixForLanguage(3), "_cn");
    EXPECT_EQ(Model::suffixForLanguage(4), "");
    EXPECT_EQ(Model::suffixForLanguage(-1), "");
}

}  // namespace
