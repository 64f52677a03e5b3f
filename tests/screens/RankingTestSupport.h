#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/World.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SearchPaths.h"

namespace rankingtest {

using kvlma::test::kFrame;

// 2024-03-05 09:00:00 UTC; the tests run in UTC so the period texts are fixed.
constexpr std::int64_t kStart = 1709629200;

// A signed-in player against the loopback game server (clock fixed), in English, with the shipped
// layouts on the search path, a running scene whose layer takes the screens, and a manual wall clock.
class RankingTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        ApiTest::SetUp();
        kvlma::test::addAssetSearchPaths(kvlma::test::Lumaform::Without);
        clock = std::make_shared<engine::ManualClock>();
        engine::setClock(clock);
        user = signedInUser();
        store()->setLanguageType(0);  // English
        server->setClock(kStart + 100);
        TimeManager::getInstance()->init();
        layer = kvlma::test::runSceneWithLayer();
        frame();
    }
    void TearDown() override {
        // Leave the screens before the server goes: late answers must find them gone.
        kvlma::test::runSceneWithLayer();
        frame();
        world.reset();
        World::finalize();
        ApiTest::TearDown();
        engine::setClock(nullptr);
    }

    // A battle world whose nodes go into the scene's layer.
    void startWorld() { world = battletest::startWorldOn(layer); }

    // An event of the type, open from kStart for 1000 s, results published 1000 s later.
    std::int64_t addEvent(int type, std::vector<gameserver::RewardTier> rewards = {}, std::int64_t id = 0) {
        gameserver::RankingEvent event;
        event.id = id;
        event.type = type;
        event.startAt = kStart;
        event.endAt = kStart + 1000;
        event.aggregateAt = kStart + 2000;
        event.rewards = std::move(rewards);
        return server->store().addRankingEvent(event);
    }
    // Another player with a name and a score in the event.
    void addRival(std::int64_t eventId, const std::string& name, std::int64_t score) {
        const auto rival = server->store().createUser(name);
        server->store().updateProfile(rival.id, {{"name", name}});
        server->store().setScore(server->store().join(eventId, rival.id), score);
    }
    void poll() {
        KvlAPI::getRankingInfo({});
        settle();
    }

    static void frame() { engine::Director::getInstance()->stepFrame(kFrame); }
    // Frames, letting transfers land before each, until the condition holds.
    static bool frameUntil(const std::function<bool()>& condition) { return scenetest::stepUntil(condition, 300); }

    template <typename T = engine::Node>
    static T* find(engine::Node* root, const std::string& name) {
        return dynamic_cast<T*>(Util::findChildByName(root, name));
    }
    static std::string textOf(engine::Node* root, const std::string& name) {
        auto* text = find<engine::ui::Text>(root, name);
        return text != nullptr ? text->getString() : "<none>";
    }
    // The texts of every label under the node, depth first.
    static std::vector<std::string> labels(engine::Node* root) {
        std::vector<std::string> found;
        if (auto* label = dynamic_cast<engine::Label*>(root)) found.push_back(label->getString());
        for (engine::Node* child : root->getChildren()) {
            const auto more = labels(child);
            found.insert(found.end(), more.begin(), more.end());
        }
        return found;
    }
    static marlotte::ScrollViewInner* listOf(engine::Node* screen) {
        return scenetest::findNode<marlotte::ScrollViewInner>(screen);
    }
    // The rows of the leading entries: (rank, name, score, background red) each.
    struct TopRow {
        std::string rank;
        std::string name;
        std::string score;
        int red = 0;
        bool operator==(const TopRow&) const = default;
    };
    static std::vector<TopRow> topRows(engine::Node* screen) {
        std::vector<TopRow> rows;
        for (engine::Node* row : listOf(screen)->getChildren()) {
            auto* rank = dynamic_cast<NumberingUI*>(row->getChildByName("rank"));
            auto* name = dynamic_cast<engine::Label*>(row->getChildByName("name"));
            auto* score = dynamic_cast<NumberingUI*>(row->getChildByName("score"));
            auto* background = row->getChildByName("background");
            if (rank == nullptr || name == nullptr || score == nullptr || background == nullptr) continue;
            rows.push_back({rank->getNumber(), name->getString(), score->getNumber(), background->getColor().r});
        }
        return rows;
    }

    std::shared_ptr<engine::ManualClock> clock;
    gameserver::NewUser user;
    engine::Layer* layer = nullptr;
    std::shared_ptr<World> world;
};

}  // namespace rankingtest
