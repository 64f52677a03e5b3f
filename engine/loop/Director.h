#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Loop.h"
#include "engine/base/Types.h"

// The main loop. One frame is one call of stepFrame(dt); it runs, in this order:
//   1. game-thread tasks (engine::drainGameThreadTasks: answers posted by worker threads),
//   2. the scheduler (per-frame node updates, then timers and one-shot calls),
//   3. the action manager,
//   4. the frame steps other engine modules registered with addFrameStep, in registration order:
//      first the Director's own two, the texture cache's asynchronous answers and the audio
//      engine's update (AudioEngine::update(dt): sound time and finish callbacks), both run also
//      while paused; then those of other modules (the animation players' effect step),
//   5. the pending scene replacement,
//   6. the view's drawing, when the view draws every frame (View::setDrawEveryFrame),
//   7. the autorelease pool drain,
//   8. the frame counter (+1).
// While the loop is paused (pause()), steps 2-4 are skipped (frame steps registered with
// runWhilePaused excepted); the rest still runs, so worker answers arrive and the frame count
// grows. While it is stopped (stopMainLoop(), e.g. in the background) or after end(), stepFrame
// does nothing at all. An installed ManualClock that advances with frames moves by dt on every
// stepFrame call, stopped or not (wall time passes whether or not frames are drawn).
//
// The frame counter starts at 0: everything that runs during the first frame reads 0, during the
// second 1, and so on.
namespace engine {

class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;
class TextureCache;
class View;

class Director final : public Loop {
public:
    static Director* getInstance();
    // Ends the Director with its scheduler, actions, listeners and textures (tests, between cases);
    // the next getInstance makes a fresh one. The running and the pending scene are released but
    // not exited: no node hears of it (a test keeps the scenes it still needs). Ignored inside a frame.
    static void destroyInstance();
    ~Director();

    // --- view and resolution -----------------------------------------------------------------
    View* getView() const { return view_; }
    void setView(View* view);
    // The design area seen by the game: the view's, or 540 x 960 while there is no view.
    Size getVisibleSize() const override;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const { return getVisibleSize(); }

    // --- timing ------------------------------------------------------------------------------
    // Seconds per frame; returned exactly as set (1/30.0f is 0.033333335f).
    void setAnimationInterval(float seconds);
    float getAnimationInterval() const { return animationInterval_; }
    // Frames completed since start; see the note above.
    std::uint64_t getTotalFrames() const override { return totalFrames_; }
    // The dt of the frame being run (or of the last one).
    float getDeltaTime() const { return deltaTime_; }
    // Whether stepFrame is running now.
    bool isInFrame() const override { return inFrame_; }

    // --- scenes ------------------------------------------------------------------------------
    // Makes the scene the running scene at once and enters it. With a scene already running it
    // acts as replaceScene.
    void runWithScene(Scene* scene);
    // Asks for the scene to replace the running one at the end of the current (or next) frame.
    // Safe from inside updates, actions, listeners and widget callbacks. At the frame boundary the
    // old scene gets onExit and cleanup and is released, then the new one enters. Asking again
    // before the boundary replaces the request.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const override { return runningScene_; }
    Scene* getPendingScene() const { return nextScene_; }

    // --- main loop ---------------------------------------------------------------------------
    void stepFrame(float dt);
    // For a runner that paces frames in real time: runs one frame with the time measured since the
    // previous call; the first call, and the first after startMainLoop() or resume(), gets dt 0.
    void mainLoop();

    void stopMainLoop() { stopped_ = true; }
    void startMainLoop();
    bool isMainLoopStopped() const { return stopped_; }

    void pause() { paused_ = true; }
    void resume();
    bool isPaused() const { return paused_; }

    // The request to end the application: the runner leaves its loop; frames stop.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }
    // Takes the scenes down as the application ends: the running scene exits, is cleaned up and
    // released (a pending one is released unseen), and the autorelease pool drains. Not from inside
    // a frame.
    void purgeScenes();

    // A per-frame step of another engine module, run at step 4 above with the frame's dt.
    FrameStepId addFrameStep(const std::string& name, FrameStep step, bool runWhilePaused = false) override;
    void removeFrameStep(FrameStepId id) override;

    Scheduler* getScheduler() const override { return scheduler_; }
    ActionManager* getActionManager() const override { return actionManager_; }
    EventDispatcher* getEventDispatcher() const override { return eventDispatcher_; }
    TextureCache* getTextureCache() const override { return textureCache_; }
    NodeActionHost* getNodeActions() const override;
    NodeListenerHost* getNodeListeners() const override;

private:
    Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
    void applyPendingScene();
    void exitScene(Scene* old);  // onExit, cleanup, then our reference goes

    static Director* instance_;

    struct FrameStepEntry {
        FrameStepId id;
        std::string name;
        FrameStep step;
        bool runWhilePaused;
        bool removed;
    };

    View* view_ = nullptr;
    Scheduler* scheduler_;
    ActionManager* actionManager_;
    EventDispatcher* eventDispatcher_;
    TextureCache* textureCache_;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    float animationInterval_ = 1.0f / 60.0f;
    float deltaTime_ = 0.0f;
    std::uint64_t totalFrames_ = 0;
    bool stopped_ = false;
    bool paused_ = false;
    bool endRequested_ = false;
    bool inFrame_ = false;
    bool exitingScene_ = false;  // the outgoing scene runs its onExit and cleanup
    bool nextDeltaZero_ = true;
    std::chrono::steady_clock::time_point lastMainLoop_;
    std::vector<std::shared_ptr<FrameStepEntry>> frameSteps_;
    FrameStepId nextFrameStepId_ = 1;
};

}  // namespace engine
