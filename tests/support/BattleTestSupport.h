#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Clock.h"
#include "engine/scene/Node.h"
#include "game/battle/BattleWorld.h"
#include "game/battle/World.h"
#include "game/core/AppSetting.h"
#include "game/core/EventManager.h"
#include "tests/support/MasterDataFixture.h"

namespace battletest {

// A battle test over real files: the master rows it writes, a fresh save.db in the temp folder, the
// event bus, and a manual wall clock (2023-11-14 22:13:20 UTC to start with).
class BattleTest : public kvlma::test::MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        AppSetting::initSaveDb();
        EventManager::initialize();
        clock = std::make_shared<engine::ManualClock>();
        engine::setClock(clock);
    }
    void TearDown() override {
        BattleWorld::setInstance({});
        engine::setClock(nullptr);
        EventManager::finalize();
    }

    double nowSeconds() const { return static_cast<double>(clock->nowNanos()) / 1e9; }

    std::shared_ptr<engine::ManualClock> clock;
};

// Called with each node the battle world puts on screen and its depth, before it goes onto the layer.
using NodeObserver = std::function<void(engine::Node* node, int depth)>;

// Starts the battle world with its managers; what it puts on screen goes onto `layer` (seen first
// by `observe`), and what it takes away leaves its parent with clean-up.
inline std::shared_ptr<World> startWorldOn(engine::Node* layer, NodeObserver observe = {}) {
    World::initialize();
    std::shared_ptr<World> world = World::getInstance().lock();
    world->setNodeAddedListener([layer, observe = std::move(observe)](engine::Node* node, int depth) {
        if (observe) observe(node, depth);
        layer->addChild(node, depth);
    });
    world->setNodeRemovedListener([](engine::Node* node) { node->removeFromParent(); });
    return world;
}

// Names of the events of the given classes in the order they were posted.
class EventLog {
public:
    template <typename Event>
    EventLog& watch(const std::string& name) {
        EventManager::getInstance()->setEventHandler<Event>([this, name](std::shared_ptr<EventBase> event) {
            lines.push_back(name + describe(*std::static_pointer_cast<Event>(event)));
        });
        return *this;
    }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    void note(const std::string& line) { lines.push_back(line); }

private:
    template <typename Event>
    static std::string describe(const Event& event) {
        if constexpr (requires {
                          event.entity->skill_id;
                          event.timeLeft;
                      })
            return "(" + std::to_string(event.entity->skill_id) + "," + std::to_string(event.totalTime) + "," +
                   std::to_string(event.timeLeft) + ")";
        else if constexpr (requires { event.entity->skill_id; })
            return "(" + std::to_string(event.entity->skill_id) + ")";
        else if constexpr (requires { event.stage; })
            return "(" + std::to_string(event.stage) + ")";
        else
            return "";
    }

    std::vector<std::string> lines;
};

// A battle world with set figures that writes the skills it is asked to run into a log.
class ScriptedWorld : public BattleWorld {
public:
    explicit ScriptedWorld(EventLog* log_ = nullptr) : log(log_) {}
    boost::multiprecision::cpp_int getNpcTotalDps() override { return npcTotalDps; }
    bool isInBossStage() const override { return inBossStage; }
    void attackSkill() override {
        if (log) log->note("attackSkill");
    }
    void useHealSkill() override {
        if (log) log->note("useHealSkill");
    }

    boost::multiprecision::cpp_int npcTotalDps = 0;
    bool inBossStage = false;

private:
    EventLog* log;
};

}  // namespace battletest
