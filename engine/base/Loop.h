#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Types.h"

// The main loop as the engine's modules see it: its frame count, its per-frame steps, the design
// area, the running scene and the managers that nodes hand their updates, actions and listeners to.
// The loop itself (engine::Director, in engine/loop) composes those modules, so it sits above them;
// they reach it through Loop::get().
namespace engine {

class ActionManager;
class EventDispatcher;
class NodeActionHost;
class NodeListenerHost;
class Scene;
class Scheduler;
class TextureCache;

class Loop {
public:
    using FrameStep = std::function<void(float dt)>;
    using FrameStepId = std::uint64_t;

    // The program's main loop, on the game thread. The first call makes it (through the maker the
    // loop registers) unless it is already being made.
    static Loop* get();
    // Registers what makes the loop on the first get(); the loop's own file does it at start-up.
    static void setMaker(Loop* (*maker)());

    virtual std::uint64_t getTotalFrames() const = 0;
    virtual bool isInFrame() const = 0;
    virtual FrameStepId addFrameStep(const std::string& name, FrameStep step, bool runWhilePaused) = 0;
    virtual void removeFrameStep(FrameStepId id) = 0;

    virtual Size getVisibleSize() const = 0;
    virtual Scene* getRunningScene() const = 0;

    virtual Scheduler* getScheduler() const = 0;
    virtual ActionManager* getActionManager() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    // The action manager and the event dispatcher as a node sees them.
    virtual NodeActionHost* getNodeActions() const = 0;
    virtual NodeListenerHost* getNodeListeners() const = 0;

protected:
    Loop();
    // A loop that goes (a test resetting the process) is no longer current; the next get() makes a new one.
    virtual ~Loop();
};

}  // namespace engine
