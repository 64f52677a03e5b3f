#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"
#include "engine/ui/WidgetImage.h"

// A check box: a background and a cross (the check mark) shown while selected. A tap on it (a touch
// that ends on it) toggles the state and reports SELECTED or UNSELECTED; setSelected changes the
// state without a report. Its content size is the background image's size.
namespace engine::ui {

class CheckBox : public Widget {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref* sender, EventType type)>;

    [[nodiscard]] static CheckBox* create() { return createAndInit<CheckBox>(); }
    [[nodiscard]] static CheckBox* create(const std::string& background, const std::string& cross,
                                          TextureResType type = TextureResType::LOCAL) {
        return createAndInit<CheckBox>(background, cross, type);
    }
    [[nodiscard]] bool init() override { return init("", "", TextureResType::LOCAL); }
    [[nodiscard]] bool init(const std::string& background, const std::string& cross, TextureResType type);

    // Empty names leave that image out.
    void loadTextures(const std::string& background, const std::string& backgroundSelected, const std::string& cross,
                      const std::string& backgroundDisabled, const std::string& crossDisabled,
                      TextureResType type = TextureResType::LOCAL);
    const WidgetImage& getBackgroundImage() const { return background_; }
    const WidgetImage& getBackgroundSelectedImage() const { return backgroundSelected_; }
    const WidgetImage& getCrossImage() const { return cross_; }
    const WidgetImage& getBackgroundDisabledImage() const { return backgroundDisabled_; }
    const WidgetImage& getCrossDisabledImage() const { return crossDisabled_; }

    void setSelected(bool selected) { selected_ = selected; }
    bool isSelected() const { return selected_; }

    // Replaces the previous listener.
    void addEventListener(ccCheckBoxCallback callback) { eventCallback_ = std::move(callback); }

    void onTouchEnded(Touch* touch, Event* event) override;

protected:
    Size getVirtualRendererSize() const override { return background_.size(); }

private:
    WidgetImage background_;
    WidgetImage backgroundSelected_;
    WidgetImage cross_;
    WidgetImage backgroundDisabled_;
    WidgetImage crossDisabled_;
    bool selected_ = false;
    ccCheckBoxCallback eventCallback_;
};

}  // namespace engine::ui
