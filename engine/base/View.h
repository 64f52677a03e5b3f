#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// The window view. Headless, it only keeps its name, its frame size and the design resolution the
// game asks for. With the show-all policy the whole design area stays visible, scaled by one factor
// into the frame (bars fill the rest), so the visible size is the design size and the visible origin
// is (0, 0).
namespace engine {

enum class ResolutionPolicy { ShowAll };

class View : public Ref {
public:
    static constexpr float kDefaultDesignWidth = 540.0f;
    static constexpr float kDefaultDesignHeight = 960.0f;

    [[nodiscard]] static View* create(const std::string& name);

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

private:
    explicit View(std::string name) : name_(std::move(name)) {}

    std::string name_;
    Size designSize_{kDefaultDesignWidth, kDefaultDesignHeight};
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    Size frameSize_;
    bool frameSizeSet_ = false;
};

}  // namespace engine
