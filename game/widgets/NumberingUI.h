#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "game/core/Define.h"

namespace engine {
class Sprite;
}

// The image-glyph label: a short text (a number, a time, a price) drawn as one sprite per character,
// each showing a glyph frame "text/<folder>/<prefix>_<glyph>.png" of one glyph set. The frames come
// from the sprite-frame cache, looked up once for all labels of a glyph set until the cache changes;
// the label never loads a sheet. Opacity and colour cascade to every
// glyph; setGlobalZOrder reaches every glyph too.
class NumberingUI : public engine::Node {
public:
    // Null when the node cannot be initialised.
    [[nodiscard]] static NumberingUI* create(const std::string& text, NumberImg numberImg, float spacing);
    // Puts a label showing "0" with its bottom-right corner on the position of the parent's child
    // `placeholderName`, named `newName`, into the parent at the default depth. The placeholder
    // stays. Null when the parent has no such child.
    static NumberingUI* replaceFromPosition(engine::Node* parent, const std::string& placeholderName,
                                            const std::string& newName, NumberImg numberImg, int spacing);

    ~NumberingUI() override;
    [[nodiscard]] bool init() override;
    [[nodiscard]] bool init(const std::string& text, NumberImg numberImg, float spacing);

    // Shows a new text: reuses the glyph sprites and only adds or removes the difference in length.
    // The text already shown, with all its glyphs found, is left as it is.
    void setNumber(const std::string& text);
    std::string getNumber() const { return numberText; }

    void setGlobalZOrder(float z) override;

    // For tests and callers that inspect the glyphs (one per character, in order).
    const std::vector<engine::Sprite*>& getCharSprites() const { return charSprites; }
    float getSpacing() const { return spacing; }
    NumberImg getNumberImg() const { return numberImg; }
    const std::string& getFramePrefix() const { return framePrefix; }

private:
    std::string numberText;
    std::vector<engine::Sprite*> charSprites;
    float spacing = 0;
    NumberImg numberImg = NUMBER_IMG_CURRENT_TIME_TEXT;
    std::string framePrefix;
    // Every glyph of numberText showed a frame when it was set.
    bool glyphsComplete = false;
};
