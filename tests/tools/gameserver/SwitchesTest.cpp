/*
 * Puts faults on single endpoints of a running test server, sends HTTP requests and checks both
 * what the client receives and whether the server still did its work. The fixture gives one user
 * one undelivered compensation, so the pending count is the witness: 1 means the work was skipped,
 * 0 means the compensation was handed out. Replaced answers and stalls leave it at 1, while
 * damaged bodies follow work already done. The last test needs no server: it parses the text form
 * of the same faults and the endpoint names.
 */
#include <future>
#include <thread>

#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Switches : public ServerTest {
protected:
    void SetUp() override {
        // The base SetUp has to come first, since the lines after it already use the server.
        ServerTest::SetUp();
        user_ = newUser();
        // The two numbers come back as the strings "50" and "0" in the answer that the delay test
        // compares.
        server_->store().addCompensation(user_.id, 50, 0);
    }
    httplib::Result compensation() { return get("/api/compensation/", {{"token", user_.token}}); }
    // Reads the store directly and not over HTTP, so checking neither meets the fault nor hands
    // anything out.
    std::size_t pending() { return server_->store().pendingCompensations(user_.id); }

    NewUser user_;
};

TEST_F(Switches, DelayHoldsTheAnswerAndThenServesIt) {
    Fault fault;
    fault.delay = 300ms;
    server_->setFault(Endpoint::Compensation, fault);
    const auto start = Clock::now();
    auto result = compensation();
    // Only a lower bound: a busy machine can lengthen the wait but not shorten it, so load cannot
    // fail this check.
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(result->body, R"({"status":"ok","data":[{"diamond":"50","is_pay_diamond":"0"}]})");
}

TEST_F(Switches, StallNeverAnswersAndEndsAtItsLimitWithADroppedConnection) {
    Fault fault;
    fault.stall = true;
    // The limit lies between the two clients below: one gives up after 1 second, the other would
    // wait 10.
    fault.stallLimit = 2000ms;
    server_->setFault(Endpoint::Compensation, fault);

    // A client that gives up before the limit has seen no answer at all.
    auto impatient = makeClient(1);
    const auto start = Clock::now();
    EXPECT_FALSE(impatient->Get("/api/compensation/?token=" + user_.token));
    // 1900 ms is under the 2000 ms limit, so it was the client's own timeout that ended the call.
    EXPECT_LT(Clock::now() - start, 1900ms);
    // The request did arrive, which rules out a failed connection as the reason for the missing
    // answer.
    EXPECT_EQ(server_->requestCount(Endpoint::Compensation), 1u);

    // A patient one sees the connection dropped once the limit has passed: a transport failure.
    auto patient = makeClient(10);
    const auto again = Clock::now();
    EXPECT_FALSE(patient->Get("/api/compensation/?token=" + user_.token));
    EXPECT_GE(Clock::now() - again, 2000ms);
    // Staying below the patient client's 10 seconds shows that the server ended the call, not the
    // client's timeout.
    EXPECT_LT(Clock::now() - again, 8s);
    EXPECT_EQ(pending(), 1u);  // nothing was handed out
}

TEST_F(Switches, StopEndsAStalledRequestAtOnce) {
    Fault fault;
    fault.stall = true;  // the default limit is far longer than this test
    server_->setFault(Endpoint::Overwrite, fault);
    // The long client timeout leaves stop() as the only thing that can end the request within the
    // 5 seconds checked below.
    auto client = makeClient(60);
    // The lambda borrows client by reference. The future is declared after it and waits in its
    // destructor, so the request is over before the client goes away.
    auto stalled = std::async(std::launch::async, [&] { return client->Get("/api/savedata?token=" + user_.token); });
    // Without this wait stop() could run before the request arrived, and nothing would be stalled
    // yet.
    ASSERT_TRUE(server_->waitForRequests(Endpoint::Overwrite, 1, 5s));

    const auto start = Clock::now();
    server_->stop();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(server_->running());
    // The bounded wait comes before get(), which would otherwise block for as long as the request
    // hangs.
    ASSERT_EQ(stalled.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(stalled.get());
}

TEST_F(Switches, ErrorStatusesReplaceTheAnswerAndSkipTheWork) {
    for (int code : {500, 503, 404, 302, 201, 204}) {
        SCOPED_TRACE(code);
        Fault fault;
        fault.status = code;
        server_->setFault(Endpoint::Compensation, fault);
        auto result = compensation();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, code);
        // HTTP allows no body with a 204, so there is no page to look for.
        if (code != 204) {
            EXPECT_TRUE(result->body.starts_with("<!DOCTYPE html>"));
        }
        // Holds for 201 and 204 too: a success code set by a fault still hands nothing out.
        EXPECT_EQ(pending(), 1u);
    }
    server_->clearFault(Endpoint::Compensation);
    EXPECT_EQ(compensation()->status, 200);
    EXPECT_EQ(pending(), 0u);
}

TEST_F(Switches, ReplacedBodiesComeAsScripted) {
    struct Case {
        BodyFault body;
        int status;
        const char* contentType;
    };
    const Case cases[] = {{BodyFault::Html, 200, "text/html"},
                          {BodyFault::Empty, 200, "text/plain"},
                          {BodyFault::Binary, 200, "application/octet-stream"},
                          {BodyFault::Custom, 201, "application/json"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(bodyFaultName(c.body)));
        Fault fault;
        fault.body = c.body;
        // Status 0 leaves the code at 200, as the first three cases expect. The custom body is
        // paired with 201 to show that both settings work together.
        fault.status = c.body == BodyFault::Custom ? 201 : 0;
        fault.customBody = R"({"status":"ok","data":[]})";
        server_->setFault(Endpoint::Compensation, fault);
        auto result = compensation();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType);
        switch (c.body) {
            case BodyFault::Html:
                EXPECT_TRUE(result->body.starts_with("<!DOCTYPE html>"));
                break;
            case BodyFault::Empty:
                EXPECT_EQ(result->body, "");
                break;
            case BodyFault::Binary:
                EXPECT_EQ(result->body[0], '\0');
                EXPECT_TRUE(json(result).HasParseError());
                break;
            default:
                EXPECT_EQ(result->body, R"({"status":"ok","data":[]})");
                break;
        }
        // A replaced body skips the delivery, unlike the damaged bodies in the next test.
        EXPECT_EQ(pending(), 1u);
    }
}

TEST_F(Switches, DamagedBodiesFollowWorkThatWasDone) {
    const std::string catalog = R"({"a.zip": {"size": 10, "md5": "0123456789abcdef0123456789abcdef"}})";
    writeAsset("catalog.json", catalog);
    Fault truncated;
    truncated.body = BodyFault::Truncated;
    server_->setFault(Endpoint::Catalog, truncated);
    auto half = get("/catalog.json");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->status, 200);
    // The catalog is 66 bytes long, so the first 33 arrive and the cut falls inside the md5 value.
    EXPECT_EQ(half->body, catalog.substr(0, catalog.size() / 2));

    // The connection breaks mid-body: the client gets no answer, but the delivery happened.
    Fault disconnect;
    disconnect.body = BodyFault::Disconnect;
    server_->setFault(Endpoint::Compensation, disconnect);
    EXPECT_FALSE(compensation());
    EXPECT_EQ(pending(), 0u);
}

TEST_F(Switches, CountedFaultsRunOutAndEachEndpointHasItsOwn) {
    Fault fault;
    fault.status = 500;
    // Each endpoint counts for itself. Compensation answers 500, 500, then 200, while UserGet
    // still has both of its faults; it uses one, and clearFaults() drops the other.
    fault.remaining = 2;
    server_->setFault(Endpoint::Compensation, fault);
    server_->setFault(Endpoint::UserGet, fault);
    EXPECT_EQ(compensation()->status, 500);
    EXPECT_EQ(get("/api/savedata", {{"token", user_.token}})->status, 200);  // not switched
    EXPECT_EQ(compensation()->status, 500);
    EXPECT_EQ(compensation()->status, 200);
    EXPECT_EQ(get("/api/user/", {{"token", user_.token}})->status, 500);
    server_->clearFaults();
    EXPECT_EQ(get("/api/user/", {{"token", user_.token}})->status, 200);
}

TEST(FaultText, ParsesTheProgramsFlagSyntax) {
    auto full = parseFault("delay=250,stall=1500,status=503,body=disconnect,times=3");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->delay, 250ms);
    EXPECT_TRUE(full->stall);
    EXPECT_EQ(full->stallLimit, 1500ms);
    EXPECT_EQ(full->status, 503);
    EXPECT_EQ(full->body, BodyFault::Disconnect);
    EXPECT_EQ(full->remaining, 3);

    // The custom text holds a comma of its own and still arrives whole, so it is not split like
    // the other settings. It also selects BodyFault::Custom without a body= entry.
    auto custom = parseFault("status=201,custom={\"status\":\"ok\",\"data\":[1,2]}");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->body, BodyFault::Custom);
    EXPECT_EQ(custom->customBody, R"({"status":"ok","data":[1,2]})");

    auto stall = parseFault("stall");
    ASSERT_TRUE(stall);
    EXPECT_TRUE(stall->stall);
    // A bare stall takes the default limit of 30 seconds; stall=1500 above sets its own.
    EXPECT_EQ(stall->stallLimit, 30'000ms);

    // 99 and 600 lie just outside the accepted status codes, and a zero count or stall time is
    // refused rather than read as "off".
    for (const char* bad : {"delay=", "delay=-1", "status=99", "status=600", "body=custom", "body=xml", "times=0",
                            "speed=3", "stall=0"}) {
        std::string error;
        EXPECT_FALSE(parseFault(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }

    // An endpoint is found by its dotted name or by method and path; the path without its method
    // is refused.
    EXPECT_EQ(endpointFromName("ranking.reward"), Endpoint::RankingReward);
    EXPECT_EQ(endpointFromName("GET api/ranking/reward"), Endpoint::RankingRewardIds);
    EXPECT_EQ(endpointFromName("GET api/savedata"), Endpoint::Overwrite);
    EXPECT_FALSE(endpointFromName("api/savedata"));
}

}  // namespace
}  // namespace gameserver::test
