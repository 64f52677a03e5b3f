#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/base/Device.h"
#include "engine/base/FileUtils.h"
#include "engine/base/GameThread.h"
#include "game/core/AppSetting.h"
#include "game/core/EventManager.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/online/Http.h"
#include "game/online/KvlAPI.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/TempDir.h"
#include "tools/gameserver/GameServer.h"

#undef DELETE  // <arpa/nameser.h>, through httplib, makes DELETE a macro

namespace apitest {

using namespace std::chrono_literals;
using gameserver::Endpoint;
using gameserver::RecordedRequest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline const std::string kKey = "kvlapi-test-key-0000000000000001";

// Each test: the game's writable folder and the loopback game server in a fresh temp folder, the
// client pointed at the server, the save key of the tests, a desktop Java activity (online) and an
// event bus. The test's thread is the game thread: settle() runs the answers on it.
class ApiTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / "game");
        std::filesystem::create_directories(tempPath() / "assets");
        engine::FileUtils::getInstance()->setWritablePath((tempPath() / "game").string());
        store()->setDatabaseKey(kKey);

        gameserver::ServerOptions options;
        options.dataDir = tempPath() / "server";
        options.assetDir = tempPath() / "assets";
        server = std::make_unique<gameserver::GameServer>(options);
        server->start();
        kvlma::settings::overrideGameServerUrl(server->baseUrl());

        EventManager::initialize();
        mlt::Http::Timeouts limits;
        limits.connect = 5s;
        limits.request = 20s;
        mlt::Http::setTimeouts(limits);
    }

    void TearDown() override {
        settle();
        server->stop();
        kvlma::settings::overrideGameServerUrl("");
    }

    static SaveDataManager* store() { return SaveDataManager::getInstance(); }
    static std::string savePath() { return KvlAPI::getSaveDbPath(); }
    static std::string queuePath() { return KvlAPI::getRequestQueueDbPath(); }
    std::filesystem::path gameFile(const std::string& name) const { return tempPath() / "game" / name; }

    // The launch's set-up of save.db and request_queue.db with this token already stored (so no
    // new user is asked for when it is not empty), then the launch's first commit.
    void initSave(const std::string& token) {
        if (!token.empty()) store()->set("token", token);
        AppSetting::initSaveDb();
        ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    }

    // A user on the server whose token the save store holds.
    gameserver::NewUser signedInUser() {
        auto user = server->store().createUser("player");
        initSave(user.token);
        return user;
    }

    // Waits (bounded) for every transfer to end and runs their answers here, until no transfer is
    // running and no answer waits (answers may start further transfers).
    static void settle(std::chrono::milliseconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            static_cast<void>(mlt::Http::waitForIdle(std::max(left, 0ms)));  // the loop looks at what is left
            engine::drainGameThreadTasks();
        } while ((mlt::Http::inFlight() > 0 || engine::pendingGameThreadTasks() > 0) &&
                 std::chrono::steady_clock::now() < deadline);
    }

    std::size_t count(Endpoint endpoint) const { return server->requestCount(endpoint); }

    // The one request the endpoint received.
    RecordedRequest only(Endpoint endpoint) const {
        const auto requests = server->requests(endpoint);
        EXPECT_EQ(requests.size(), 1u) << gameserver::name(endpoint);
        return requests.empty() ? RecordedRequest{} : requests.back();
    }

    // A value of save.db as the file holds it (committed), read through a connection of its own.
    static std::optional<std::string> committedText(const std::string& key) {
        return committed("SELECT value FROM savedata_text WHERE key = ?", key);
    }
    static std::optional<std::string> committedInt(const std::string& key) {
        return committed("SELECT value FROM savedata_int WHERE key = ?", key);
    }

    // The rows of request_queue.db, "method|url|query|param" each, oldest first.
    static std::vector<std::string> queueRows() {
        SQLite db(queuePath(), kKey);
        sqlite3_stmt* stmt = nullptr;
        std::vector<std::string> rows;
        sqlite3_prepare_v2(db.handle(), "SELECT kind, method, url, query, param FROM request_queue ORDER BY id", -1,
                           &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < 5; ++i) {
                if (i) row += '|';
                row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    std::unique_ptr<gameserver::GameServer> server;

private:
    static std::optional<std::string> committed(const char* sql, const std::string& key) {
        SQLite db(savePath(), kKey);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) return std::nullopt;
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::optional<std::string> value;
        if (sqlite3_step(stmt) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return value;
    }
};

// A fault that applies until cleared.
inline gameserver::Fault statusFault(int status) {
    gameserver::Fault fault;
    fault.status = status;
    return fault;
}
inline gameserver::Fault bodyFault(gameserver::BodyFault body) {
    gameserver::Fault fault;
    fault.body = body;
    return fault;
}
inline gameserver::Fault customFault(std::string body) {
    gameserver::Fault fault;
    fault.body = gameserver::BodyFault::Custom;
    fault.customBody = std::move(body);
    return fault;
}
inline gameserver::Fault stallFault(std::chrono::milliseconds limit) {
    gameserver::Fault fault;
    fault.stall = true;
    fault.stallLimit = limit;
    return fault;
}

// Shortens the overall limit of API calls, so that a stalled answer ends in the failure path soon.
inline void shortenRequestTimeout(std::chrono::milliseconds limit = std::chrono::milliseconds(1500)) {
    mlt::Http::Timeouts limits = mlt::Http::timeouts();
    limits.request = limit;
    mlt::Http::setTimeouts(limits);
}

}  // namespace apitest
