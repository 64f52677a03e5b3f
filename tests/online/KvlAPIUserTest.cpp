// The user record: creation and its token, the ban flag, the profile, the save upload, compensation
// and pending overwrites, against the loopback game server.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/SaveKeys.h"
#include "game/online/SaveDbFile.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using apitest::Pairs;
using kvlma::test::LogCapture;
using namespace std::chrono_literals;

using KvlAPIUser = ApiTest;

// For comparing forms without regard to field order. Of repeated names only the first would be
// kept.
std::map<std::string, std::string> asMap(const Pairs& pairs) { return {pairs.begin(), pairs.end()}; }

// A save without a token makes the start-up ask for a user. The token has to reach the file at
// once: if it were lost before the next commit, the next launch would create a second user.
TEST_F(KvlAPIUser, TheFirstLaunchCreatesAUserAndCommitsItsTokenAtOnce) {
    initSave("");
    settle();
    const auto request = only(Endpoint::UserCreate);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/user/");
    EXPECT_EQ(request.rawQuery, "");
    EXPECT_EQ(request.form, (Pairs{{"name", "player"}}));

    const std::string token = store()->getToken();
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(server->store().userForToken(token));
    // getToken reads the open store, committedText the file, so this check would fail if the token
    // were still waiting for a commit.
    EXPECT_EQ(committedText("token"), token) << "the file holds the token before any later commit";

    // The next launch has a token and asks for no user.
    AppSetting::initSaveDb();
    settle();
    EXPECT_EQ(count(Endpoint::UserCreate), 1u);
}

// A token is stored only from an ok answer that carries it as text; the number 12345 is ignored
// even though the status is ok.
TEST_F(KvlAPIUser, AUserCreationThatIsNotOkStoresNoToken) {
    initSave("");
    settle();
    struct Case {
        const char* name;
        gameserver::Fault fault;
    };
    const Case cases[] = {
        {"refused", apitest::customFault(R"({"status":"ng","data":"invalid_request"})")},
        {"token of another type", apitest::customFault(R"({"status":"ok","data":{"token":12345}})")},
        {"html page", apitest::bodyFault(gameserver::BodyFault::Html)},
        {"server error", apitest::statusFault(500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the token of the successful start-up, so that a token found after the call could
        // only come from the faulty answer.
        store()->set("token", std::string());
        server->setFault(Endpoint::UserCreate, c.fault);
        KvlAPI::createUserData();
        settle();
        EXPECT_EQ(store()->getToken(), "");
    }
    // Five is the creation during initSave plus one for each of the four cases.
    EXPECT_EQ(count(Endpoint::UserCreate), 5u);
}

// Only the text "1" means banned. Another text such as "2", or 1 as a JSON number, counts as not
// banned, and an answer that is not ok calls nobody, so the caller must not wait for a verdict.
TEST_F(KvlAPIUser, TheBanFlagReachesTheCallbackOnlyOnAnOkAnswer) {
    const auto user = signedInUser();
    struct Case {
        const char* name;
        std::optional<gameserver::Fault> fault;
        bool banned;
        std::vector<int> calls;
    };
    // In the failing cases the user really is banned on the server, and still no status, neither
    // BANNED nor NOT_BANNED, may be reported.
    const Case cases[] = {
        {"not banned", std::nullopt, false, {KvlAPI::NOT_BANNED}},
        {"banned", std::nullopt, true, {KvlAPI::BANNED}},
        {"another number", apitest::customFault(R"({"status":"ok","data":{"ban":"2"}})"), false, {KvlAPI::NOT_BANNED}},
        {"a JSON number", apitest::customFault(R"({"status":"ok","data":{"ban":1}})"), false, {KvlAPI::NOT_BANNED}},
        {"refused", apitest::customFault(R"({"status":"ng","data":"invalid_token"})"), true, {}},
        {"html page", apitest::bodyFault(gameserver::BodyFault::Html), true, {}},
        {"server error", apitest::statusFault(500), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->store().setBanned(user.id, c.banned);
        if (c.fault) server->setFault(Endpoint::UserGet, *c.fault);
        std::vector<int> calls;
        KvlAPI::getUserData([&calls](KvlAPI::BanStatus status) { calls.push_back(status); });
        settle();
        // A fault lasts until it is cleared, and the cases without one need the real answer.
        server->clearFaults();
        EXPECT_EQ(calls, c.calls);
        const auto request = server->lastRequest(Endpoint::UserGet);
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(request->rawQuery, "token=" + user.token);
    }
}

// Sets the values behind the profile and compares the whole form, so a field that is added,
// dropped or renamed fails the test.
TEST_F(KvlAPIUser, TheProfileCarriesThirteenFieldsReadRightAfterACommit) {
    const auto user = signedInUser();
    store()->set(SaveKeys::LANGUAGE_TYPE, 9);  // Japanese
    store()->set(SaveKeys::SELECTED_PLAYER_NUMBER, 2);
    // The world is derived from the level: 23 gives "3", while level 10 further down still gives
    // "1". That fits worlds of ten levels, with level 10 as the last of the first.
    store()->set(SaveKeys::LEVEL, 23);
    store()->set(SaveKeys::STAGE, 4);
    store()->set(SaveKeys::PLAYER_LEVEL, 150);
    store()->set(std::string(SaveKeys::PURCHASED_COUNT_) + kvlma::settings::packageId() + ".diamond3", 1);
    // Gold is sent in its shortened display form, 1234567 as "1.23M", while the diamond and relic
    // counts keep all their digits. They are too large for 32 bits, hence BigInt.
    store()->setGold(1234567);
    store()->setDiamondCount(KvlAPI::BigInt("123456789012"));
    store()->set(SaveKeys::RELIC_COUNT, KvlAPI::BigInt("1000000000000"));
    // Achievement 9 feeds "portrait" and achievement 7 feeds "dismissed", so the two different
    // numbers would expose a swap.
    store()->setAchievementProgress(9, 12);
    store()->setAchievementProgress(7, 3);

    LogCapture log;
    int calls = 0;
    KvlAPI::updateUserSetting([&calls] { ++calls; });
    // Checked before settle(), so the commit must have happened inside the call itself and not
    // when the answer came.
    EXPECT_EQ(committedInt(SaveKeys::STAGE), "4") << "the store is committed before the fields are read";
    settle();

    const auto request = only(Endpoint::UserUpdate);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/user/update/");
    EXPECT_EQ(request.rawQuery, "token=" + user.token);
    // No player name was set, so "name" is the default in the chosen language. The relic count
    // travels as "hope".
    EXPECT_EQ(asMap(request.form), (std::map<std::string, std::string>{
                                       {"name", "プレイヤー"},
                                       {"language", "9"},
                                       {"job", "2"},
                                       {"world", "3"},
                                       {"level", "23"},
                                       {"stage", "4"},
                                       {"ad", "1"},
                                       {"player_level", "150"},
                                       {"gold", "1.23M"},
                                       {"diamond", "123456789012"},
                                       {"hope", "1000000000000"},
                                       {"portrait", "12"},
                                       {"dismissed", "3"},
                                   }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("exist ok"), 1u);
    EXPECT_EQ(server->store().user(user.id)->profile.at("gold"), "1.23M");

    // A named player in English, on a fresh save: the defaults.
    store()->set(SaveKeys::LANGUAGE_TYPE, 0);
    // A stored name takes the place of the default one, whatever the language.
    store()->set("npc_name_0", "Aoi");
    store()->set(SaveKeys::LEVEL, 10);
    KvlAPI::updateUserSetting({});
    settle();
    const auto second = asMap(server->lastRequest(Endpoint::UserUpdate)->form);
    EXPECT_EQ(second.at("name"), "Aoi");
    EXPECT_EQ(second.at("world"), "1");
    EXPECT_EQ(second.at("language"), "0");
}

// As with the request queue, a quoted "ok" anywhere in the body counts as success, even under the
// status "ng". The other outcomes appear only in the log: a refusal with its body, an HTTP error
// with its status.
TEST_F(KvlAPIUser, TheProfileCallbackComesOnlyWithAQuotedOk) {
    signedInUser();
    struct Case {
        const char* name;
        gameserver::Fault fault;
        int calls;
        const char* logged;
    };
    const Case cases[] = {
        {"ok inside another member", apitest::customFault(R"({"status":"ng","data":{"state":"ok"}})"), 1, "exist ok"},
        {"refused", apitest::customFault(R"({"status":"ng","data":"invalid_request"})"), 0,
         R"({"status":"ng","data":"invalid_request"})"},
        {"server error", apitest::statusFault(500), 0, "status = 500 , "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->setFault(Endpoint::UserUpdate, c.fault);
        LogCapture log;
        int calls = 0;
        KvlAPI::updateUserSetting([&calls] { ++calls; });
        settle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

// The upload sends a copy of the save file, so the store has to be committed first or the latest
// changes would be missing from it. The profile follows after the upload.
TEST_F(KvlAPIUser, TheSaveUploadSendsACommittedSnapshotNamedSaveDbAndThenTheProfile) {
    const auto user = signedInUser();
    // Left uncommitted on purpose: sendUserData has to bring it into the file itself.
    store()->set(SaveKeys::STAGE, 9);  // not committed yet
    KvlAPI::sendUserData();
    settle();

    const auto request = only(Endpoint::UserSavedata);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/user/savedata/");
    EXPECT_EQ(request.rawQuery, "token=" + user.token);
    // The token is in the query and the save is a file part, so no ordinary form field remains.
    EXPECT_TRUE(request.form.empty());
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "savedata");
    EXPECT_EQ(request.files[0].filename, "save.db");
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both binary files on a mismatch.
    EXPECT_TRUE(request.files[0].bytes == kvlma::test::readFile(savePath()));
    EXPECT_TRUE(server->store().savedata(user.id) == request.files[0].bytes);
    EXPECT_EQ(count(Endpoint::UserUpdate), 1u);

    // The uploaded file is a save database holding the change made just before the call.
    const auto uploaded = tempPath() / "uploaded.db";
    // isSaveDatabase takes a path, so the received bytes are written to a file of their own, apart
    // from the live save.
    kvlma::test::writeFile(uploaded, request.files[0].bytes);
    EXPECT_TRUE(SaveDbFile::isSaveDatabase(uploaded.string(), apitest::kKey));

    // The snapshot is gone once the answer was handled.
    for (const auto& entry : std::filesystem::directory_iterator(tempPath() / "game"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".save-upload")) << entry.path();
}

// The profile does not depend on the upload's success, and the temporary snapshot has to be
// removed on the failure path too, or each failed upload would leave a copy of the save behind.
TEST_F(KvlAPIUser, ASaveUploadThatFailsStillSendsTheProfileAndCleansUp) {
    signedInUser();
    server->setFault(Endpoint::UserSavedata, apitest::statusFault(503));
    LogCapture log;
    KvlAPI::sendUserData();
    settle();
    EXPECT_TRUE(log.contains("503, "));
    EXPECT_EQ(count(Endpoint::UserUpdate), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(tempPath() / "game"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".save-upload")) << entry.path();
}

// No World is set up in this test, so there is no gold manager to credit anything: each log row
// shows the same counts before and after, 4 and 30. The last test of the file runs the same three
// compensations with a manager in place.
TEST_F(KvlAPIUser, EveryCompensationElementQueuesADiamondLogRecord) {
    const auto user = signedInUser();
    store()->setFreeDiamondCount(30);
    store()->setPurchasedDiamondCount(4);
    store()->confirmSQLite();
    // The arguments after the user are the amount and the kind: 1 is for purchased diamonds and 0
    // for free ones, while kind 2 changes neither count.
    server->store().addCompensation(user.id, 500, 1);
    server->store().addCompensation(user.id, 20, 0);
    server->store().addCompensation(user.id, 7, 2);

    KvlAPI::getCompensation();
    settle();
    EXPECT_EQ(only(Endpoint::Compensation).rawQuery, "token=" + user.token);
    const auto logs = server->store().diamondLogs();
    ASSERT_EQ(logs.size(), 3u);
    for (const auto& record : logs) {
        EXPECT_EQ(record.userId, user.id);
        EXPECT_EQ(record.fields, (std::map<std::string, std::string>{{"type", "6"},
                                                                     {"os", "2"},
                                                                     {"before_pay", "4"},
                                                                     {"after_pay", "4"},
                                                                     {"before_free", "30"},
                                                                     {"after_free", "30"}}));
    }
    // Three elements give three rows, and the queue has sent and deleted them by the time
    // everything has settled.
    EXPECT_TRUE(queueRows().empty());

    // Nothing more to give, a refusal and a failure change nothing.
    KvlAPI::getCompensation();
    settle();
    EXPECT_EQ(server->store().diamondLogs().size(), 3u);
    // The capture starts after the poll that found nothing, so the single message counted below
    // belongs to the refusal.
    LogCapture log;
    server->setFault(Endpoint::Compensation, apitest::customFault(R"({"status":"ng","data":"invalid_token"})"));
    KvlAPI::getCompensation();
    settle();
    EXPECT_EQ(log.count("there is not compensation to you."), 1u);
    server->setFault(Endpoint::Compensation, apitest::statusFault(500));
    KvlAPI::getCompensation();
    settle();
    EXPECT_TRUE(log.contains("500, "));
    EXPECT_EQ(server->store().diamondLogs().size(), 3u);
}

// The elements are applied in the order given, to the open store only. One that cannot be used is
// passed over without spoiling the rest, and the callback still reports true, once for the whole
// list.
TEST_F(KvlAPIUser, AnOverwriteSetsEachKnownTypeWithoutCommittingAndCallsBackTrue) {
    const auto user = signedInUser();
    // The 30-digit gold value does not fit into 64 bits, so it proves that "cpp_int" is not read
    // through a plain integer. "float" is the type the client does not know.
    for (const gameserver::Overwrite& item : std::vector<gameserver::Overwrite>{
             {"int", "level", "42"},
             {"text", "npc_name_0", "Mio"},
             {"cpp_int", "gold", "123456789012345678901234567890"},
             {"float", "stage", "3"},
             {"int", "tutorial_9", "1"},
             {"int", "tutorial_9", "0"},  // a later element wins
         }) {
        server->store().addOverwrite(user.id, item);
    }
    std::vector<bool> calls;
    KvlAPI::getOverwrite([&calls](bool applied) { calls.push_back(applied); });
    settle();
    EXPECT_EQ(calls, std::vector<bool>{true});
    const auto request = only(Endpoint::Overwrite);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/savedata");
    EXPECT_EQ(request.rawQuery, "token=" + user.token);

    EXPECT_EQ(store()->get("level", 0), 42);
    EXPECT_EQ(store()->get("npc_name_0", ""), "Mio");
    EXPECT_EQ(store()->getGold(), KvlAPI::BigInt("123456789012345678901234567890"));
    EXPECT_EQ(store()->get("stage", 1), 1) << "an unknown type is skipped";
    // The fallback is -1, so a 0 here must have been stored; a skipped element would give -1.
    EXPECT_EQ(store()->get("tutorial_9", -1), 0);
    // The file has no level yet, although the open store already answers 42. Whoever calls
    // getOverwrite must see to a commit, or the changes are lost with the process.
    EXPECT_EQ(committedInt("level"), std::nullopt) << "the next commit writes them";
}

// The caller waits for a result, so each failure, including a stall and a refused connection, has
// to produce one false: none would leave it waiting, two would run its next step twice.
TEST_F(KvlAPIUser, AnOverwriteReportsFalseExactlyOnceForEveryOtherOutcome) {
    const auto user = signedInUser();
    // A real overwrite is pending throughout, so an answer wrongly taken as good would show as
    // level 42.
    server->store().addOverwrite(user.id, {"int", "level", "42"});
    // Lets the stalled case end by the client's timeout, long before the 20 s stall is over.
    apitest::shortenRequestTimeout();

    struct Case {
        const char* name;
        std::optional<gameserver::Fault> fault;
        bool unreachable;
    };
    const Case cases[] = {
        {"refused", apitest::customFault(R"({"status":"ng","data":"invalid_token"})"), false},
        {"no status", apitest::customFault(R"({"data":[]})"), false},
        {"html page", apitest::bodyFault(gameserver::BodyFault::Html), false},
        {"server error", apitest::statusFault(500), false},
        {"redirect", apitest::statusFault(302), false},
        {"stalled", apitest::stallFault(20s), false},
        {"unreachable", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) server->setFault(Endpoint::Overwrite, *c.fault);
        if (c.unreachable) kvlma::settings::overrideGameServerUrl("http://127.0.0.1:1/");
        std::vector<bool> calls;
        const auto start = std::chrono::steady_clock::now();
        KvlAPI::getOverwrite([&calls](bool applied) { calls.push_back(applied); });
        settle();
        EXPECT_EQ(calls, std::vector<bool>{false});
        // Well under the stall of 20 s, so the time limit of the request is what ended it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        server->clearFaults();
        kvlma::settings::overrideGameServerUrl(server->baseUrl());
    }
    // 1 is the fallback given here: no level was written in any of the cases.
    EXPECT_EQ(store()->get("level", 1), 1);
    EXPECT_EQ(server->store().pendingOverwrites(user.id), 1u) << "failed answers hand nothing out";

    // Without a token: false at once, no request.
    store()->set("token", std::string());
    std::vector<bool> calls;
    KvlAPI::getOverwrite([&calls](bool applied) { calls.push_back(applied); });
    // There is no settle() before this check: the callback has to run inside getOverwrite itself.
    EXPECT_EQ(calls, std::vector<bool>{false});
}

}  // namespace

// Stands outside the unnamed namespace, whose names remain visible in the rest of the file. With a
// World and its gold manager present, each compensation changes the counts before the next one is
// logged.
TEST_F(KvlAPIUser, CompensationCreditsThroughTheBattleGoldManager) {
    const auto user = signedInUser();
    // The total matches its parts, 30 free and 4 purchased, so the sums checked below start from a
    // consistent state.
    store()->setDiamondCount(34);
    store()->setFreeDiamondCount(30);
    store()->setPurchasedDiamondCount(4);
    store()->confirmSQLite();
    // Has to come before getInstance(), whose weak pointer is locked and used without a check two
    // lines below.
    World::initialize();
    auto gold = GoldManager::create();
    // Only the gold manager is supplied; the compensation path has to work with the other managers
    // left null.
    World::getInstance().lock()->attachManagers({gold, nullptr, nullptr, nullptr, nullptr});
    server->store().addCompensation(user.id, 500, 1);
    server->store().addCompensation(user.id, 20, 0);
    server->store().addCompensation(user.id, 7, 2);

    KvlAPI::getCompensation();
    settle();
    // 4 + 500 purchased and 30 + 20 free make 504 and 50, together 554. The 7 of kind 2 appears in
    // none of them, though it still gets a log row.
    EXPECT_EQ(store()->getPurchasedDiamondCount(), 504);
    EXPECT_EQ(store()->getFreeDiamondCount(), 50);
    EXPECT_EQ(store()->getDiamondCount(true), 554);
    // The manager's own figure has to agree with the store, or the battle would go on with the old
    // number of diamonds.
    EXPECT_EQ(gold->getDiamond(), 554);
    // Each log row carries the counts from before its own credit.
    const auto logs = server->store().diamondLogs();
    ASSERT_EQ(logs.size(), 3u);
    // The pairs are purchased and free, in the order the compensations were added: the start, then
    // after the 500 purchased, then after the 20 free.
    const std::pair<const char*, const char*> before[] = {{"4", "30"}, {"504", "30"}, {"504", "50"}};
    for (std::size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].fields.at("before_pay"), before[i].first) << i;
        EXPECT_EQ(logs[i].fields.at("before_free"), before[i].second) << i;
    }
    // The World is global, so it is taken down here; the compensation test above expects to run
    // without one.
    World::finalize();
}
