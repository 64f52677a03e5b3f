#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Types.h"

enum class Plist : int;

namespace engine {
class EventListenerTouchOneByOne;
class Label;
class Layer;
class Node;
class Sprite;
namespace ui {
class Button;
class ImageView;
}  // namespace ui
}  // namespace engine

namespace ss {
class Player;
}

// Static helpers every part of the game uses: the text form of big numbers, master-data amounts,
// the language index, the shared random generator and the cached clock; and the helpers that build
// sprites, images, buttons, labels, touch blockers, gauge flashes and animation players from the
// game's sprite sheets (Define::PLISTS) and animation files. All of it runs on the game thread.
class Util {
public:
    Util() = delete;

    // The units of cppIntToSymbol: unit i stands for 10^(3 * (i + 1)) ("k" … "T", "aa" … "zz",
    // "AA" … "ZZ", "A1" … "Z1" up to "A6" … "Z6").
    static constexpr std::size_t SUFFIX_COUNT = 212;
    static const std::array<std::string, SUFFIX_COUNT> suffix;

    // Below 1000 and negative: plain digits. Otherwise the leading digits, a point, the next two
    // digits (truncated) and a unit: 12345 gives "12.34k". From 640 digits on the unit stays "Z6"
    // and more than three digits lead.
    static std::string cppIntToSymbol(const boost::multiprecision::cpp_int& n);

    // A master-data amount: trunc(mantissa * 10^6) * 10^exponent / 10^6, truncating toward zero.
    // A zero or negative exponent counts as 0.
    static boost::multiprecision::cpp_int calcExponential(float mantissa, std::int32_t exponent);

    // The pieces between the delimiters, in order, without empty pieces.
    static std::vector<std::string> splitString(const std::string& text, char delimiter);

    // Every backslash followed by 'n' becomes a line feed.
    static std::string convertBr(const std::string& text);

    // The language index of an engine language code: 9 Japanese gives 0, 1 Chinese gives 2
    // (Traditional Chinese), 19 gives 3 (Simplified Chinese), any other code 1 (English).
    static int getLang(unsigned int code);
    // The language index of the saved "language_type" (read on every call). Its first read once the
    // save database exists stores the device's language; before that the device's language answers
    // and nothing is written.
    static int getLang();
    // The device's language code in the engine's numbering (0 English until it is set).
    static void setDeviceLanguageCode(int code);
    static int getDeviceLanguageCode();

    // The cached instant in seconds since the epoch; the same until the next updateNow.
    static double now();
    // Reads the clock into the cached instant.
    static void updateNow();

    // The next value of the shared generator (MT19937, seeded once from the random device on the
    // first call).
    static std::uint32_t random();
    // The shared generator, or null before the first random().
    static std::mt19937* getMt();
    // Tests: (re)creates the shared generator with a fixed seed, so the draws that follow repeat.
    static void seedRandom(std::uint32_t seed);

    // ---- sprite sheets ----
    // Loads the sheet "lumaform/" + prefix + sheet name + ".plist" into the sprite-frame cache, or
    // drops its frames again.
    static void addSpriteFrame(Plist plist);
    static void removeSpriteFrame(Plist plist);
    // A sprite, an image widget or a button showing cached frames: by the whole frame name, or by
    // the sheet's prefix + name. A frame that is not cached gives what the engine gives (a null
    // sprite, an empty image).
    [[nodiscard]] static engine::Sprite* createSpriteWithFrame(const std::string& name);
    [[nodiscard]] static engine::Sprite* createSpriteWithFrame(Plist plist, const std::string& name);
    [[nodiscard]] static engine::ui::ImageView* createImageWithFrame(const std::string& name);
    [[nodiscard]] static engine::ui::ImageView* createImageWithFrame(Plist plist, const std::string& name);
    [[nodiscard]] static engine::ui::Button* createButtonWithFrame(Plist plist, const std::string& normal,
                                                                   const std::string& pressed,
                                                                   const std::string& disabled);
    [[nodiscard]] static engine::ui::Button* createButtonWithFrame(Plist plist, const std::string& name);
    // Switches the sprite to the cached frame (texture, rectangle and frame).
    static void setTextureInFrame(engine::Sprite* sprite, const std::string& name);
    static void setTextureInFrame(engine::Sprite* sprite, Plist plist, const std::string& name);
    static void setButtonTextureInFrame(engine::ui::Button* button, Plist plist, const std::string& normal,
                                        const std::string& pressed, const std::string& disabled);
    static void setButtonTextureInFrame(engine::ui::Button* button, Plist plist, const std::string& name);
    // The frame names of a sheet file (its "frames" dictionary) in ascending byte order; empty, with
    // a log line, when the file cannot be read.
    static std::vector<std::string> getSpriteSheetKeysFromPlist(const std::string& path);

    // ---- widgets and nodes ----
    // Bright look with the direct children at opacity 255, or the dimmed look at 96. The button
    // keeps taking touches either way; callers test their own conditions in the handler.
    static void setButtonEnabled(engine::ui::Button* button, bool enabled);
    // A one-by-one listener on the layer that takes and swallows every touch reaching it.
    static engine::EventListenerTouchOneByOne* blockRaycast(engine::Node* layer);
    // The layer the running scene was built on (its first child is the default camera), or the
    // scene itself when it has no such layer; null without a running scene.
    static engine::Node* getRunningSceneLayer();
    // Sets the text of the label "description_label" under node's child childName, creating the
    // label there when missing (interface font of the language, black outline, top-left anchored,
    // line height fontSize + lineGap). Null, with a log line, when node has no child childName.
    static engine::Label* replaceTextFromPosition(engine::Node* node, const std::string& childName,
                                                  const std::string& text, float fontSize, float lineGap);
    // Shows the gauge (children "bg" and "bar") at full opacity, flashes it three times (0.05 s
    // in, then a change every `interval` seconds) and fades it out after hideDelay seconds.
    static void flashGauge(engine::Node* gauge, const engine::Color3B& bgColor, const engine::Color3B& barColor,
                           const engine::Color3B& bgFlashColor, const engine::Color3B& barFlashColor, float hideDelay,
                           float interval);
    // The common screen background: "ui_bg.png" of the ui sheet at the bottom centre and the
    // endless background animation at (270, 480).
    static void setFullScreenBg(engine::Node* node);
    // Depth-first, in child order; null when no descendant has the name.
    static engine::Node* findChildByName(engine::Node* node, const std::string& name);
    // Moves the children so that the union of their boxes starts at the origin and sizes the layer
    // to that union, at least minSize.
    static void adjustLayerToChildren(engine::Node* layer, const engine::Size& minSize);
    // Debugging aid: logs the tree under node, one line per child.
    static void printChildren(engine::Node* node, int depth);

    // ---- animation players ----
    // A playing player of "spritestudio/" + folder + "/" + dataName + ".ssbp" at (0, 0), built with
    // the saved effect level. Loop count 0 plays for ever; a one-shot (1) removes itself when it
    // ends. `flag` changes nothing.
    [[nodiscard]] static ss::Player* createSSPlayer(const std::string& folder, const std::string& dataName,
                                                    const std::string& animationName, int loopCount, bool flag);
    // The same for a path ending in ".ssbp" (its file name is the data name); null for other paths.
    [[nodiscard]] static ss::Player* createSSPlayer(const std::string& path, const std::string& animationName,
                                                    int loopCount, bool flag);
    static ss::Player* _createSSPlayer_base(const std::string& path, const std::string& dataName,
                                            const std::string& animationName, int loopCount, bool flag);

private:
    static double nowTimePoint;
    static int deviceLanguageCode;
    static std::unique_ptr<std::mt19937> mt;

public:
    // Back to the values of a fresh process (tests, between cases).
    static void resetStatics();
};
