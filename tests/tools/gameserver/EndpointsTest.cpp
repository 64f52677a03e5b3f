/*
 * Drives a running game server over HTTP and checks its answers against the server's own store and
 * request log. Users are usually created straight in the store; requests then go through the
 * fixture's get and post, and the tests compare response bodies or read server_->store() and
 * server_->lastRequest() in the same process. A bad token is answered with HTTP 200 and an ng
 * envelope, while an unserved path gives a 404, so the two outcomes stay distinct. Queued
 * compensations and overwrites are filled through the store before the request that empties them.
 * Two tests stop the server themselves before TearDown does.
 */
#include <fstream>
#include <iterator>

#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

class Endpoints : public ServerTest {};

TEST_F(Endpoints, PathsMatchExactlyAndEverythingElseIsUnmatched) {
    const NewUser user = newUser();
    // The exact paths answer with an envelope...
    EXPECT_EQ(status(get("/api/savedata", {{"token", user.token}})), "ok");
    EXPECT_EQ(status(get("/api/user/", {{"token", user.token}})), "ok");
    EXPECT_EQ(status(get("/api/ranking/reward", {{"token", user.token}})), "ok");
    // An ng still proves the route matched: no ranking event exists in this test, so the claim is
    // refused inside an envelope instead of with a 404.
    EXPECT_EQ(status(post("/api/ranking/reward", {{"token", user.token}}, {{"ranking_id", "1"}})), "ng");

    // ...their neighbours (slash added or dropped, other method) do not, and are recorded as unmatched.
    struct Case {
        const char* method;
        const char* path;
    };
    // The order matters at the end of the test, which expects the last recorded path to be the
    // final row, "/assets/". A row added after it means changing that expectation too.
    const Case cases[] = {{"GET", "/api/savedata/"},   {"GET", "/api/user"},
                          {"POST", "/api/user"},       {"GET", "/api/user/update/"},
                          {"POST", "/api/savedata"},   {"GET", "/api/ranking/"},
                          {"POST", "/api/diamondlog"}, {"GET", "/api/receipt/validate"},
                          {"PUT", "/api/user/"},       {"DELETE", "/api/backupsavedata"},
                          {"GET", "/catalog.json/"},   {"GET", "/assets/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // The requests go through client_ directly because the fixture has no helper for PUT or
        // DELETE. The last branch is the fallback, so a method string other than GET, POST or PUT
        // is sent as DELETE.
        httplib::Result result = std::string(c.method) == "GET"    ? client_->Get(c.path)
                                 : std::string(c.method) == "POST" ? client_->Post(c.path)
                                 : std::string(c.method) == "PUT"  ? client_->Put(c.path)
                                                                   : client_->Delete(c.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
    }
    // Twelve rows give a count of 12. The four matched requests above must not add to it, and
    // neither does newUser, which sends no request.
    EXPECT_EQ(server_->requestCount(Endpoint::Unmatched), std::size(cases));
    EXPECT_EQ(server_->lastRequest(Endpoint::Unmatched)->path, "/assets/");
}

TEST_F(Endpoints, EveryUserEndpointRefusesAMissingEmptyOrUnknownToken) {
    const NewUser user = newUser();
    // One item waits in each queue, so a route that handed out data before checking the token
    // would leave a trace in the counts at the end.
    server_->store().addCompensation(user.id, 100, 0);
    server_->store().addOverwrite(user.id, {"int", "level", "9"});
    struct Route {
        const char* method;
        const char* path;
    };
    const Route routes[] = {
        {"GET", "/api/user/"},          {"POST", "/api/user/update/"},  {"POST", "/api/user/savedata/"},
        {"GET", "/api/compensation/"},  {"GET", "/api/savedata"},       {"GET", "/api/ranking"},
        {"GET", "/api/ranking/reward"}, {"GET", "/api/ranking/log"},    {"POST", "/api/ranking/reward"},
        {"POST", "/api/ranking/join"},  {"POST", "/api/ranking/score"}, {"GET", "/api/backupsavedata/updated"},
        {"POST", "/api/backupsavedata"}};
    // The three variants are no query at all, an empty value, and a well-formed hex string that
    // was never issued. With 13 routes that makes 39 requests.
    const std::vector<Pairs> tokens = {{}, {{"token", ""}}, {{"token", "0123456789abcdef"}}};
    for (const auto& route : routes) {
        for (const auto& query : tokens) {
            SCOPED_TRACE(std::string(route.method) + " " + route.path + " " + withQuery("", query));
            // Every POST carries the same ranking_id and savedata parts, whether or not the route
            // uses them. For /api/user/update/ they are not the fields it needs, and the answer is
            // still invalid_token, so the token is judged before the form.
            auto result = std::string(route.method) == "GET"
                              ? get(route.path, query)
                              : post(route.path, query, {{"ranking_id", "1"}}, {{"savedata", "save.db", "bytes"}});
            ASSERT_TRUE(result);
            // The refusal lives in the envelope alone; the HTTP status stays 200.
            EXPECT_EQ(result->status, 200);
            EXPECT_EQ(result->body, R"({"status":"ng","data":"invalid_token"})");
        }
    }
    // Nothing queued for the user was handed out.
    EXPECT_EQ(server_->store().pendingCompensations(user.id), 1u);
    EXPECT_EQ(server_->store().pendingOverwrites(user.id), 1u);
}

TEST_F(Endpoints, UserCreationIssuesRandomTokensThatTheStorageNeverHoldsInTheClear) {
    // Both requests use the same name and both must succeed, so names are not unique and the token
    // is what separates the two users.
    auto first = post("/api/user/", {}, {{"name", "player"}});
    auto second = post("/api/user/", {}, {{"name", "player"}});
    const std::string token = json(first)["data"]["token"].GetString();
    const std::string other = json(second)["data"]["token"].GetString();
    // The token is 64 lowercase hex digits, which is 32 bytes written as text. ProgramTest cuts
    // the token out of a response by this same length.
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(token, other);
    EXPECT_EQ(status(get("/api/user/", {{"token", token}})), "ok");

    // A missing name and an empty name are refused with the same reason. The first of these is
    // sent without any body, since there are no parts.
    EXPECT_EQ(reason(post("/api/user/", {}, {})), "invalid_request");
    EXPECT_EQ(reason(post("/api/user/", {}, {{"name", ""}})), "invalid_request");

    // The data files are read only after the server has stopped, so nothing is still writing to
    // them during the scan. TearDown calls stop() again afterwards, so stop() has to accept a
    // second call.
    server_->stop();
    for (const auto& entry : std::filesystem::directory_iterator(folder() / "data")) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. The file is taken as raw bytes, so its format does not matter to
        // the search.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    }
}

TEST_F(Endpoints, BanFlagProfileAndSavedataBelongToTheTokensUser) {
    const NewUser user = newUser();
    // Comparing the whole body also pins the type: ban is the string "0" or "1", not a number or a
    // boolean.
    EXPECT_EQ(get("/api/user/", {{"token", user.token}})->body, R"({"status":"ok","data":{"ban":"0"}})");
    // The flag is changed in the store while the server runs, and the very next request must show
    // it, so a ban takes effect without a restart or a new token.
    server_->store().setBanned(user.id, true);
    EXPECT_EQ(get("/api/user/", {{"token", user.token}})->body, R"({"status":"ok","data":{"ban":"1"}})");

    // These 13 fields are the full set an update needs, and the stored profile is expected to hold
    // 13 entries. The values stay text: gold is "1.23M" and comes back unchanged.
    const Pairs profile = {{"name", "Hero"},  {"language", "1"},  {"job", "2"},   {"world", "3"},
                           {"level", "25"},   {"stage", "4"},     {"ad", "0"},    {"player_level", "60"},
                           {"gold", "1.23M"}, {"diamond", "880"}, {"hope", "12"}, {"portrait", "5"},
                           {"dismissed", "1"}};
    auto updated = post("/api/user/update/", {{"token", user.token}}, profile);
    EXPECT_NE(updated->body.find("\"ok\""), std::string::npos);
    const auto stored = server_->store().user(user.id);
    EXPECT_EQ(stored->name, "Hero");
    EXPECT_EQ(stored->profile.at("gold"), "1.23M");
    EXPECT_EQ(stored->profile.size(), 13u);

    // A field missing: refused, and the refusal never reads as the quoted ok the game looks for.
    Pairs partial(profile.begin(), profile.end() - 1);
    auto refused = post("/api/user/update/", {{"token", user.token}}, partial);
    EXPECT_EQ(reason(refused), "invalid_request");
    EXPECT_EQ(refused->body.find("\"ok\""), std::string::npos);

    // The explicit length is needed because the data contains a zero byte after the first 15
    // characters. Built from the literal alone, the string would end there and the test would no
    // longer cover binary content.
    const std::string save("SQLite format 3\0\x10\x00binary", 24);
    EXPECT_EQ(status(post("/api/user/savedata/", {{"token", user.token}}, {}, {{"savedata", "save.db", save}})), "ok");
    EXPECT_EQ(server_->store().savedata(user.id), save);
    // The form has a part, but none is a savedata file, so the upload is refused with its own
    // reason instead of invalid_request.
    EXPECT_EQ(reason(post("/api/user/savedata/", {{"token", user.token}}, {{"x", "1"}})), "invalid_savedata");
}

TEST_F(Endpoints, CompensationAndOverwritesAreDeliveredOnceInOrder) {
    const NewUser user = newUser();
    const NewUser other = newUser();
    server_->store().addCompensation(user.id, 500, 1);
    server_->store().addCompensation(user.id, 30, 0);
    server_->store().addCompensation(other.id, 7, 0);
    server_->store().addOverwrite(user.id, {"int", "level", "12"});
    // The value has 30 digits, more than a 64-bit integer can hold, so it has to travel as a
    // string from the store to the JSON answer.
    server_->store().addOverwrite(user.id, {"cpp_int", "gold", "123456789012345678901234567890"});
    // This value mixes UTF-8 text with quotes. In the expected body the quotes are escaped and the
    // other characters appear as they are.
    server_->store().addOverwrite(user.id, {"text", "npc_name_0", "名前 \"x\""});

    EXPECT_EQ(
        get("/api/compensation/", {{"token", user.token}})->body,
        R"({"status":"ok","data":[{"diamond":"500","is_pay_diamond":"1"},{"diamond":"30","is_pay_diamond":"0"}]})");
    // The first fetch already emptied the queue, with no separate confirmation from the client, so
    // an immediate repeat gets an empty array and still the status ok.
    EXPECT_EQ(get("/api/compensation/", {{"token", user.token}})->body, R"({"status":"ok","data":[]})");
    // The other user's entry was queued between requests of its own kind and must survive, which
    // shows that delivery is limited to the token's user.
    EXPECT_EQ(server_->store().pendingCompensations(other.id), 1u);

    EXPECT_EQ(get("/api/savedata", {{"token", user.token}})->body,
              R"({"status":"ok","data":[{"type":"int","key_name":"level","value":"12"},)"
              R"({"type":"cpp_int","key_name":"gold","value":"123456789012345678901234567890"},)"
              R"({"type":"text","key_name":"npc_name_0","value":"名前 \"x\""}]})");
    EXPECT_EQ(get("/api/savedata", {{"token", user.token}})->body, R"({"status":"ok","data":[]})");
}

TEST_F(Endpoints, DiamondLogKeepsEveryRecordAlsoWithoutAKnownToken) {
    const NewUser user = newUser();
    const Pairs record = {{"after_free", "90"}, {"after_pay", "0"}, {"before_free", "100"},
                          {"before_pay", "0"},  {"os", "2"},        {"type", "4"}};
    EXPECT_NE(post("/api/diamondlog/", {{"token", user.token}}, record)->body.find("\"ok\""), std::string::npos);
    // An empty token is accepted here, unlike on the routes that need a user. The record is kept
    // with no user id.
    EXPECT_NE(post("/api/diamondlog/", {{"token", ""}}, record)->body.find("\"ok\""), std::string::npos);
    // A queued row whose fields were lost arrives as a POST without a body; it must not block the queue.
    EXPECT_EQ(status(post("/api/diamondlog/", {{"token", user.token}}, {})), "ok");

    // The three logs come back in the order they were sent: with a token, with an empty token, and
    // without fields.
    const auto logs = server_->store().diamondLogs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].userId, user.id);
    EXPECT_EQ(logs[0].fields.at("before_free"), "100");
    EXPECT_EQ(logs[0].fields.at("type"), "4");
    EXPECT_FALSE(logs[1].userId.has_value());
    EXPECT_TRUE(logs[2].fields.empty());
}

TEST_F(Endpoints, ReceiptsValidateOnceAndRefuseIncompleteOnes) {
    const NewUser user = newUser();
    const Pairs receipt = {
        {"os", "2"}, {"receipt", R"({"orderId":"GPA.1"})"}, {"signature", "c2ln"}, {"transaction_id", "GPA.1"}};
    EXPECT_EQ(post("/api/receipt/validate", {{"token", user.token}}, receipt)->body,
              R"({"status":"ok","data":{"transaction_id":"GPA.1"}})");
    // The repeat is identical to the first request, so it must be refused and must not add a
    // second stored receipt.
    EXPECT_EQ(reason(post("/api/receipt/validate", {{"token", user.token}}, receipt)), "duplicate_transaction");

    // The game validates whatever token it holds; the purchase does not hinge on it.
    Pairs another = receipt;
    // Index 3 is transaction_id in the list above, so reordering those pairs would change the
    // wrong field here.
    another[3].second = "GPA.2";
    EXPECT_EQ(status(post("/api/receipt/validate", {{"token", ""}}, another)), "ok");

    // The first form lacks transaction_id and the second lacks receipt. The third has all four
    // fields, with os set to 1, and gets the same refusal.
    const std::vector<Pairs> incomplete = {
        {{"os", "2"}, {"receipt", "r"}, {"signature", "s"}},
        {{"os", "2"}, {"signature", "s"}, {"transaction_id", "GPA.3"}},
        {{"os", "1"}, {"receipt", "r"}, {"signature", "s"}, {"transaction_id", "GPA.4"}},
    };
    for (const auto& form : incomplete) {
        EXPECT_EQ(reason(post("/api/receipt/validate", {{"token", user.token}}, form)), "invalid_receipt");
    }
    const auto stored = server_->store().receipts();
    // Of the six requests only the first and the one for GPA.2 are stored; the duplicate and the
    // three refusals leave no row.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].userId, user.id);
    EXPECT_EQ(stored[0].receipt, R"({"orderId":"GPA.1"})");
    EXPECT_FALSE(stored[1].userId.has_value());
}

TEST_F(Endpoints, CatalogAndArchivesComeRawFromTheAssetFolderOnly) {
    // The catalog is requested before it exists and again after it is written. The running server
    // must pick it up, so a missing file may not be remembered from startup or from the earlier
    // 404.
    EXPECT_EQ(get("/catalog.json")->status, 404);
    const std::string catalog = R"({"default.zip": {"size": 4, "md5": "0123456789abcdef0123456789abcdef"}})";
    writeAsset("catalog.json", catalog);
    // The length of 6 is given because the fifth byte is zero, which would otherwise cut the
    // archive to four bytes.
    const std::string archive("PK\x03\x04\0\x01", 6);
    writeAsset("default.zip", archive);
    // This file sits next to the assets folder, one level up, where a path with ".." would lead.
    // Its text is the marker searched for in the 404 bodies.
    kvlma::test::writeFile(folder() / "secret.txt", "outside");

    auto fetched = get("/catalog.json");
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, catalog);
    EXPECT_EQ(get("/assets/default.zip")->body, archive);
    EXPECT_EQ(get("/assets/catalog.json")->body, catalog);
    for (const char* path : {"/assets/missing.zip", "/assets/..%2Fsecret.txt", "/assets/%2e%2e", "/assets/..",
                             "/assets/../secret.txt", "/assets/sub/default.zip"}) {
        SCOPED_TRACE(path);
        auto result = get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
        EXPECT_EQ(result->body.find("outside"), std::string::npos);
    }
}

TEST_F(Endpoints, RecordKeepsWhatEachRequestCarried) {
    const NewUser user = newUser();
    get("/api/ranking/log", {{"ranking_id", "7"}, {"token", user.token}, {"note", "a%20b%26c"}});
    auto log = server_->lastRequest(Endpoint::RankingLog);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->method, "GET");
    EXPECT_EQ(log->path, "/api/ranking/log");
    // withQuery adds no escaping, so the escapes in note arrive as written. The record keeps both
    // forms: "a%20b%26c" in rawQuery and "a b&c" in query, with the parameters in their sent
    // order.
    EXPECT_EQ(log->rawQuery, "ranking_id=7&token=" + user.token + "&note=a%20b%26c");
    EXPECT_EQ(log->query, (Pairs{{"ranking_id", "7"}, {"token", user.token}, {"note", "a b&c"}}));

    const std::string save("\x01\x02\0\xff", 4);
    post("/api/backupsavedata", {{"token", user.token}}, {{"kind", "manual"}}, {{"savedata", "save.db", save}});
    auto upload = server_->lastRequest(Endpoint::BackupUpload);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->method, "POST");
    EXPECT_EQ(upload->queryValue("token"), user.token);
    // Parts are split by whether they carry a file name: kind lands in form, and savedata lands in
    // files only.
    EXPECT_EQ(upload->form, (Pairs{{"kind", "manual"}}));
    ASSERT_EQ(upload->files.size(), 1u);
    EXPECT_EQ(upload->files[0].name, "savedata");
    EXPECT_EQ(upload->files[0].filename, "save.db");
    EXPECT_EQ(upload->files[0].bytes, save);
    // Only the start is compared because the header goes on with a multipart boundary.
    EXPECT_TRUE(upload->contentType.starts_with("multipart/form-data"));

    // A POST without parts: no form, no files, an empty body.
    post("/api/diamondlog/", {{"token", user.token}}, {});
    auto bare = server_->lastRequest(Endpoint::DiamondLog);
    EXPECT_TRUE(bare->form.empty());
    EXPECT_TRUE(bare->files.empty());
    EXPECT_EQ(bare->body, "");

    EXPECT_EQ(server_->requestCount(Endpoint::RankingLog), 1u);
    server_->clearRequests();
    EXPECT_EQ(server_->requestCount(Endpoint::RankingLog), 0u);
    EXPECT_FALSE(server_->lastRequest(Endpoint::BackupUpload));
}

TEST_F(Endpoints, StoredDataOutlivesARestartOnTheSameFolder) {
    const NewUser user = newUser();
    server_->store().addCompensation(user.id, 5, 0);
    server_->stop();
    // The old server object is destroyed before a new one opens the same data folder, so two
    // servers never hold it at once.
    server_.reset();

    ServerOptions options;
    // This must be the folder SetUp used. The asset folder stays at its default because the test
    // fetches no assets.
    options.dataDir = folder() / "data";
    server_ = std::make_unique<GameServer>(options);
    server_->start();
    // The old client is bound to the previous server's port, and makeClient reads the port when
    // called, so it has to run after start().
    client_ = makeClient();
    EXPECT_EQ(get("/api/compensation/", {{"token", user.token}})->body,
              R"({"status":"ok","data":[{"diamond":"5","is_pay_diamond":"0"}]})");
}

}  // namespace
}  // namespace gameserver::test
