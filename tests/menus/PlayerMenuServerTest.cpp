// The player menu and the loopback game server: renaming the player sends the user's settings
// (the rankings show the name), renaming a hero sends nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "config/Settings.h"
#include "engine/base/GameThread.h"
#include "game/core/EventManager.h"
#include "game/menus/PlayerMenuLayer.h"
#include "game/online/Http.h"
#include "tests/menus/PlayerMenuTestSupport.h"
#include "tools/gameserver/GameServer.h"

#undef DELETE  // <arpa/nameser.h>, through httplib, makes DELETE a macro

namespace {

using namespace std::chrono_literals;
using gameserver::Endpoint;

class PlayerMenuServerTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (HasFatalFailure()) return;
        gameserver::ServerOptions options;
        options.dataDir = tempPath() / "server";
        options.assetDir = tempPath() / "server-assets";
        server = std::make_unique<gameserver::GameServer>(options);
        server->start();
        kvlma::settings::overrideGameServerUrl(server->baseUrl());
        save()->set("token", server->store().createUser("player").token);
        menu = PlayerMenuLayer::create(world->getPlayerManager());
        ASSERT_NE(menu, nullptr);
        layer->addChild(menu, Define::ZORDER_MENU);
    }
    void TearDown() override {
        settle();
        if (server) server->stop();
        kvlma::settings::overrideGameServerUrl("");
        MenuTest::TearDown();
    }
    // Waits (bounded) for the transfers and runs their answers on this, the game thread.
    static void settle() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        do {
            static_cast<void>(mlt::Http::waitForIdle(5s));  // the loop looks at what is left
            engine::drainGameThreadTasks();
        } while ((mlt::Http::inFlight() > 0 || engine::pendingGameThreadTasks() > 0) &&
                 std::chrono::steady_clock::now() < deadline);
    }
    static void rename(int id, const std::string& name) {
        save()->setWithId(SaveKeys::NPC_NAME_, name, id);
        EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(id));
    }

    std::unique_ptr<gameserver::GameServer> server;
    PlayerMenuLayer* menu = nullptr;
};

TEST_F(PlayerMenuServerTest, RenamingThePlayerSendsTheUsersSettings) {
    rename(2, "Bram the Bold");
    settle();
    EXPECT_EQ(server->requestCount(Endpoint::UserUpdate), 0u) << "a hero's name is not the player's";

    rename(0, "Kay");
    settle();
    const auto requests = server->requests(Endpoint::UserUpdate);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].formValue("name"), "Kay");
}

}  // namespace
