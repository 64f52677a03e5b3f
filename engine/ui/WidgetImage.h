#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/ui/Widget.h"

// One image of a widget: a frame of the sprite-frame cache (PLIST) or an image file found through
// the search paths (LOCAL). It keeps the name it was given and the frame's (or file's) size; a name
// that resolves to nothing logs why and leaves an empty image of size zero.
namespace engine {
class SpriteFrame;
}

namespace engine::ui {

class WidgetImage {
public:
    WidgetImage() = default;
    ~WidgetImage();
    WidgetImage(const WidgetImage&) = delete;
    WidgetImage& operator=(const WidgetImage&) = delete;

    // False (and an empty image that still remembers the name) when nothing of that name exists.
    bool load(const std::string& name, Widget::TextureResType type);
    void clear();

    const std::string& name() const { return name_; }
    Widget::TextureResType type() const { return type_; }
    bool isLoaded() const { return loaded_; }
    // The size of the frame before trimming, or of the image file; zero when not loaded.
    const Size& size() const { return size_; }
    // The frame shown (PLIST images), or nullptr.
    SpriteFrame* frame() const { return frame_; }

private:
    std::string name_;
    Widget::TextureResType type_ = Widget::TextureResType::PLIST;
    bool loaded_ = false;
    Size size_;
    SpriteFrame* frame_ = nullptr;
};

}  // namespace engine::ui
