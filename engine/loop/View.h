#pragma once

#include <memory>
#include <string>

#include "engine/base/Image.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// The window view. With the show-all policy the whole design area stays visible, scaled by one
// factor into the frame (bars fill the rest), so the visible size is the design size and the visible
// origin is (0, 0).
//
// The plain view is offscreen: it draws the running scene into a design-size picture when asked
// (drawFrame), or at the end of every frame once setDrawEveryFrame(true) is set, keeps the last
// picture and saves it as PNG. It draws nothing by itself, so headless runs keep their speed. A
// desktop window (window/WindowView) derives from it and shows each frame it draws.
namespace engine {

namespace render {
class Renderer;
}

enum class ResolutionPolicy { ShowAll };

class View : public Ref {
public:
    static constexpr float kDefaultDesignWidth = 540.0f;
    static constexpr float kDefaultDesignHeight = 960.0f;

    [[nodiscard]] static View* create(const std::string& name);
    ~View() override;

    const std::string& getName() const { return name_; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    // The size of the window in pixels; the design size until set.
    void setFrameSize(float width, float height);
    Size getFrameSize() const;
    // Pixels per design unit under the policy.
    float getScale() const;

    Size getVisibleSize() const { return designSize_; }
    Vec2 getVisibleOrigin() const { return Vec2::zero(); }

    // --- drawing -----------------------------------------------------------------------------
    // Draws the Director's running scene now into a design-size picture (black with no scene),
    // keeps it as the last frame and shows it (present). The answer stays valid until the next draw.
    const Image& drawFrame();
    // The last picture drawn; empty (0 x 0) before the first.
    const Image& getLastFrame() const;
    bool hasFrame() const;
    // Writes the last picture as PNG, drawing one first when none has been drawn yet.
    bool saveFrame(const std::string& path, std::string* error = nullptr);
    // How many pictures have been drawn.
    std::uint64_t getDrawnFrames() const { return drawnFrames_; }

    // Whether the Director draws at the end of every frame (off by default; a window turns it on).
    void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    bool isDrawingEveryFrame() const { return drawEveryFrame_; }
    // The Director's hook at the end of each frame it runs.
    void endFrame();

protected:
    explicit View(std::string name);
    // Shows a freshly drawn design-size picture; the offscreen view keeps it only.
    virtual void present(const Image& frame);

private:
    std::string name_;
    Size designSize_{kDefaultDesignWidth, kDefaultDesignHeight};
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    Size frameSize_;
    bool frameSizeSet_ = false;
    bool drawEveryFrame_ = false;
    std::uint64_t drawnFrames_ = 0;
    std::unique_ptr<render::Renderer> renderer_;
};

}  // namespace engine
