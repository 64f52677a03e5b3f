#include "game/widgets/NumberingUI.h"

#include <algorithm>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

NumberingUI* NumberingUI::create(const std::string& text, NumberImg numberImg, float spacing) {
    return engine::createAndInit<NumberingUI>(text, numberImg, spacing);
}

NumberingUI* NumberingUI::replaceFromPosition(engine::Node* parent, const std::string& placeholderName,
                                              const std::string& newName, NumberImg numberImg, int spacing) {
    if (parent == nullptr) return nullptr;
    engine::Node* placeholder = parent->getChildByName(placeholderName);
    if (placeholder == nullptr) return nullptr;
    NumberingUI* label = create("0", numberImg, static_cast<float>(spacing));
    if (label == nullptr) return nullptr;
    label->setAnchorPoint(engine::Vec2(1, 0));
    label->setPosition(placeholder->getPosition());
    label->setName(newName);
    parent->addChild(label);
    return label;
}

NumberingUI::~NumberingUI() = default;

bool NumberingUI::init() { return engine::Node::init(); }

bool NumberingUI::init(const std::string& text, NumberImg img, float letterSpacing) {
    if (!init()) return false;
    numberImg = img;
    spacing = letterSpacing;
    const auto index = static_cast<std::size_t>(img);
    const auto& entry = Define::NUMBER_IMAGES.at(index < Define::NUMBER_IMAGES.size() ? index : 0);
    framePrefix = std::string("text/") + entry.folder + "/" + entry.prefix + "_";
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    setNumber(text);
    return true;
}

void NumberingUI::setNumber(const std::string& text) {
    // The same text again changes nothing once every glyph found its frame; a glyph still missing
    // one (its sheet not loaded yet) is looked up again.
    if (glyphsComplete && text == numberText) return;
    numberText = text;
    glyphsComplete = true;
    const std::size_t length = text.size();
    while (charSprites.size() < length) {
        engine::Sprite* sprite = engine::Sprite::create();
        addChild(sprite, 0);
        charSprites.push_back(sprite);
    }
    while (charSprites.size() > length) {
        engine::Sprite* last = charSprites.back();
        charSprites.pop_back();
        removeChild(last, true);
    }

    auto* cache = engine::SpriteFrameCache::getInstance();
    float maxWidth = 0;
    float maxHeight = 0;
    for (std::size_t i = 0; i < length; ++i) {
        engine::Sprite* sprite = charSprites[i];
        // A character without a glyph keeps whatever the sprite showed before (nothing, for a new one).
        const auto glyph = Define::numberMap.find(text[i]);
        if (glyph == Define::numberMap.end()) {
            glyphsComplete = false;
            continue;
        }
        engine::SpriteFrame* frame = cache->getSpriteFrameByName(framePrefix + glyph->second + ".png");
        if (frame == nullptr || !sprite->initWithTexture(frame->getTexture(), frame->getRect())) {
            glyphsComplete = false;
            continue;
        }
        sprite->setAnchorPoint(engine::Vec2(0, 0));
        sprite->setCascadeOpacityEnabled(true);
        sprite->setCascadeColorEnabled(true);
        maxWidth = std::max(maxWidth, sprite->getContentSize().width);
        maxHeight = std::max(maxHeight, sprite->getContentSize().height);
    }

    // With a positive spacing the widest glyph advances exactly `spacing`, narrower ones by as much
    // less as they are narrower.
    const float kerning = spacing > 0 ? maxWidth - spacing : 0.0f;
    const float baseline = numberImg == NUMBER_IMG_WAVE_TEXT ? -5.0f : 0.0f;
    float x = 0;
    for (engine::Sprite* sprite : charSprites) {
        sprite->setPosition(x, baseline);
        x += sprite->getContentSize().width - kerning;
    }
    setContentSize(length == 0 ? engine::Size() : engine::Size(x, maxHeight));

    // New glyphs take the label's look.
    setVisible(isVisible());
    setOpacity(getOpacity());
    setColor(getColor());
    setGlobalZOrder(getGlobalZOrder());
}

void NumberingUI::setGlobalZOrder(float z) {
    engine::Node::setGlobalZOrder(z);
    for (engine::Node* child : getChildren()) child->setGlobalZOrder(z);
}
