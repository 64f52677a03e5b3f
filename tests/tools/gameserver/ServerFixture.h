/*
 * Gives each test its own server, data folder and HTTP client, plus helpers that build requests
 * and take answers apart. SetUp creates the folders, starts the server and then connects a client
 * to its port. get and post share withQuery for the target, and their results go to json, status
 * or reason. The server runs inside the test process, so a test can also prepare or inspect its
 * store directly.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/gameserver/GameServer.h"

namespace gameserver::test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Upload {
    std::string name;
    std::string filename;
    std::string bytes;
};

// A server on 127.0.0.1 with a fresh data and asset folder per test, and a real HTTP client.
class ServerTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(temp_.path() / "assets");
        ServerOptions options;
        options.dataDir = temp_.path() / "data";
        options.assetDir = temp_.path() / "assets";
        server_ = std::make_unique<GameServer>(options);
        // The server must be started before makeClient, which asks it for its port.
        server_->start();
        client_ = makeClient();
    }
    void TearDown() override {
        client_.reset();
        server_->stop();
    }

    std::unique_ptr<httplib::Client> makeClient(int readTimeoutSeconds = 10) const {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client->set_connection_timeout(5);
        client->set_read_timeout(readTimeoutSeconds);
        // Without keep-alive every request uses a connection of its own, so none stays open
        // between requests.
        client->set_keep_alive(false);
        return client;
    }

    // Nothing is escaped, so callers pass values already encoded. "/a" with x=1 and y=2 becomes
    // "/a?x=1&y=2", and an empty query leaves the path as it is.
    static std::string withQuery(const std::string& path, const Pairs& query) {
        std::string target = path;
        for (std::size_t i = 0; i < query.size(); ++i) {
            target += (i == 0 ? "?" : "&") + query[i].first + "=" + query[i].second;
        }
        return target;
    }

    httplib::Result get(const std::string& path, const Pairs& query = {}) const {
        return client_->Get(withQuery(path, query));
    }

    // A multipart POST as the game sends it: form parts without a file name, then file parts.
    httplib::Result post(const std::string& path, const Pairs& query, const Pairs& form,
                         const std::vector<Upload>& files = {}) const {
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : form) items.push_back({name, value, "", ""});
        for (const auto& file : files)
            items.push_back({file.name, file.bytes, file.filename, "application/octet-stream"});
        // With no parts at all the POST goes out without a body, which some tests rely on.
        if (items.empty()) return client_->Post(withQuery(path, query));
        return client_->Post(withQuery(path, query), items);
    }

    static rapidjson::Document json(const httplib::Result& result) {
        rapidjson::Document document;
        // A failed request leaves the document null without a parse error, so callers that must
        // tolerate failure also check IsObject.
        if (result) document.Parse(result->body.c_str(), result->body.size());
        return document;
    }

    // The envelope's status, or "" when the answer is not an envelope.
    static std::string status(const httplib::Result& result) {
        auto document = json(result);
        if (document.HasParseError() || !document.IsObject() || !document.HasMember("status") ||
            !document["status"].IsString()) {
            return "";
        }
        return document["status"].GetString();
    }

    // The refusal reason of an "ng" answer.
    static std::string reason(const httplib::Result& result) {
        auto document = json(result);
        if (document.HasParseError() || !document.IsObject() || !document.HasMember("data") ||
            !document["data"].IsString()) {
            return "";
        }
        return document["data"].GetString();
    }

    // The user is created directly in the store, so no request is recorded and request counts stay
    // unaffected.
    NewUser newUser(const std::string& name = "player") { return server_->store().createUser(name); }

    void writeAsset(const std::string& name, const std::string& bytes) const {
        kvlma::test::writeFile(temp_.path() / "assets" / name, bytes);
    }

    const std::filesystem::path& folder() const { return temp_.path(); }

    // Members are destroyed in reverse order, so the folder outlives the server and the client
    // that use it.
    kvlma::test::TempDir temp_;
    std::unique_ptr<GameServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace gameserver::test
