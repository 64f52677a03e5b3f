/*
 * Shows the engine's frames in an SDL window and turns that window's input into engine touches and
 * keys. A frame goes through present(), which scales it into shown_ at the window's current size,
 * and then show(), which copies shown_ to the window surface. pollEvents() drains SDL's queue,
 * maps mouse positions with toDesignPoint() and repeats the last frame when the window needs
 * repainting. The flags touching_ and closed_ carry the state of the press and of the window from
 * one poll to the next.
 */
#include "engine/window/WindowView.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/render/Renderer.h"

namespace engine::window {

// SDL's video stays up for the rest of the process once a window was opened: quitting it unloads
// the window system's libraries SDL loaded, with what they keep, only to load them again for the
// next window.
struct SdlWindow {
    SDL_Window* window = nullptr;
    ~SdlWindow() {
        // The pointer is still null when SDL_CreateWindow failed, since create() makes this owner
        // before the window.
        if (window != nullptr) SDL_DestroyWindow(window);
    }
};

namespace {

bool isBackKey(SDL_Keycode key) { return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK; }

}  // namespace

WindowView* WindowView::create(const std::string& name, std::string* error) {
    // SDL_GetError() is read at the moment of failure, before another SDL call can replace the
    // message.
    auto fail = [&](const std::string& what) -> WindowView* {
        if (error != nullptr) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail("no display for a window");
    auto window = std::make_unique<SdlWindow>();
    // The design size, or the largest size of the same aspect the screen's usable area holds.
    int width = static_cast<int>(kDefaultDesignWidth);
    int height = static_cast<int>(kDefaultDesignHeight);
    SDL_Rect usable;
    // When the bounds cannot be read or are empty, the design size is used as it is.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The 1.0 keeps the window from opening larger than the design. A 1000x800 design on a
        // 1920x600 area gives min(1, 1.92, 0.75) = 0.75, so the window opens at 750x600.
        const double fit =
            std::min({1.0, usable.w / static_cast<double>(width), usable.h / static_cast<double>(height)});
        width = std::max(1, static_cast<int>(width * fit));
        height = std::max(1, static_cast<int>(height * fit));
    }
    window->window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_RESIZABLE);
    if (window->window == nullptr) return fail("cannot open the window");
    auto* view = new WindowView(name, std::move(window));
    view->autorelease();
    return view;
}

WindowView::WindowView(const std::string& name, std::unique_ptr<SdlWindow> window)
    : View(name), window_(std::move(window)) {
    setDrawEveryFrame(true);
    setFrameSize(static_cast<float>(windowWidth()), static_cast<float>(windowHeight()));
}

// Defined here because the unique_ptr needs the complete SdlWindow to delete it, and the header
// only declares that type.
WindowView::~WindowView() = default;

int WindowView::windowWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->window, &w, &h);
    return w;
}

int WindowView::windowHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->window, &w, &h);
    return h;
}

unsigned WindowView::windowId() const { return SDL_GetWindowID(window_->window); }

Vec2 WindowView::toDesignPoint(int x, int y) const {
    const Size design = getDesignResolutionSize();
    const float w = static_cast<float>(windowWidth());
    const float h = static_cast<float>(windowHeight());
    // The smaller ratio fits the whole design. With a 400x200 design in an 800x600 window, scale
    // is min(2, 3) = 2, left is 0 and top is (600 - 400) / 2 = 100. Pixel (0, 100) then gives dx =
    // 0.25 and dy = 0.25, which is the design point (0.25, 199.75).
    const float scale = std::min(w / design.width, h / design.height);
    // A window without width or height gives scale 0, which the divisions below could not take.
    if (scale <= 0.0f) return Vec2::zero();
    const float left = (w - design.width * scale) / 2.0f;
    const float top = (h - design.height * scale) / 2.0f;
    // Pixel centres; design y grows upwards.
    const float dx = (static_cast<float>(x) + 0.5f - left) / scale;
    const float dy = (static_cast<float>(y) + 0.5f - top) / scale;
    return Vec2(dx, design.height - dy);
}

void WindowView::present(const Image& frame) {
    const int w = windowWidth();
    const int h = windowHeight();
    // With no area to draw on, shown_ keeps the last picture.
    if (w <= 0 || h <= 0) return;
    setFrameSize(static_cast<float>(w), static_cast<float>(h));
    // The buffer is resized only when the window size changed, so frames of equal size reuse it.
    if (shown_.width != w || shown_.height != h) shown_.resize(w, h);
    render::Renderer::presentShowAll(frame, shown_);
    show();
}

void WindowView::show() {
    // Fetched anew on each call because SDL invalidates the surface when the window is resized.
    SDL_Surface* surface = SDL_GetWindowSurface(window_->window);
    if (surface == nullptr) {
        log("WindowView: no surface to draw the window on: %s", SDL_GetError());
        return;
    }
    if (surface->w != shown_.width || surface->h != shown_.height) return;  // resized meanwhile: next frame
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // SDL names the format after the packed 32-bit value, so on a little-endian machine ABGR8888
    // means bytes in the order R, G, B, A. The source rows are tightly packed at 4 bytes a pixel,
    // while the surface has its own pitch.
    SDL_ConvertPixels(shown_.width, shown_.height, SDL_PIXELFORMAT_ABGR8888, shown_.rgba.data(), shown_.width * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_->window);
}

void WindowView::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                closed_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.windowID != windowId()) break;
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    // Repaints at the new size at once instead of waiting for the next frame;
                    // before the first frame there is nothing to repeat.
                    if (hasFrame()) present(getLastFrame());
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // While a press is held another one is ignored, so touch 0 cannot begin twice
                // without ending.
                if (event.button.button != SDL_BUTTON_LEFT || touching_) break;
                touching_ = true;
                Input::touchBegan(0, toDesignPoint(event.button.x, event.button.y));
                break;
            case SDL_MOUSEMOTION:
                // Motion with no button held is hovering, which has no touch to move.
                if (touching_) Input::touchMoved(0, toDesignPoint(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // A release without a press seen here, such as one begun outside the window, ends
                // nothing.
                if (event.button.button != SDL_BUTTON_LEFT || !touching_) break;
                touching_ = false;
                Input::touchEnded(0, toDesignPoint(event.button.x, event.button.y));
                break;
            case SDL_KEYDOWN:
                // Holding the key makes SDL send repeated key-downs; only the first counts as a
                // press.
                if (isBackKey(event.key.keysym.sym) && event.key.repeat == 0) Input::keyPressed(KeyCode::Back);
                break;
            case SDL_KEYUP:
                if (isBackKey(event.key.keysym.sym)) Input::keyReleased(KeyCode::Back);
                break;
            default:
                break;
        }
    }
    // Checked once the queue is empty, so events queued behind the close are still delivered
    // first.
    if (closed_) Director::getInstance()->end();
}

}  // namespace engine::window
