/*
 * Pins down what Director does in a frame and when: the order of its steps, scene replacement at
 * the frame boundary, pausing, stopping and ending the loop, and the final teardown. The helper
 * nodes and scenes append to a shared list when they update, enter, exit or are destroyed, and the
 * tests compare that list as a whole, so order counts as much as content. Objects are autoreleased
 * on creation and that reference goes with a frame's drain; whether a frame has run since creation
 * therefore decides when a replaced scene is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Clock.h"
#include "engine/base/GameThread.h"
#include "engine/base/Scheduler.h"
#include "engine/loop/Application.h"
#include "engine/loop/Director.h"
#include "engine/loop/View.h"
#include "tests/support/BrokenInvariant.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Director;
using kvlma::test::kFrame;
using kvlma::test::RecordingNode;
using kvlma::test::stepFrames;

// A node whose update calls a function (and then records itself).
class Updater : public engine::Node {
public:
    // The node comes back autoreleased, so it has to be added to a parent before the next drain.
    // Its function runs only once scheduleUpdate has been called on it.
    static Updater* create(std::function<void()> fn) {
        auto* node = new Updater;
        node->fn_ = std::move(fn);
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        Node::update(dt);
        fn_();
    }

private:
    std::function<void()> fn_;
};

// A scene that records its lifecycle into a list.
class RecordingScene : public engine::Scene {
public:
    static RecordingScene* create(std::vector<std::string>* log, std::string name) {
        auto* scene = new RecordingScene;
        scene->log_ = log;
        scene->name_ = std::move(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    // Written on destruction and not on exit, so the list shows when the last reference went,
    // which can be later than the exit.
    ~RecordingScene() override { log_->push_back(name_ + ".destroyed"); }
    void onEnter() override {
        Scene::onEnter();
        log_->push_back(name_ + ".enter");
    }
    // The base class runs first and takes the children along, so a child's exit is listed before
    // that of its scene.
    void onExit() override {
        Scene::onExit();
        log_->push_back(name_ + ".exit");
    }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

// An object whose destruction marks the autorelease drain.
class Marker : public engine::Ref {
public:
    explicit Marker(std::vector<std::string>* log) : log_(log) {}
    ~Marker() override { log_->push_back("drain"); }

private:
    std::vector<std::string>* log_;
};

TEST(Director, OneFrameRunsItsStepsInTheDocumentedOrder) {
    auto* director = Director::getInstance();
    std::vector<std::string> log;
    // The tag carries the frame count at the time of the call. It reads 0 for every step of the
    // first frame, as the count goes up only once these steps are done.
    auto frameTag = [&](const std::string& what) {
        log.push_back(what + "@" + std::to_string(director->getTotalFrames()));
    };

    auto* layer = kvlma::test::runSceneWithLayer();
    auto* node = Updater::create([&] { frameTag("update"); });
    layer->addChild(node);
    node->scheduleUpdate();
    node->scheduleOnce([&](float) { frameTag("timer"); }, 0.0f, "once");
    // Only the address matters: it is the key under which the scheduler files a timer that belongs
    // to no node.
    static int staticClient;
    director->getScheduler()->scheduleOnce([&](float) { frameTag("static-once"); }, &staticClient, 0.0f, "retry");
    // The action asks for a new scene and leaves a marker in the autorelease pool in the middle of
    // the frame. Their entries still come last, since the scene change and the drain both wait for
    // the other steps.
    node->runAction(engine::CallFunc::create([&] {
        frameTag("action");
        director->replaceScene(RecordingScene::create(&log, "next"));
        (new Marker(&log))->autorelease();
    }));
    const auto step = director->addFrameStep("recorder", [&](float) { frameTag("frame-step"); });
    // Posted last but first in the expected list: tasks for the game thread run before updates,
    // timers and actions.
    engine::runOnGameThread([&] { frameTag("task"); });
    log.clear();

    director->stepFrame(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"task@0", "update@0", "timer@0", "static-once@0", "action@0",
                                             "frame-step@0", "next.enter", "drain"}));
    EXPECT_EQ(director->getTotalFrames(), 1u);
    director->removeFrameStep(step);
}

TEST(Director, ReplacementFromAnUpdateWaitsForTheFrameBoundary) {
    auto* director = Director::getInstance();
    std::vector<std::string> log;
    auto* first = RecordingScene::create(&log, "first");
    // No frame runs between creating this scene and the step below, so its creation reference is
    // still in the pool. That keeps it alive past the director's release until the drain.
    director->runWithScene(first);
    auto* victim = RecordingNode::create(&log, "child");
    first->addChild(victim);
    auto* updater = Updater::create([&] {
        director->replaceScene(RecordingScene::create(&log, "second"));
        log.push_back("after-request");
        EXPECT_EQ(director->getRunningScene(), first);  // still the old one during the frame
    });
    first->addChild(updater);
    updater->scheduleUpdate();
    // Drops the entries made while the first scene was set up, so the list holds just the
    // replacement.
    log.clear();

    director->stepFrame(kFrame);
    // The new scene (built during the frame) enters before the old one's last reference goes with the
    // frame's autorelease drain.
    EXPECT_EQ(log, (std::vector<std::string>{"after-request", "child.exit", "first.exit", "child.cleanup",
                                             "second.enter", "first.destroyed", "child.destroyed"}));
    auto* second = director->getRunningScene();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    log.clear();
    stepFrames(2);
    EXPECT_TRUE(log.empty());  // the updater went with the old scene
}

TEST(Director, ReplacementFromAnActionCallbackAndTheLastRequestWins) {
    auto* director = Director::getInstance();
    std::vector<std::string> log;
    director->runWithScene(RecordingScene::create(&log, "a"));
    engine::Scene* c = nullptr;
    // Neither CallFunc takes time, so both run in the frame that ends the delay. The second
    // request takes the place of the first before the frame boundary, and b is never entered or
    // exited.
    director->getRunningScene()->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.1f),
        engine::CallFunc::create([&] { director->replaceScene(RecordingScene::create(&log, "b")); }),
        engine::CallFunc::create([&] {
            c = RecordingScene::create(&log, "c");
            director->replaceScene(c);
        })));
    log.clear();
    stepFrames(2);
    EXPECT_TRUE(log.empty());
    stepFrames(1);  // 3 x 1/30 reaches 0.1
    // "a" lost its creation reference with the first frame's drain: the director's release ends it
    // before "c" enters. "b" was built and dropped within the frame and goes with the drain.
    EXPECT_EQ(log, (std::vector<std::string>{"a.exit", "a.destroyed", "c.enter", "b.destroyed"}));
    EXPECT_EQ(director->getRunningScene(), c);
}

TEST(Director, PauseStopsUpdatesAndActionsButNotGameThreadTasks) {
    auto* director = Director::getInstance();
    auto* layer = kvlma::test::runSceneWithLayer();
    int updates = 0;
    auto* node = Updater::create([&] { ++updates; });
    layer->addChild(node);
    node->scheduleUpdate();
    node->runAction(engine::MoveBy::create(1.0f, {30, 0}));

    director->pause();
    EXPECT_TRUE(director->isPaused());
    // Eight producers post while the paused loop keeps stepping; every task runs, each producer's in
    // order.
    constexpr int kThreads = 8, kTasks = 200;
    // Sized before the threads start, so the tasks only append to the inner lists. All of that
    // happens on the thread that steps the frames, which is why the lists need no lock.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ran{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t, &seen, &ran] {
            for (int i = 0; i < kTasks; ++i)
                engine::runOnGameThread([t, i, &seen, &ran] {
                    seen[t].push_back(i);
                    ++ran;
                });
        });
    const auto framesBefore = director->getTotalFrames();
    int frames = 0;
    // Waits for all 1600 tasks; the cap on frames turns a lost task into a failed check instead of
    // an endless loop.
    while (ran < kThreads * kTasks && frames < 100000) {
        stepFrames(1);
        ++frames;
    }
    // The producers refer to locals of this test, so they are joined before the results are read.
    // One more frame then runs whatever was still queued.
    for (auto& p : producers) p.join();
    stepFrames(1);
    ++frames;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[t][i], i);
    }
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    // The counter rises by one for each paused step as well, the extra one after the join
    // included.
    EXPECT_EQ(director->getTotalFrames(), framesBefore + static_cast<std::uint64_t>(frames));  // still drawing

    director->resume();
    stepFrames(3);
    EXPECT_EQ(updates, 3);
    // The move covers 30 units in 1 s, so three frames of 1/30 s give 3 units. A larger value
    // would mean that the paused frames had been counted in.
    EXPECT_NEAR(node->getPositionX(), 3.0f, 1e-4);
}

TEST(Director, StoppedLoopRunsNothingAndEndIsRecorded) {
    auto* director = Director::getInstance();
    // Starts at 1 s and moves by the length of each stepped frame, so the test can see time pass
    // without sleeping.
    auto manual = std::make_shared<engine::ManualClock>(1'000'000'000LL);
    manual->setAdvanceWithFrames(true);
    engine::setClock(manual);
    kvlma::test::runSceneWithLayer();
    int tasks = 0;
    // Queued before the loop stops, so it shows that a stopped loop holds tasks back without
    // losing them: it runs in the first frame after the restart.
    engine::runOnGameThread([&] { ++tasks; });

    director->stopMainLoop();
    const auto frames = director->getTotalFrames();
    // Two steps of 0.5 s take the clock from 1 s to 2 s although neither counts as a frame.
    stepFrames(2, 0.5f);
    EXPECT_EQ(tasks, 0);
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(manual->nowNanos(), 2'000'000'000LL);  // wall time still passes

    director->startMainLoop();
    stepFrames(1);
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);

    director->end();
    EXPECT_TRUE(director->isEndRequested());
    // After end() a step runs no frame, so the count stays at the one frame made since the
    // restart.
    stepFrames(1);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    // The clock is engine-wide, so the manual one is taken out again before other tests run.
    engine::setClock(nullptr);
}

// Once the application ends no frame runs, so the scenes are taken down by hand: the running scene
// exits and goes, and one still waiting to replace it goes unseen.
TEST(Director, PurgingTheScenesAtTheEndTakesTheRunningAndThePendingSceneDown) {
    auto* director = Director::getInstance();
    std::vector<std::string> log;
    director->runWithScene(RecordingScene::create(&log, "running"));
    // The drain of this frame takes the scene's creation reference. The director then holds the
    // last one, and purgeScenes destroys the scene right after its exit.
    director->stepFrame(kFrame);
    director->replaceScene(RecordingScene::create(&log, "pending"));
    director->end();
    stepFrames(1);
    log.clear();

    director->purgeScenes();
    EXPECT_EQ(log, (std::vector<std::string>{"running.exit", "running.destroyed", "pending.destroyed"}));
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getPendingScene(), nullptr);
}

TEST(Director, FrameIntervalAndVisibleSizeAreExactlyWhatWasSet) {
    auto* director = Director::getInstance();
    EXPECT_EQ(director->getView(), nullptr);
    // The design size is reported even before a view exists, so callers need not wait for one.
    EXPECT_EQ(director->getVisibleSize(), engine::Size(540, 960));
    auto* view = engine::View::create("kvlma");
    view->setDesignResolutionSize(540, 960, engine::ResolutionPolicy::ShowAll);
    view->setFrameSize(1080, 2400);
    director->setView(view);
    EXPECT_EQ(director->getView()->getName(), "kvlma");
    EXPECT_EQ(director->getVisibleSize(), engine::Size(540, 960));
    EXPECT_EQ(director->getVisibleOrigin(), engine::Vec2(0, 0));
    // The frame offers 1080 / 540 = 2 across and 2400 / 960 = 2.5 down. ShowAll takes the smaller
    // factor so that the whole design area fits.
    EXPECT_FLOAT_EQ(view->getScale(), 2.0f);

    director->setAnimationInterval(1.0f / 30);
    // Compared exactly, as the interval must come back as the same float and not be rounded, for
    // instance to whole milliseconds.
    EXPECT_EQ(director->getAnimationInterval(), 0.033333335f);
    director->setAnimationInterval(1.0f / 15);
    EXPECT_EQ(director->getAnimationInterval(), 0.06666667f);
}

// Notes each lifecycle call in order. The attributes and the interval are set from inside these
// calls, so the test can also check that they reach the static attributes and the director.
class TestApplication : public engine::Application {
public:
    std::vector<std::string> calls;
    bool onLaunch() override {
        calls.push_back("launch");
        setAnimationInterval(1.0f / 30);
        return true;
    }
    void onEnterBackground() override { calls.push_back("background"); }
    void onEnterForeground() override { calls.push_back("foreground"); }
    void initContextAttributes() override {
        calls.push_back("attributes");
        setContextAttributes({8, 8, 8, 8, 24, 8});
    }
};

TEST(Application, MomentsFireOnDemandAndLaunchOnlyOnce) {
    TestApplication app;
    EXPECT_EQ(engine::Application::getInstance(), &app);
    EXPECT_TRUE(app.launch());
    // The second launch still returns true but adds nothing to the list: both the attributes and
    // the launch call are kept to the first time.
    EXPECT_TRUE(app.launch());
    app.enterBackground();
    app.enterForeground();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attributes", "launch", "background", "foreground"}));
    EXPECT_EQ(engine::Application::getContextAttributes(), (engine::ContextAttributes{8, 8, 8, 8, 24, 8}));
    EXPECT_EQ(Director::getInstance()->getAnimationInterval(), 0.033333335f);
}

}  // namespace

namespace {

TEST(Director, FrameStepsFollowThePauseUnlessAskedNotTo) {
    auto* director = Director::getInstance();
    int players = 0, audio = 0;
    const auto a = director->addFrameStep("animation players", [&](float) { ++players; });
    // The last argument keeps this step running during a pause. Over two normal and two paused
    // frames it counts 4, while the step without it stays at 2.
    director->addFrameStep(
        "audio", [&](float) { ++audio; }, true);
    stepFrames(2);
    director->pause();
    stepFrames(2);
    EXPECT_EQ(players, 2);
    EXPECT_EQ(audio, 4);
    director->resume();
    director->removeFrameStep(a);
    stepFrames(1);
    EXPECT_EQ(players, 2);
    EXPECT_EQ(audio, 5);
}

TEST(Director, MainLoopMeasuresRealTimeButRestartsFromZero) {
    auto* director = Director::getInstance();
    // The first call has no earlier frame to measure from, so its delta is 0.
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    director->mainLoop();
    // The bound lies below the 20 ms slept to leave room for coarse timers. There is no upper
    // bound, since a busy machine may sleep longer.
    EXPECT_GE(director->getDeltaTime(), 0.015f);
    director->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    director->resume();
    // Resuming forgets the time of the last frame, so this call starts from 0 like the first one.
    // Otherwise at least the 20 ms of the pause would reach the actions as one jump.
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);  // the time spent paused is not handed to actions
    EXPECT_EQ(director->getTotalFrames(), 3u);
}

TEST(Director, AnActionRunsOnOneNodeAtATime) {
    auto* layer = kvlma::test::runSceneWithLayer();
    auto* a = engine::Node::create();
    auto* b = engine::Node::create();
    layer->addChild(a);
    layer->addChild(b);
    auto* move = engine::MoveBy::create(0.1f, {9, 0});
    move->retain();  // kept beyond the frame's drain and the manager's release
    a->runAction(move);
    // Refused (it would lose track of a): a mistake that stops a checked build.
    kvlma::test::expectBrokenInvariant([&] { b->runAction(move); }, "already runs on a node");
    // Three frames of 1/30 s fill the 0.1 s, so a has all 9 units and the action is finished. The
    // refused call must not have moved b at all.
    stepFrames(3);
    EXPECT_NEAR(a->getPositionX(), 9, 1e-4);
    EXPECT_EQ(b->getPositionX(), 0.0f);
    b->runAction(move);  // finished: free again
    // The same object starts over from the beginning and moves b by the full 9 units; nothing of
    // its run on a is left in it.
    stepFrames(3);
    EXPECT_NEAR(b->getPositionX(), 9, 1e-4);
    // Pairs with the retain above, which kept the action alive between its two runs.
    move->release();
}

}  // namespace
