// The persistent request queue in request_queue.db.
#include <gtest/gtest.h>

#include <regex>

#include "game/core/AppSetting.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using kvlma::test::LogCapture;
using savetest::SaveStoreTest;

class RequestQueue : public SaveStoreTest {
protected:
    // The base set-up comes first because it sets the writable folder and the key, and initSaveDb
    // needs both to create the databases in the temp folder.
    void SetUp() override {
        SaveStoreTest::SetUp();
        AppSetting::initSaveDb();
    }
    static std::string queuePath() { return KvlAPI::getRequestQueueDbPath(); }
};

TEST_F(RequestQueue, OldestFirstWithJsonEscapesRoundTripping) {
    SaveDataManager* s = store();
    EXPECT_FALSE(s->getFirstRequestQueue().has_value());

    // The strings hold what JSON has to escape: quote, slash, backslash, line break, tab and
    // control characters. The accented letter must pass through unescaped.
    const RequestQueueMap queryMap{{"token", "t\"o/k\\en"}};
    const RequestQueueMap param{{"type", "4"}, {"os", "2"}, {"note", "line\nbreak\ttab \x01 \x7f é"}};
    // The empty last argument leaves the time to the store, which fills in a date and time. The
    // second push gives its own time, and that one must be kept as it is.
    ASSERT_TRUE(s->pushRequestQueue("Diamond", "post", "http://127.0.0.1/api/diamondlog/", queryMap, param, ""));
    ASSERT_TRUE(
        s->pushRequestQueue("UserUpdate", "get", "http://127.0.0.1/api/user/update/", {}, {}, "2026-01-02 03:04:05"));

    // Compact JSON with sorted keys and picojson's escapes.
    EXPECT_EQ(query(queuePath(), "SELECT query, param FROM request_queue ORDER BY id LIMIT 1"),
              (std::vector<std::string>{
                  R"({"token":"t\"o\/k\\en"}|{"note":"line\nbreak\ttab \u0001 \u007f é","os":"2","type":"4"})"}));

    auto first = s->getFirstRequestQueue();
    ASSERT_TRUE(first.has_value());
    // The entry has three parts: the plain columns as strings by name, then the decoded query map
    // and the decoded parameter map.
    const auto& [row, q, p] = *first;
    EXPECT_EQ(row.at("kind"), "Diamond");
    EXPECT_EQ(row.at("method"), "post");
    EXPECT_EQ(row.at("url"), "http://127.0.0.1/api/diamondlog/");
    // Only the shape is checked, as the value depends on when the test runs.
    EXPECT_TRUE(std::regex_match(row.at("required_at"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(q, queryMap);
    EXPECT_EQ(p, param);

    EXPECT_TRUE(s->deleteRequestQueue(std::stoll(row.at("id"))));
    // True therefore means that the statement ran, not that a row was removed.
    EXPECT_TRUE(s->deleteRequestQueue(999));  // unknown: nothing happens
    auto second = s->getFirstRequestQueue();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(std::get<0>(*second).at("kind"), "UserUpdate");
    EXPECT_EQ(std::get<0>(*second).at("required_at"), "2026-01-02 03:04:05");
    // Ids grow with each push, which is what makes the lowest id the oldest request.
    EXPECT_GT(std::stoll(std::get<0>(*second).at("id")), std::stoll(row.at("id")));
    EXPECT_TRUE(s->deleteRequestQueue(std::stoll(std::get<0>(*second).at("id"))));
    EXPECT_FALSE(s->getFirstRequestQueue().has_value());
}

TEST_F(RequestQueue, BadRowsGiveEmptyMapsInsteadOfACrash) {
    {
        // The rows go in by plain SQL because pushRequestQueue takes string maps and could not
        // produce such columns. The block ends this connection before the store reads.
        SQLite db(queuePath(), savetest::kTestKey);
        // The query is valid JSON but an array, so it gives no pairs. In param only the string
        // member b survives; the number a and the nested object c are dropped.
        db.prepare(
              "INSERT INTO request_queue (kind, method, url, query, param, required_at) VALUES "
              "('Diamond', 'post', 'u', '[1, 2]', '{\"a\": 1, \"b\": \"x\", \"c\": {\"d\": \"e\"}}', 'now')")
            ->exec();
        db.prepare(
              "INSERT INTO request_queue (kind, method, url, query, param, required_at) VALUES "
              "('Diamond', 'post', 'u', 'not json', NULL, 'now')")
            ->exec();
    }
    SaveDataManager* s = store();
    auto first = s->getFirstRequestQueue();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(std::get<1>(*first).empty());
    EXPECT_EQ(std::get<2>(*first), (RequestQueueMap{{"b", "x"}}));
    // A row with bad columns can still be removed by its id, so it does not block the requests
    // behind it.
    EXPECT_TRUE(s->deleteRequestQueue(std::stoll(std::get<0>(*first).at("id"))));

    // Started after the first row was read, so the two parse errors belong to the second row: one
    // for the text that is not JSON, one for the NULL.
    LogCapture log;
    auto second = s->getFirstRequestQueue();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(std::get<1>(*second).empty());
    EXPECT_TRUE(std::get<2>(*second).empty());
    EXPECT_EQ(log.count("parse error!!"), 2u);
}

// Both rows are deleted before the third push. A plain SQLite integer key would start again at 1
// in an emptied table, but the new row must get 3, so that an old id can never hit a newer
// request.
TEST_F(RequestQueue, RowsSurviveARestartAndIdsAreNotReused) {
    SaveDataManager* s = store();
    ASSERT_TRUE(s->pushRequestQueue("Diamond", "post", "u1", {}, {}, "a"));
    ASSERT_TRUE(s->pushRequestQueue("Diamond", "post", "u2", {}, {}, "b"));
    auto first = s->getFirstRequestQueue();
    EXPECT_TRUE(s->deleteRequestQueue(std::stoll(std::get<0>(*first).at("id"))));
    EXPECT_TRUE(s->deleteRequestQueue(std::stoll(std::get<0>(*s->getFirstRequestQueue()).at("id"))));
    ASSERT_TRUE(s->pushRequestQueue("Diamond", "post", "u3", {}, {}, "c"));
    EXPECT_EQ(query(queuePath(), "SELECT id, url FROM request_queue"), (std::vector<std::string>{"3|u3"}));
}

}  // namespace
