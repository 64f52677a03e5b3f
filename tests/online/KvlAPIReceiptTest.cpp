// Receipt validation: one verdict per call, true only for the status "ok".
#include <gtest/gtest.h>

#include <map>

#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using kvlma::test::LogCapture;
using namespace std::chrono_literals;

using KvlAPIReceipt = ApiTest;

// The first call goes to an unfaulted server and must give true. The same transaction is then
// repeated under each kind of failure, and each repeat must give exactly one false.
TEST_F(KvlAPIReceipt, TheReceiptTravelsUnchangedAndOkIsTheOnlyTrueVerdict) {
    const auto user = signedInUser();
    // Quotes, a line break, '+', '/' and '=' are what form encoding can damage: an unescaped '+'
    // would arrive as a space, and the signature would no longer match the receipt.
    const std::string receipt = "{\"orderId\":\"GPA.1\",\n\"purchaseToken\":\"a+b/c=\"}";
    const std::string signature = "c2lnbmF0dXJl+/==";
    // A vector instead of a bool, so that a missing or a second callback shows up too.
    std::vector<bool> verdicts;
    LogCapture log;
    KvlAPI::verifyReceipt("GPA.1", receipt, signature, [&verdicts](bool valid) { verdicts.push_back(valid); });
    settle();

    const auto request = only(Endpoint::ReceiptValidate);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/receipt/validate");
    EXPECT_EQ(request.rawQuery, "token=" + user.token);
    EXPECT_EQ((std::map<std::string, std::string>(request.form.begin(), request.form.end())),
              (std::map<std::string, std::string>{
                  {"os", "2"}, {"transaction_id", "GPA.1"}, {"receipt", receipt}, {"signature", signature}}));
    EXPECT_EQ(verdicts, std::vector<bool>{true});
    EXPECT_TRUE(log.contains("msg: {\"status\":\"ok\""));

    // Needed for the stalled case: the client has to give up well before the 20 s stall ends.
    apitest::shortenRequestTimeout();
    struct Case {
        const char* name;
        std::optional<gameserver::Fault> fault;
        bool unreachable;
    };
    // The first case sets no fault: the server itself turns down GPA.1, which it has known since
    // the call above.
    const Case cases[] = {
        {"the same transaction again", std::nullopt, false},
        {"no status", apitest::customFault(R"({"data":{}})"), false},
        {"html page", apitest::bodyFault(gameserver::BodyFault::Html), false},
        {"server error", apitest::statusFault(500), false},
        {"stalled", apitest::stallFault(20s), false},
        {"unreachable", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) server->setFault(Endpoint::ReceiptValidate, *c.fault);
        if (c.unreachable) kvlma::settings::overrideGameServerUrl("http://127.0.0.1:1/");
        verdicts.clear();
        const auto start = std::chrono::steady_clock::now();
        KvlAPI::verifyReceipt("GPA.1", receipt, signature, [&verdicts](bool valid) { verdicts.push_back(valid); });
        settle();
        EXPECT_EQ(verdicts, std::vector<bool>{false});
        // The limit lies below the 20 s stall, so a pass shows that the timeout ended the wait and
        // not the server's late answer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        server->clearFaults();
        // Undoes the unreachable address, so that no case depends on its place in the table.
        kvlma::settings::overrideGameServerUrl(server->baseUrl());
    }
    // Only the very first call left a receipt; the repeat and the failures added none.
    EXPECT_EQ(server->store().receipts().size(), 1u);
}

}  // namespace
