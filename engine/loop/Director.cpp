/*
 * Runs the frame and owns what the frame works on. stepFrame raises inFrame_ while it works, and
 * changes that would disturb it are refused or put off: a scene replacement waits in nextScene_
 * and a removed step is only marked. Scenes and the view are held by reference count, while the
 * scheduler, action manager, dispatcher and texture cache are deleted with the Director. mainLoop
 * measures real time and hands it to stepFrame.
 */
#include "engine/loop/Director.h"

#include <algorithm>

#include "engine/action/ActionManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Clock.h"
#include "engine/base/GameThread.h"
#include "engine/base/Invariant.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/loop/View.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextureCache.h"

namespace engine {

namespace {

// The engine's modules reach the loop through Loop::get(); the first of them to ask makes it.
[[maybe_unused]] const bool loopRegistered = (Loop::setMaker([]() -> Loop* { return Director::getInstance(); }), true);

}  // namespace

Director* Director::instance_ = nullptr;

Director* Director::getInstance() {
    if (instance_ == nullptr) instance_ = new Director;  // lives until the process ends
    return instance_;
}

void Director::destroyInstance() {
    if (instance_ == nullptr) return;
    if (instance_->inFrame_) {
        log("Director::destroyInstance: called from inside a frame; ignored");
        return;
    }
    // instance_ is cleared only after the delete, so a getInstance call made during destruction
    // gets this Director and does not create another.
    delete instance_;
    instance_ = nullptr;
}

Director::~Director() {
    // The scenes are released before the managers are deleted, so nodes that go with them can
    // still reach those managers.
    frameSteps_.clear();
    if (nextScene_) nextScene_->release();
    if (runningScene_) runningScene_->release();
    if (view_) view_->release();
    delete actionManager_;
    delete scheduler_;
    delete eventDispatcher_;
    delete textureCache_;
}

// Defined here because the conversion to the host interface needs the complete class, which the
// header only declares.
NodeActionHost* Director::getNodeActions() const { return actionManager_; }
NodeListenerHost* Director::getNodeListeners() const { return eventDispatcher_; }

Director::Director()
    : scheduler_(new Scheduler),
      actionManager_(new ActionManager),
      eventDispatcher_(new EventDispatcher),
      textureCache_(new TextureCache) {
    // Answers from outside the frame's own work: they keep coming while the loop is paused (a
    // purchase holds it), and sounds keep playing.
    addFrameStep(
        "textures", [this](float) { textureCache_->processAsyncAnswers(); }, true);
    addFrameStep(
        "audio", [](float dt) { AudioEngine::update(dt); }, true);
}

void Director::setView(View* view) { retainInto(view_, view); }

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : Size(View::kDefaultDesignWidth, View::kDefaultDesignHeight);
}

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2::zero(); }

void Director::setAnimationInterval(float seconds) {
    // Zero, negative and NaN intervals are ignored and the previous one stays.
    if (seconds > 0.0f) animationInterval_ = seconds;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    // Set before onEnter, so the entering scene already finds itself as the running one.
    runningScene_ = scene;
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (exitingScene_) invariantBroken("Director::replaceScene: asked while the outgoing scene exits");
    if (scene == runningScene_) invariantBroken("Director::replaceScene: the running scene cannot replace itself");
    // With nothing running and no frame in progress there is nothing to wait for. Inside a frame
    // even the first scene waits for the boundary.
    if (!runningScene_ && !inFrame_) {
        runWithScene(scene);
        return;
    }
    retainInto(nextScene_, scene);
}

void Director::applyPendingScene() {
    if (!nextScene_) return;
    Scene* next = nextScene_;
    // Emptied before the callbacks, so a replacement asked for in the new scene's onEnter is kept
    // and applied at the end of the next frame.
    nextScene_ = nullptr;  // our reference moves to runningScene_
    Scene* old = runningScene_;
    // Switched before the old scene exits: during its onExit and cleanup getRunningScene already
    // gives the new scene, which has not entered yet.
    runningScene_ = next;
    if (old) exitScene(old);
    next->onEnter();
}

void Director::exitScene(Scene* old) {
    exitingScene_ = true;
    old->onExit();
    old->cleanup();
    exitingScene_ = false;
    // Dropped last, since this may destroy the scene that the two calls above need alive.
    old->release();
}

void Director::purgeScenes() {
    if (inFrame_) {
        invariantBroken("Director::purgeScenes: called from inside a frame; ignored");
        return;
    }
    if (Scene* pending = nextScene_) {
        nextScene_ = nullptr;
        pending->release();
    }
    if (Scene* old = runningScene_) {
        // Cleared first, so while the scene exits there is no running scene to be found.
        runningScene_ = nullptr;
        exitScene(old);
    }
    AutoreleasePool::getInstance()->clear();
}

void Director::startMainLoop() {
    // Only a loop that was really stopped gets a zero delta; a redundant call must not swallow the
    // time of a running one.
    if (stopped_) nextDeltaZero_ = true;
    stopped_ = false;
}

void Director::resume() {
    if (paused_) nextDeltaZero_ = true;
    paused_ = false;
}

Director::FrameStepId Director::addFrameStep(const std::string& name, FrameStep step, bool runWhilePaused) {
    // Ids start at 1, so 0 marks a step that was not added, and removing 0 changes nothing.
    if (!step) return 0;
    const FrameStepId id = nextFrameStepId_++;
    frameSteps_.push_back(
        std::make_shared<FrameStepEntry>(FrameStepEntry{id, name, std::move(step), runWhilePaused, false}));
    return id;
}

void Director::removeFrameStep(FrameStepId id) {
    // The mark reaches the copy stepFrame iterates over, because both lists share the entries. A
    // step removed during the frame is therefore skipped if its turn has not come, and its entry
    // is erased when the frame ends.
    for (auto& entry : frameSteps_)
        if (entry->id == id) entry->removed = true;
    if (!inFrame_)
        frameSteps_.erase(std::remove_if(frameSteps_.begin(), frameSteps_.end(), [](auto& e) { return e->removed; }),
                          frameSteps_.end());
}

void Director::stepFrame(float dt) {
    // Moved before anything else, so the frame's work reads a time that already includes dt.
    if (ManualClock* manual = manualClock(); manual && manual->advancesWithFrames())
        manual->advanceSeconds(static_cast<double>(dt));
    if (stopped_ || endRequested_) return;
    if (inFrame_) {
        invariantBroken("Director::stepFrame: called from inside a frame; ignored");
        return;
    }
    inFrame_ = true;
    deltaTime_ = dt;

    drainGameThreadTasks();
    if (!paused_) {
        scheduler_->update(dt);
        actionManager_->update(dt);
    }
    // A step added during this loop is not in the copy and first runs in the next frame.
    const auto steps = frameSteps_;  // a step may add or remove steps
    for (const auto& entry : steps)
        if (!entry->removed && (!paused_ || entry->runWhilePaused)) entry->step(dt);
    // Placed after the updates, actions and steps, so none of them loses its scene halfway, and
    // before the drain, so what the exit and the entry autorelease goes in this same frame.
    applyPendingScene();
    // The view draws the frame's outcome (only when it is asked to draw every frame).
    if (view_ != nullptr) view_->endFrame();
    AutoreleasePool::getInstance()->clear();
    ++totalFrames_;

    inFrame_ = false;
    frameSteps_.erase(std::remove_if(frameSteps_.begin(), frameSteps_.end(), [](auto& e) { return e->removed; }),
                      frameSteps_.end());
}

void Director::mainLoop() {
    const auto now = std::chrono::steady_clock::now();
    float dt = 0.0f;
    // Before the first frame lastMainLoop_ holds no measured time, so the difference is taken only
    // once the zero delta has been used up.
    if (!nextDeltaZero_) dt = std::chrono::duration<float>(now - lastMainLoop_).count();
    // The reference time moves on while no frame runs, but nextDeltaZero_ is left as it is, so a
    // requested zero delta waits for the next frame that really runs.
    if (stopped_ || endRequested_) {
        lastMainLoop_ = now;
        return;
    }
    nextDeltaZero_ = false;
    lastMainLoop_ = now;
    stepFrame(std::max(0.0f, dt));
}

}  // namespace engine
