#pragma once

#include <memory>
#include <string>

#include "engine/base/Image.h"
#include "engine/loop/View.h"

// A desktop window for the game's view, over SDL2. Its title is the view's name; it opens at the
// design size (smaller, keeping the aspect, when the screen has less room) and can be resized. Each
// frame the Director runs is drawn and shown with the show-all policy: the design picture scaled by
// one factor, centred, black bars on the rest.
//
// pollEvents() hands what the person did to the engine: the left mouse button pressed, moved while
// held and released is one touch (id 0) at the design point under the pointer; Escape or Backspace
// is the back key; closing the window ends the application (Director::end).
namespace engine::window {

struct SdlWindow;

class WindowView : public View {
public:
    // A window for the view named `name`; nullptr, with the reason in `error`, when no display can
    // be had or the window cannot open.
    static WindowView* create(const std::string& name, std::string* error = nullptr);
    ~WindowView() override;

    // Hands the pending mouse, keyboard and window events to the engine.
    void pollEvents();
    // Whether the window was closed.
    bool isClosed() const { return closed_; }

    // The design point shown at a window pixel (x right, y down from the top-left corner), with the
    // window's current size; points on the bars lie outside 0..design.
    Vec2 toDesignPoint(int x, int y) const;
    // The window's size in pixels.
    int windowWidth() const;
    int windowHeight() const;
    // The window system's id of the window (SDL_GetWindowID).
    unsigned windowId() const;
    // The picture last shown in the window, at the window's size.
    const Image& getShownFrame() const { return shown_; }

protected:
    void present(const Image& frame) override;

private:
    WindowView(const std::string& name, std::unique_ptr<SdlWindow> window);
    void show();

    std::unique_ptr<SdlWindow> window_;
    Image shown_;
    bool touching_ = false;
    bool closed_ = false;
};

}  // namespace engine::window
