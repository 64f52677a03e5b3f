// The diamond log through the persistent request queue: rows in request_queue.db, sent one at a
// time, oldest first, deleted on an accepting answer; a failure stops the chain until the next launch.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using kvlma::test::LogCapture;
using namespace std::chrono_literals;

// requestQueueSending is static and marks a running chain. Setting it to false by hand stands for
// a restart of the process, since the rows stay in the file while the flag would start afresh.
class KvlAPIRequestQueue : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        user = signedInUser();
    }

    // The "before_pay" of every record the server kept, in arrival order.
    std::vector<std::string> loggedBeforePay() const {
        // The tests give each record its own "before_pay" and use it as a label to follow the
        // order. A record without the field makes at() throw.
        std::vector<std::string> values;
        for (const auto& record : server->store().diamondLogs()) values.push_back(record.fields.at("before_pay"));
        return values;
    }

    gameserver::NewUser user;
};

// The 503 keeps the row in the queue so that its content can be examined; the second half then
// delivers that row as the next launch would.
TEST_F(KvlAPIRequestQueue, ARecordIsOneRowOfTheQueueSentAndDeletedOnOk) {
    server->setFault(Endpoint::DiamondLog, apitest::statusFault(503));
    // The "after" values of the record come from these counts in the store, 5 and 17, whereas the
    // "before" values are the arguments of updateDiamond, "0" and "12".
    store()->setPurchasedDiamondCount(5);
    store()->setFreeDiamondCount(17);
    store()->confirmSQLite();
    KvlAPI::updateDiamond(KvlAPI::PURCHASE_SUCCESS, "0", "12");
    settle();

    // A row holds everything needed to send it later: name, method, full URL, query fields and
    // form fields, the last two as JSON. The token is stored with the row, so a later send uses
    // the one from the time of queueing.
    ASSERT_EQ(queueRows(), (std::vector<std::string>{
                               "Diamond|post|" + server->baseUrl() + "api/diamondlog/|{\"token\":\"" + user.token +
                               "\"}|{\"after_free\":\"17\",\"after_pay\":\"5\",\"before_free\":\"12\",\"before_pay\":"
                               "\"0\",\"os\":\"2\",\"type\":\"2\"}"}));
    const auto request = only(Endpoint::DiamondLog);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/diamondlog/");
    EXPECT_EQ(request.rawQuery, "token=" + user.token);
    EXPECT_EQ((std::map<std::string, std::string>(request.form.begin(), request.form.end())),
              (std::map<std::string, std::string>{{"type", "2"},
                                                  {"os", "2"},
                                                  {"before_pay", "0"},
                                                  {"after_pay", "5"},
                                                  {"before_free", "12"},
                                                  {"after_free", "17"}}));
    EXPECT_TRUE(KvlAPI::requestQueueSending) << "a failed send keeps the flag for the rest of the process";

    server->clearFaults();
    KvlAPI::requestQueueSending = false;  // the next launch
    KvlAPI::sendAllRequestQueue(false);
    settle();
    EXPECT_TRUE(queueRows().empty());
    EXPECT_FALSE(KvlAPI::requestQueueSending);
    // One record in total: the attempt answered with 503 stored nothing, and the resend arrived
    // once.
    EXPECT_EQ(server->store().diamondLogs().size(), 1u);
}

// The first record starts a send that fails, and the flag stays set. The two others are only
// written as rows, and a restart then delivers the three in the order they were made.
TEST_F(KvlAPIRequestQueue, RowsMadeOfflineGoInOrderAtTheNextLaunch) {
    server->setFault(Endpoint::DiamondLog, apitest::statusFault(500));
    LogCapture log;
    for (const char* before : {"1", "2", "3"}) KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, before, "0");
    settle();
    EXPECT_EQ(queueRows().size(), 3u);
    EXPECT_EQ(count(Endpoint::DiamondLog), 1u) << "no further send after the failure";
    EXPECT_TRUE(log.contains("500, "));

    // Still the same process: nothing is sent.
    server->clearFaults();
    // Returns without a request, because the flag left by the failed send still says that a chain
    // is running.
    KvlAPI::sendAllRequestQueue(false);
    settle();
    EXPECT_EQ(count(Endpoint::DiamondLog), 1u);

    KvlAPI::requestQueueSending = false;  // the next launch
    KvlAPI::sendAllRequestQueue(false);
    settle();
    EXPECT_EQ(loggedBeforePay(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(queueRows().empty());
    EXPECT_FALSE(KvlAPI::requestQueueSending);
}

// While a send is under way, new records only add rows. The running chain picks them up after its
// answer, without another call to start it.
TEST_F(KvlAPIRequestQueue, ARecordMadeDuringASendWaitsForTheRowsBeforeIt) {
    gameserver::Fault slow;
    slow.delay = 300ms;
    server->setFault(Endpoint::DiamondLog, slow);
    KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, "1", "0");
    // Waits until the first request has reached the server. The 300 ms delay then leaves time to
    // add two records before its answer.
    ASSERT_TRUE(server->waitForRequests(Endpoint::DiamondLog, 1, 5s));
    KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, "2", "0");
    KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, "3", "0");
    EXPECT_EQ(mlt::Http::inFlight(), 1) << "one queue request at a time";
    // Three rows, because the one being sent stays in the file until its answer accepts it; an
    // interrupted send loses nothing.
    EXPECT_EQ(queueRows().size(), 3u);

    settle();
    EXPECT_EQ(loggedBeforePay(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(count(Endpoint::DiamondLog), 3u);
    EXPECT_TRUE(queueRows().empty());
    EXPECT_FALSE(KvlAPI::requestQueueSending);
}

// The test for acceptance is the text "ok", with its quotes, anywhere in the body, not the value
// of status. An "ng" answer with "ok" in its data thus deletes the row, while a 204 without a body
// keeps it.
TEST_F(KvlAPIRequestQueue, OnlyABodyWithAQuotedOkDeletesTheRow) {
    struct Case {
        const char* name;
        gameserver::Fault fault;
        bool deleted;
    };
    const Case cases[] = {
        {"ok inside another member", apitest::customFault(R"({"status":"ng","data":{"result":"ok"}})"), true},
        {"refused", apitest::customFault(R"({"status":"ng","data":"invalid_request"})"), false},
        {"html page", apitest::bodyFault(gameserver::BodyFault::Html), false},
        {"empty body", apitest::bodyFault(gameserver::BodyFault::Empty), false},
        {"server error", apitest::statusFault(500), false},
        {"no content", apitest::statusFault(204), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->setFault(Endpoint::DiamondLog, c.fault);
        // The case before may have left the flag set, and then this record would be queued but not
        // sent.
        KvlAPI::requestQueueSending = false;
        KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, "0", "0");
        settle();
        EXPECT_EQ(queueRows().empty(), c.deleted);
        // The flag mirrors the row: an accepted row ends the chain and clears it, any other
        // outcome leaves both in place.
        EXPECT_EQ(KvlAPI::requestQueueSending, !c.deleted);
        // Start the next case with an empty queue.
        server->clearFaults();
        KvlAPI::requestQueueSending = false;
        KvlAPI::sendAllRequestQueue(false);
        settle();
        // A leftover row would be sent first in the next case and take the fault meant for the new
        // one, so the loop stops here.
        ASSERT_TRUE(queueRows().empty());
    }
}

// A row the server accepted but the queue cannot delete would come first again: it is not sent again
// in this run, or the server would get the same record over and over.
TEST_F(KvlAPIRequestQueue, AnAcceptedRowThatCannotBeDeletedWaitsForTheNextLaunch) {
    // A normal record first, so that the request_queue table exists when the trigger is created on
    // it.
    KvlAPI::updateDiamond(KvlAPI::PURCHASE_SUCCESS, "0", "12");
    settle();
    ASSERT_EQ(server->store().diamondLogs().size(), 1u);
    {
        // The trigger aborts each DELETE on the table while inserts and reads go on working, which
        // gives a row that can be sent but not removed. The inner scope limits the life of this
        // second connection to the file.
        SQLite db(queuePath(), apitest::kKey);
        db.prepare("CREATE TRIGGER kept BEFORE DELETE ON request_queue BEGIN SELECT RAISE(ABORT, 'kept'); END")->exec();
    }
    LogCapture log;
    KvlAPI::updateDiamond(KvlAPI::PURCHASE_SUCCESS, "7", "12");
    settle(3s);
    // "7" appears once: the chain stopped after the failed deletion instead of reading the same
    // oldest row again.
    EXPECT_EQ(loggedBeforePay(), (std::vector<std::string>{"0", "7"}));
    EXPECT_EQ(queueRows().size(), 1u);
    EXPECT_TRUE(log.contains("was not removed"));
}

// Three rows are written straight into the store, past KvlAPI, with methods that updateDiamond
// does not produce here. One sendAllRequestQueue call then works through them.
TEST_F(KvlAPIRequestQueue, TheMethodColumnChoosesGetOrPost) {
    const std::string base = server->baseUrl();
    // A "get" row carries its form fields in the query; anything but "get" and "post" is sent as GET.
    ASSERT_TRUE(store()->pushRequestQueue("UserUpdate", "get", base + "api/user/", {{"token", user.token}},
                                          {{"extra", "a b"}}, ""));
    ASSERT_TRUE(store()->pushRequestQueue("UserUpdate", "DELETE", base + "api/user/", {{"token", user.token}}, {}, ""));
    ASSERT_TRUE(store()->pushRequestQueue("Diamond", "post", base + "api/diamondlog/", {{"token", user.token}},
                                          {{"type", "4"}}, ""));
    KvlAPI::sendAllRequestQueue(false);
    settle();

    const auto gets = server->requests(Endpoint::UserGet);
    ASSERT_EQ(gets.size(), 2u);
    // The form field has moved into the query, with its space encoded as %20.
    EXPECT_EQ(gets[0].rawQuery, "extra=a%20b&token=" + user.token);
    EXPECT_EQ(gets[1].rawQuery, "token=" + user.token);
    EXPECT_EQ(only(Endpoint::DiamondLog).form, (apitest::Pairs{{"type", "4"}}));
    // The row marked "DELETE" did not go out under that method to some route the server lacks; it
    // is the second GET above.
    EXPECT_EQ(count(Endpoint::Unmatched), 0u);
    EXPECT_TRUE(queueRows().empty());
}

}  // namespace
