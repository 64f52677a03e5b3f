#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "engine/ui/WidgetImage.h"

// An image widget: shows a frame of the sprite-frame cache or an image file. Its content size is
// the image's size, unless nine-slice scaling is on: then the image is stretched to the size that
// is set, keeping the cap insets (the corners and edges outside the inset rectangle) unscaled.
namespace engine::ui {

class ImageView : public Widget {
public:
    [[nodiscard]] static ImageView* create() { return createAndInit<ImageView>(); }
    [[nodiscard]] static ImageView* create(const std::string& name, TextureResType type = TextureResType::LOCAL) {
        return createAndInit<ImageView>(name, type);
    }
    [[nodiscard]] bool init() override { return init("", TextureResType::LOCAL); }
    [[nodiscard]] bool init(const std::string& name, TextureResType type);

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    const WidgetImage& getImage() const { return image_; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    // The inset rectangle in the image's own pixels.
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }

protected:
    Size getVirtualRendererSize() const override { return image_.size(); }

private:
    WidgetImage image_;
    bool scale9_ = false;
    Rect capInsets_;
};

}  // namespace engine::ui
