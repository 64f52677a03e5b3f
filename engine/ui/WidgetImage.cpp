/*
 * Turns an image name into a size and, for PLIST names, a sprite frame held by its own reference,
 * which clear() and the destructor give back.
 */
#include "engine/ui/WidgetImage.h"

#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"

namespace engine::ui {

WidgetImage::~WidgetImage() { releaseAndClear(frame_); }

bool WidgetImage::load(const std::string& name, Widget::TextureResType type) {
    // Resetting first means a failed lookup keeps no frame or size of the previous image; name_
    // and type_ must be set afterwards, since clear() wipes both.
    clear();
    name_ = name;
    type_ = type;
    if (type == Widget::TextureResType::PLIST) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (!frame) {
            log("widget image: no sprite frame \"%s\" in the cache", name.c_str());
            return false;
        }
        retainInto(frame_, frame);
        size_ = frame->getOriginalSize();
    } else {
        // Only the size is read: no reference to the texture is kept and frame_ stays null.
        Texture2D* texture = Loop::get()->getTextureCache()->addImage(name);
        if (!texture) return false;  // the cache logs why
        size_ = texture->getContentSize();
    }
    loaded_ = true;
    return true;
}

void WidgetImage::clear() {
    releaseAndClear(frame_);
    name_.clear();
    type_ = Widget::TextureResType::PLIST;
    loaded_ = false;
    size_ = Size();
}

}  // namespace engine::ui
