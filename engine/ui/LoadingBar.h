#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "engine/ui/WidgetImage.h"

// A progress bar: an image of which `percent` (0 to 100) shows, growing from the left (LEFT) or
// from the right (RIGHT). Its content size is the image's size unless nine-slice scaling is on.
namespace engine::ui {

class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    [[nodiscard]] static LoadingBar* create() { return createAndInit<LoadingBar>(); }
    [[nodiscard]] static LoadingBar* create(const std::string& name, TextureResType type = TextureResType::LOCAL,
                                            float percent = 0) {
        return createAndInit<LoadingBar>(name, type, percent);
    }
    [[nodiscard]] bool init() override { return init("", TextureResType::LOCAL, 0); }
    [[nodiscard]] bool init(const std::string& name, TextureResType type, float percent);

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const WidgetImage& getImage() const { return image_; }

    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    // The part of the content box the bar fills now, in the bar's own space.
    Rect getFilledRect() const;

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }

protected:
    Size getVirtualRendererSize() const override { return image_.size(); }

private:
    WidgetImage image_;
    float percent_ = 100;
    Direction direction_ = Direction::LEFT;
    bool scale9_ = false;
    Rect capInsets_;
};

}  // namespace engine::ui
