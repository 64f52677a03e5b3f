#pragma once

#include <cstdint>

#include "engine/ui/Widget.h"

// A panel: a sized widget that holds others, with an optional solid background colour and
// optional clipping (children's touches outside the panel are not taken). When its size changes it
// places the children that carry a layout parameter (Widget::doLayout).
namespace engine::ui {

class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    [[nodiscard]] static Layout* create() { return createAndInit<Layout>(); }
    [[nodiscard]] bool init() override;

    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const override { return clipping_; }

    void setBackGroundColorType(BackGroundColorType type) { backgroundType_ = type; }
    BackGroundColorType getBackGroundColorType() const { return backgroundType_; }
    void setBackGroundColor(const Color3B& color) { backgroundColor_ = color; }
    const Color3B& getBackGroundColor() const { return backgroundColor_; }
    void setBackGroundColorOpacity(std::uint8_t opacity) { backgroundOpacity_ = opacity; }
    std::uint8_t getBackGroundColorOpacity() const { return backgroundOpacity_; }

    // Runs the layout pass now.
    void forceDoLayout() { doLayout(); }

private:
    bool clipping_ = false;
    BackGroundColorType backgroundType_ = BackGroundColorType::NONE;
    Color3B backgroundColor_;
    std::uint8_t backgroundOpacity_ = 255;
};

}  // namespace engine::ui
