// What every endpoint shares: decimal reading, the answer envelope, the kinds, the display time and
// the token rules, against the loopback game server.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>

#include "game/core/events/SavedataEvents.h"
#include "game/online/ApiAnswer.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using namespace std::chrono_literals;

// Checks the pieces the KvlAPI calls have in common: reading numbers, naming request kinds,
// formatting times, parsing answers and deciding what goes out without a token. The first three
// suites call functions directly and need no server. The token tests run whole calls against the
// loopback server, wait with settle(), and then compare the requests received, the callbacks run
// and the lines logged. They depend on state prepared beforehand, namely the stored token, the
// ranking fields and the server's faults.
TEST(KvlAPIDecimal, ReadsLeadingDigitsAndClampsToTheType) {
    constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::int64_t value64;
        int value32;
    };
    // Leading white space and one sign are accepted, but digits must follow the sign directly, so
    // "- 5" reads as 0. Values out of range stop at the limit instead of wrapping: 2147483648
    // still fits 64 bits but becomes 2147483647 as an int, and 9223372036854775808, one past the
    // 64-bit maximum, reads as that maximum.
    const Case cases[] = {
        {"12abc", 12, 12},
        {"", 0, 0},
        {"abc", 0, 0},
        {" -5", -5, -5},
        {"\t\n +7", 7, 7},
        {"- 5", 0, 0},
        {"007", 7, 7},
        {"2147483647", 2147483647, INT_MAX},
        {"2147483648", 2147483648LL, INT_MAX},
        {"-2147483649", -2147483649LL, INT_MIN},
        {"9223372036854775807", max64, INT_MAX},
        {"9223372036854775808", max64, INT_MAX},
        {"99999999999999999999999", max64, INT_MAX},
        {"-9223372036854775808", min64, INT_MIN},
        {"-99999999999999999999999", min64, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KvlAPI::readDecimal(c.text), c.value64);
        EXPECT_EQ(KvlAPI::readInt(c.text), c.value32);
    }
    // readBigInt follows the same leading-digits rule without a limit, so all 30 digits survive.
    // It stops at the first character that is no digit: " -12.5" gives -12 and "1e9" gives 1, not
    // a billion.
    EXPECT_EQ(KvlAPI::readBigInt("123456789012345678901234567890x"), KvlAPI::BigInt("123456789012345678901234567890"));
    EXPECT_EQ(KvlAPI::readBigInt(" -12.5"), KvlAPI::BigInt(-12));
    EXPECT_EQ(KvlAPI::readBigInt("1e9"), KvlAPI::BigInt(1));
    EXPECT_EQ(KvlAPI::readBigInt("none"), KvlAPI::BigInt(0));
}

TEST(KvlAPIFrame, KindNamesAndDisplayTime) {
    EXPECT_EQ(KvlAPI::getRequestQueueKindString(0), "Catalog");
    EXPECT_EQ(KvlAPI::getRequestQueueKindString(1), "UserUpdate");
    EXPECT_EQ(KvlAPI::getRequestQueueKindString(2), "Diamond");
    // Unknown kinds do not fail: a number outside 0 to 2 gives an empty name, and an unknown name
    // gives -1. Names are matched with their case, so "diamond" is unknown.
    EXPECT_EQ(KvlAPI::getRequestQueueKindString(3), "");
    EXPECT_EQ(KvlAPI::getRequestQueueKindString(-1), "");
    EXPECT_EQ(KvlAPI::getRequestQueueKind("Diamond"), 2);
    EXPECT_EQ(KvlAPI::getRequestQueueKind("UserUpdate"), 1);
    EXPECT_EQ(KvlAPI::getRequestQueueKind("Catalog"), 0);
    EXPECT_EQ(KvlAPI::getRequestQueueKind("diamond"), -1);
    EXPECT_EQ(KvlAPI::getRequestQueueKind(""), -1);

    EXPECT_EQ(KvlAPI::toDisplayTime("2016-05-01 12:34:56"), "2016/05/01 12:34");
    // Text too short to be a time gives an empty string, not a partly converted one.
    EXPECT_EQ(KvlAPI::toDisplayTime("abc"), "");
    EXPECT_EQ(KvlAPI::toDisplayTime("ab"), "");
}

TEST(KvlAPIEnvelope, ParsesTheWholeBodyWithItsLengthAndChecksTypes) {
    struct Case {
        std::string body;
        // True for any body that is one complete JSON value, even the bare 7 or an array. It says
        // nothing about whether the answer has the expected members.
        bool json;
        bool hasStatus;
        bool ok;
        bool hasData;
    };
    // A status counts only if it is a string, and is ok only if it is exactly "ok": "OK" is
    // present but not ok, and 1 is treated as missing. Data that is null counts as absent. The
    // body of 8 bytes with a NUL needs its explicit length, since a parser stopping at the NUL
    // would accept the 7 before it.
    const Case cases[] = {
        {R"({"status":"ok","data":{"a":"1"}})", true, true, true, true},
        {R"({"status":"ok"})", true, true, true, false},
        {R"({"status":"ok","data":null})", true, true, true, false},
        {R"({"status":"ng","data":"nothing_savedata"})", true, true, false, true},
        {R"({"status":"OK"})", true, true, false, false},
        {R"({"status":1,"data":{}})", true, false, false, true},
        {R"({"data":{}})", true, false, false, true},
        {R"(["ok"])", true, false, false, false},
        {"7", true, false, false, false},
        {std::string("7\0binary", 8), false, false, false, false},
        {R"({"status":"ok"} trailing)", false, false, false, false},
        {"<html><body>Login</body></html>", false, false, false, false},
        {"", false, false, false, false},
        {R"({"status":"ok","data":)", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const ApiAnswer answer(c.body);
        EXPECT_EQ(answer.isJson(), c.json);
        EXPECT_EQ(answer.hasStatus(), c.hasStatus);
        EXPECT_EQ(answer.isOk(), c.ok);
        EXPECT_EQ(answer.data() != nullptr, c.hasData);
    }

    // Members of another type count as absent instead of tripping the reader.
    const ApiAnswer typed(R"({"status":"ok","data":{"n":5,"s":"5","o":{"id":"3"},"z":null}})");
    // A number is not converted to text: n is 5, yet text() finds nothing, while the string "5" is
    // returned. Callers see a wrong type exactly as they see a missing member and get their
    // default.
    EXPECT_FALSE(ApiAnswer::text(typed.data(), "n"));
    EXPECT_EQ(ApiAnswer::textOr(typed.data(), "s"), "5");
    EXPECT_EQ(ApiAnswer::textOr(typed.data(), "z", "none"), "none");
    EXPECT_EQ(ApiAnswer::object(typed.data(), "s"), nullptr);
    // Lookups can be chained, because object() returns the inner object or nullptr, and its result
    // goes straight into textOr().
    EXPECT_EQ(ApiAnswer::textOr(ApiAnswer::object(typed.data(), "o"), "id"), "3");
    EXPECT_EQ(ApiAnswer::array(typed.data(), "o"), nullptr);
    // Searches the raw text for ok in quotes at any depth, so it is true here although the status
    // is "ng". It is a looser test than isOk() and cannot stand in for it.
    EXPECT_TRUE(ApiAnswer::containsQuotedOk(R"({"status":"ng","data":{"result":"ok"}})"));
    EXPECT_FALSE(ApiAnswer::containsQuotedOk("ok"));
}

// Adds nothing to ApiTest; each test below arranges its own token.
class KvlAPITokenRules : public ApiTest {};

// With no token stored only the user creation, the ban query, the receipt validation, the catalog,
// the restore and the queued diamond log reach the server; the others send nothing and report only
// what their callers wait for.
TEST_F(KvlAPITokenRules, AnEmptyTokenSendsOnlyWhereAllowed) {
    server->setFault(Endpoint::UserCreate, apitest::statusFault(500));  // the launch gets no token
    initSave("");
    settle();
    ASSERT_EQ(store()->getToken(), "");
    // Gives the server a catalog to serve. Without one, fetchCatalog would get no usable answer,
    // keep retrying and not reach its single callback.
    kvlma::test::writeFile(tempPath() / "assets" / "catalog.json", R"({"a.zip":{"size":1,"md5":"x"}})");
    // Drops the user creation sent at launch, which would otherwise add to the one request
    // expected from createUserData.
    server->clearRequests();

    int uploadEvents = 0;
    int restoreEvents = 0;
    EventManager::getInstance()->setEventHandler<FinishUpdateSavedata>([&](auto) { ++uploadEvents; });
    EventManager::getInstance()->setEventHandler<FinishDownloadSavedata>([&](auto) { ++restoreEvents; });

    struct Case {
        const char* name;
        std::function<void(int& calls)> call;
        Endpoint endpoint;
        bool sends;
        // Expected total in calls. getOverwrite adds 1 when told false and 100 when told true, so
        // its 1 means one callback reporting that nothing was applied.
        int callbacks;
    };
    const Case cases[] = {
        {"createUserData", [](int&) { KvlAPI::createUserData(); }, Endpoint::UserCreate, true, 0},
        {"getUserData", [](int& n) { KvlAPI::getUserData([&n](KvlAPI::BanStatus) { ++n; }); }, Endpoint::UserGet, true,
         0},
        {"updateUserSetting", [](int& n) { KvlAPI::updateUserSetting([&n] { ++n; }); }, Endpoint::UserUpdate, false, 0},
        {"sendUserData", [](int&) { KvlAPI::sendUserData(); }, Endpoint::UserSavedata, false, 0},
        {"getCompensation", [](int&) { KvlAPI::getCompensation(); }, Endpoint::Compensation, false, 0},
        {"getOverwrite", [](int& n) { KvlAPI::getOverwrite([&n](bool applied) { n += applied ? 100 : 1; }); },
         Endpoint::Overwrite, false, 1},
        {"fetchCatalog", [](int& n) { KvlAPI::fetchCatalog([&n](const std::string&) { ++n; }); }, Endpoint::Catalog,
         true, 1},
        {"getRankingInfo", [](int& n) { KvlAPI::getRankingInfo([&n](bool) { ++n; }); }, Endpoint::RankingInfo, false,
         0},
        {"getRankingIdsForReward", [](int& n) { KvlAPI::getRankingIdsForReward([&n](bool) { ++n; }); },
         Endpoint::RankingRewardIds, false, 0},
        {"getRankingResult", [](int& n) { KvlAPI::getRankingResult([&n](const std::string&) { ++n; }); },
         Endpoint::RankingLog, false, 0},
        {"postRewardWithRankingId", [](int& n) { KvlAPI::postRewardWithRankingId([&n](const std::string&) { ++n; }); },
         Endpoint::RankingReward, false, 0},
        {"joinRanking", [](int& n) { KvlAPI::joinRanking(1, [&n](const std::string&) { ++n; }); },
         Endpoint::RankingJoin, false, 0},
        {"sendRankingScore", [](int&) { KvlAPI::sendRankingScore(10, false); }, Endpoint::RankingScore, false, 0},
        {"getLastUpdateTime",
         [](int& n) {
             KvlAPI::getLastUpdateTime([&n](const std::string&, const std::string&, const std::string&) { ++n; });
         },
         Endpoint::BackupUpdated, false, 0},
        {"updateBackupSavedata", [](int&) { KvlAPI::updateBackupSavedata(); }, Endpoint::BackupUpload, false, 0},
        {"loadBackupSavedata", [](int&) { KvlAPI::loadBackupSavedata("ABCDEFGHIJKL", "abcde"); },
         Endpoint::BackupDownload, true, 0},
        {"verifyReceipt", [](int& n) { KvlAPI::verifyReceipt("t-1", "receipt", "signature", [&n](bool) { ++n; }); },
         Endpoint::ReceiptValidate, true, 1},
        {"updateDiamond", [](int&) { KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, "0", "0"); }, Endpoint::DiamondLog,
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills in the ranking state before each case, as an earlier call may have changed it. The
        // ranking calls then have a ranking to work with, so the empty token is what keeps them
        // from sending.
        KvlAPI::rankingIdsForReward = {4};
        KvlAPI::rankingInfo = R"({"status":"ok","data":{"ranking":{"id":"4","type":"0"},"user_ranking":{"id":"9"}}})";
        KvlAPI::userRanking = 9;
        int calls = 0;
        c.call(calls);
        settle();
        // Requests are not cleared between cases, so this works only while each endpoint appears
        // in a single row of the table.
        EXPECT_EQ(count(c.endpoint), c.sends ? 1u : 0u);
        EXPECT_EQ(calls, c.callbacks);
        // These calls still name the parameter when there is no token, giving "token=" with
        // nothing after it. The three excluded endpoints send no token parameter.
        if (c.sends && c.endpoint != Endpoint::Catalog && c.endpoint != Endpoint::UserCreate &&
            c.endpoint != Endpoint::BackupDownload) {
            EXPECT_EQ(server->lastRequest(c.endpoint)->rawQuery, "token=");
        }
    }
    // The two endpoints that are never sent without a token, nor with one, send none.
    EXPECT_EQ(server->lastRequest(Endpoint::UserCreate)->rawQuery, "");
    // The download has a query of its own, the backup id and password, so this looks for the key:
    // nullopt means absent, unlike an empty value.
    EXPECT_EQ(server->lastRequest(Endpoint::BackupDownload)->queryValue("token"), std::nullopt);
    EXPECT_EQ(count(Endpoint::UserUpdate), 0u) << "sendUserData sends no profile either";
    // Totals over the whole table. The upload reports its failure although it sent nothing, and
    // the other rows must raise no event of this kind.
    EXPECT_EQ(uploadEvents, 1) << "the backup reports its failure";
    EXPECT_EQ(restoreEvents, 1);
}

// Tokens, backup passwords and the save key never reach the log, whatever the answers.
TEST_F(KvlAPITokenRules, SecretsNeverReachTheLog) {
    // Starts before the sign-in so that its log lines are searched too.
    kvlma::test::LogCapture log;
    const auto user = signedInUser();
    // Puts the token itself into the overwrite answer. That answer is logged, as the check on
    // "level" shows, so the token has to be removed from it on the way to the log.
    server->store().addOverwrite(user.id, {"text", "token", user.token});
    server->store().addOverwrite(user.id, {"int", "level", "7"});
    KvlAPI::getOverwrite({});
    KvlAPI::updateBackupSavedata();
    // The upload must be finished before the next calls, which ask for its time and then need the
    // stored backup.
    settle();
    KvlAPI::getLastUpdateTime({});
    KvlAPI::verifyReceipt("t-1", "r", "s", {});
    KvlAPI::updateUserSetting({});
    settle();
    const auto backup = server->store().backupOf(user.id, user.token);
    ASSERT_TRUE(backup);
    KvlAPI::loadBackupSavedata(backup->backupId, "wrong");
    server->setFault(Endpoint::UserGet, apitest::statusFault(500));
    KvlAPI::getUserData({});
    kvlma::settings::overrideGameServerUrl("http://127.0.0.1:1/");  // nothing listens there
    KvlAPI::getOverwrite({});
    KvlAPI::updateBackupSavedata();
    KvlAPI::getLastUpdateTime({});
    settle();

    // These two checks show that the calls did write to the log. Without them the loop below would
    // also pass on an empty capture.
    EXPECT_TRUE(log.contains("get updated_at"));
    EXPECT_TRUE(log.contains(R"("key_name":"level")")) << "the overwrite answer is logged";
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(user.token), std::string::npos) << line;
        // The password has only five characters and could turn up by chance inside other text, so
        // it is searched for in quotes and after "= ", the forms a logged answer or value would
        // take.
        EXPECT_EQ(line.find('"' + backup->backupPass + '"'), std::string::npos) << line;
        EXPECT_EQ(line.find("= " + backup->backupPass), std::string::npos) << line;
        EXPECT_EQ(line.find("backup_pass="), std::string::npos) << line;
        EXPECT_EQ(line.find(apitest::kKey), std::string::npos) << line;
    }
}

}  // namespace
