#include "game/widgets/NumberingUI.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace {

// The glyph frames of one glyph set by character (nullptr: no glyph, or no frame in the cache), as
// the sprite-frame cache listed them at `revision` under names starting with `prefix`. The frames
// are the cache's own: they are used only while its revision is still that one, so the table holds
// no references of its own.
struct GlyphFrames {
    std::uint64_t revision = std::numeric_limits<std::uint64_t>::max();
    std::string prefix;
    std::array<engine::SpriteFrame*, 256> frames{};
};

std::array<GlyphFrames, Define::NUMBER_IMAGES.size()> glyphTables;

// The frames of one glyph set as the cache lists them now, looked up again only after the cache
// changed.
const std::array<engine::SpriteFrame*, 256>& glyphFrames(std::size_t set, const std::string& framePrefix) {
    GlyphFrames& table = glyphTables[set];
    const std::uint64_t revision = engine::SpriteFrameCache::getRevision();
    if (table.revision != revision || table.prefix != framePrefix) {
        table.frames.fill(nullptr);
        auto* cache = engine::SpriteFrameCache::getInstance();
        for (const auto& [character, glyph] : Define::numberMap)
            table.frames[static_cast<unsigned char>(character)] =
                cache->getSpriteFrameByName(framePrefix + glyph + ".png");
        table.revision = revision;
        table.prefix = framePrefix;
    }
    return table.frames;
}

std::size_t glyphSet(NumberImg img) {
    const auto index = static_cast<std::size_t>(img);
    return index < Define::NUMBER_IMAGES.size() ? index : 0;
}

}  // namespace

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
    const auto& entry = Define::NUMBER_IMAGES[glyphSet(img)];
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

    const auto& frames = glyphFrames(glyphSet(numberImg), framePrefix);
    float maxWidth = 0;
    float maxHeight = 0;
    for (std::size_t i = 0; i < length; ++i) {
        engine::Sprite* sprite = charSprites[i];
        // A character without a glyph or its frame keeps whatever the sprite showed before (nothing,
        // for a new one).
        engine::SpriteFrame* frame = frames[static_cast<unsigned char>(text[i])];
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
