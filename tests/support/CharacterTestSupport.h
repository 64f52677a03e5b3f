/*
 * Gives battle tests a character whose answers are plain fields and a fixture with a running scene
 * to put it in. A test sets fields such as waiting, hp or takesDamage, lets battle code call the
 * overrides, then reads back what they recorded in damages, dealt and deaths. CharacterTest builds
 * on the battle fixture and moves time only when a test calls stepFrames().
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/TimelineAction.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/battle/SSCharacter.h"
#include "game/core/SaveDataManager.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/TempDir.h"

namespace battletest {

// A character with an orbit layout, an animation player on its "body" node and scripted answers.
class ToyCharacter : public SSCharacter, public std::enable_shared_from_this<ToyCharacter> {
public:
    enum class Ownership { Retained, Removing };

    // Returns null when the orbit layout cannot be loaded. The bool behind `destroyed` must
    // outlive the character, because the destructor writes to it.
    static std::shared_ptr<ToyCharacter> create(Ownership ownership, const std::string& orbitFile,
                                                const std::string& animationFile = "chara_test.ssbp",
                                                bool* destroyed = nullptr) {
        auto* node = new ToyCharacter();
        node->destroyedFlag = destroyed;
        // The shared pointer is made before setUp() runs, so the node already has its owner while
        // its children and animation are attached.
        std::shared_ptr<ToyCharacter> self =
            ownership == Ownership::Retained ? shareRetained(node) : shareRemoving(node);
        if (!self->setUp(orbitFile, animationFile)) return nullptr;
        return self;
    }
    ~ToyCharacter() override {
        if (destroyedFlag) *destroyedFlag = true;
    }

    bool isWaiting() override { return waiting; }
    bool isAttackable(float) override { return false; }
    boost::multiprecision::cpp_int getHp() override { return hp; }
    void setHp(boost::multiprecision::cpp_int value) override { hp = value; }
    boost::multiprecision::cpp_int getAtk(bool critical) override { return critical ? atk * 2 : atk; }
    void wait() override {}
    void attack(std::weak_ptr<CharacterBase>) override {}
    bool damage(boost::multiprecision::cpp_int amount, bool critical) override {
        // The hit is recorded even when takesDamage is false, so a test can also count refused
        // hits.
        damages.push_back({amount, critical});
        if (!takesDamage) return false;
        // HP stops at 0: from 100, a hit of 30 leaves 70 and a hit of 150 leaves 0. Reaching 0
        // does not call die(). The explicit cpp_int gives both branches one type, since hp -
        // amount is an expression template.
        hp = amount >= hp ? boost::multiprecision::cpp_int(0) : hp - amount;
        return true;
    }
    void die() override { ++deaths; }
    void gaveDamageListener(TimePoint, boost::multiprecision::cpp_int value) override { dealt.push_back(value); }

    engine::Node* orbit = nullptr;

    struct Damage {
        boost::multiprecision::cpp_int amount;
        bool critical;
    };
    bool waiting = true;
    bool takesDamage = true;
    boost::multiprecision::cpp_int hp = 100;
    boost::multiprecision::cpp_int atk = 10;
    std::vector<Damage> damages;
    std::vector<boost::multiprecision::cpp_int> dealt;
    int deaths = 0;

private:
    bool setUp(const std::string& orbitFile, const std::string& animationFile) {
        orbit = engine::LayoutLoader::createNode(orbitFile);
        if (!orbit) return false;
        addChild(orbit);
        engine::TimelineAction* timeline = engine::LayoutLoader::createTimeline(orbitFile);
        // A layout may have no timeline; setOrbit() then gets null. Otherwise it is held at frame
        // 0 until something plays it.
        if (timeline) {
            orbit->runAction(timeline);
            timeline->gotoFrameAndPause(0);
        }
        setOrbit(orbit, timeline);
        engine::Node* body = orbit->getChildByName("move");
        // The animation goes on "body" inside "move" if both exist, else on "move", else on the
        // orbit node itself.
        if (body && body->getChildByName("body")) body = body->getChildByName("body");
        ssAdd(body ? body : orbit, animationFile);
        return true;
    }
    bool* destroyedFlag = nullptr;
};

// A battle test with the battle fixtures on the search path and a running scene with one layer.
class CharacterTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("battle").string());
        // The same 1/30 s is the default step of stepFrames(), so 30 default steps make one
        // second.
        engine::Director::getInstance()->setAnimationInterval(1.0f / 30.0f);
        auto* scene = engine::Scene::create();
        layer = engine::Layer::create();
        scene->addChild(layer);
        engine::Director::getInstance()->runWithScene(scene);
    }
    void stepFrames(int count, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < count; ++i) engine::Director::getInstance()->stepFrame(dt);
    }
    engine::Layer* layer = nullptr;
};

}  // namespace battletest
