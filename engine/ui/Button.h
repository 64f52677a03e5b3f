#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "engine/ui/WidgetImage.h"

// A push button with three images: normal, pressed (while highlighted) and disabled (while not
// enabled, and while dimmed with setBright(false): a dimmed button still takes touches). Its content
// size is its normal image's size unless nine-slice scaling is on (then it is what is set).
// It may carry a title text (string, font, size, colour) and any children.
namespace engine::ui {

class Button : public Widget {
public:
    enum class State { NORMAL, PRESSED, DISABLED };

    [[nodiscard]] static Button* create() { return createAndInit<Button>(); }
    // Missing pressed or disabled names fall back to no image for that state.
    [[nodiscard]] static Button* create(const std::string& normal, const std::string& pressed = "",
                                        const std::string& disabled = "", TextureResType type = TextureResType::LOCAL) {
        return createAndInit<Button>(normal, pressed, disabled, type);
    }
    [[nodiscard]] bool init() override;
    [[nodiscard]] bool init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                            TextureResType type);

    // Reloads the three images; an empty name leaves that state without an image.
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);

    const WidgetImage& getNormalImage() const { return normal_; }
    const WidgetImage& getPressedImage() const { return pressed_; }
    const WidgetImage& getDisabledImage() const { return disabled_; }
    // The look the button has now, and the name of the image it shows.
    State getState() const;
    const std::string& getCurrentImageName() const;

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }

    void setTitleText(const std::string& text) { titleText_ = text; }
    const std::string& getTitleText() const { return titleText_; }
    void setTitleFontName(const std::string& font) { titleFont_ = font; }
    const std::string& getTitleFontName() const { return titleFont_; }
    void setTitleFontSize(float size) { titleFontSize_ = size; }
    float getTitleFontSize() const { return titleFontSize_; }
    void setTitleColor(const Color4B& color) { titleColor_ = color; }
    const Color4B& getTitleColor() const { return titleColor_; }

protected:
    Size getVirtualRendererSize() const override { return normal_.size(); }

private:
    WidgetImage normal_;
    WidgetImage pressed_;
    WidgetImage disabled_;
    bool scale9_ = false;
    Rect capInsets_;
    std::string titleText_;
    std::string titleFont_;
    float titleFontSize_ = 14;
    Color4B titleColor_{255, 255, 255, 255};
};

}  // namespace engine::ui
