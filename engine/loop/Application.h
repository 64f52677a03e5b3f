#pragma once

// The application object the engine drives. The game derives from it and overrides the virtual
// operations; the runner (or a test) fires the moments on demand:
//   launch()          - once: takes the context attributes (initContextAttributes), then onLaunch();
//   enterBackground() - onEnterBackground();
//   enterForeground() - onEnterForeground().
// Constructing an Application makes it the instance (getInstance); destroying it clears that.
namespace engine {

// The graphics-context attributes the game asks for; kept, not used headless.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
    bool operator==(const ContextAttributes&) const = default;
};

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    // The engine's moments, in the order a platform fires them.
    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() {}
    virtual void onEnterForeground() {}
    // Sets the Director's frame interval.
    virtual void setAnimationInterval(float seconds);
    // Called before launch: hand the attributes over with setContextAttributes.
    virtual void initContextAttributes() {}

    static void setContextAttributes(const ContextAttributes& attributes);
    static ContextAttributes getContextAttributes();

    // Drivers. launch() runs once; a second call returns the first result without running again.
    [[nodiscard]] bool launch();
    void enterBackground();
    void enterForeground();
    bool isLaunched() const { return launched_; }

private:
    bool launched_ = false;
    bool launchResult_ = false;
};

}  // namespace engine
