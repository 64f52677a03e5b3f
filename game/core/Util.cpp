/*
 * Turns huge integers into short texts, cuts strings, picks the language index, keeps a cached
 * clock and one random generator, and builds sprites, buttons, labels and animation players. The
 * clock, the generator and the device language are static state, while powers of ten and recent
 * number texts are kept per thread. Overloads with a Plist put the sheet's prefix before the frame
 * name and pass the result on, and shorter overloads fill in arguments for longer ones. now()
 * moves only when updateNow or resetStatics is called.
 */
#include "game/core/Util.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <regex>
#include <typeinfo>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/anim/ResourceManager.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/PropertyList.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"

using boost::multiprecision::cpp_int;

namespace {

// The order is the scale: each entry stands for a thousand times the one before, from "k" through
// "T", "aa" to "zz", "AA" to "ZZ", then "A1" to "Z6". That writes 4 + 26 + 26 + 156 = 212 entries,
// so SUFFIX_COUNT may not be smaller. Moving an entry would change the meaning of every text
// behind it.
std::array<std::string, Util::SUFFIX_COUNT> buildSuffix() {
    std::array<std::string, Util::SUFFIX_COUNT> units;
    std::size_t i = 0;
    for (const char* unit : {"k", "M", "G", "T"}) units[i++] = unit;
    for (char c = 'a'; c <= 'z'; ++c) units[i++] = std::string(2, c);
    for (char c = 'A'; c <= 'Z'; ++c) units[i++] = std::string(2, c);
    for (char digit = '1'; digit <= '6'; ++digit) {
        for (char c = 'A'; c <= 'Z'; ++c) units[i++] = std::string{c, digit};
    }
    return units;
}

}  // namespace

// Filled during static initialisation, so number texts made by another static initialiser could
// still find empty units.
const std::array<std::string, Util::SUFFIX_COUNT> Util::suffix = buildSuffix();
double Util::nowTimePoint = engine::nowSeconds();
std::unique_ptr<std::mt19937> Util::mt;
int Util::deviceLanguageCode = 0;  // the engine's English

void Util::resetStatics() {
    nowTimePoint = engine::nowSeconds();
    mt.reset();
    deviceLanguageCode = 0;
}

namespace {

// 10^k for the number texts, made once per thread as larger values come.
const cpp_int& tenToThe(std::size_t k) {
    // Growing the vector can move its elements, so a returned reference is good only until the
    // next call with a larger k.
    thread_local std::vector<cpp_int> powers{cpp_int(1)};
    while (powers.size() <= k) powers.push_back(powers.back() * 10);
    return powers[k];
}

// The count of decimal digits of a value of at least 1.
std::size_t decimalDigits(const cpp_int& n) {
    // With 2^b <= n < 2^(b + 1) the count is floor(b log10(2)) + 1 or one more; the estimate is
    // checked against the powers of ten both ways, so a rounding of the product costs nothing.
    const auto bit = boost::multiprecision::msb(n);
    // For 1000 the top bit is 9 and 9 * 0.301 = 2.7, which estimates 3 digits; the second loop
    // sees 1000 >= 10^3 and corrects it to 4.
    auto digits = static_cast<std::size_t>(static_cast<double>(bit) * 0.30102999566398120) + 1;
    while (digits > 1 && n < tenToThe(digits - 1)) --digits;
    while (n >= tenToThe(digits)) ++digits;
    return digits;
}

// Zero counts as one digit.
std::size_t decimalDigits(std::uint64_t n) {
    std::size_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// 10^0 to 10^19, all a 64-bit value can be cut by.
constexpr std::array<std::uint64_t, 20> kTenToThe = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        // The last round multiplies 10^19 once more and wraps around; that is defined for unsigned
        // values, and the result is not stored.
        power *= 10;
    }
    return powers;
}();

}  // namespace

std::string Util::cppIntToSymbol(const cpp_int& n) {
    // Negative values of any size also leave here, written out in full, so the code below sees
    // only values of at least 1000.
    if (n < 1000) return n.sign() >= 0 ? std::to_string(static_cast<unsigned>(n)) : n.str();

    // The same amounts come again and again within a frame (the gold on every gold label, the tap
    // damage on the head-up display and in the player menu): the last few texts are kept.
    struct Recent {
        cpp_int value;
        std::string text;
    };
    // An empty text marks a slot not used yet. Slots are overwritten in turn, oldest first, and a
    // hit does not make an entry younger. One set per thread needs no lock.
    thread_local std::array<Recent, 4> recent{};
    thread_local std::size_t oldest = 0;
    for (const Recent& entry : recent)
        if (!entry.text.empty() && entry.value == n) return entry.text;

    // Only the leading digits show: the digits below them are cut by one division by a power of ten
    // instead of writing out every digit.
    const bool small = n <= kMaxU64;
    const std::uint64_t value = small ? static_cast<std::uint64_t>(n) : 0;
    const std::size_t length = small ? decimalDigits(value) : decimalDigits(n);
    // 1234567 has 7 digits: unit = 6 / 3 - 1 = 1 ("M") and cut = 4, which leaves 123 and gives
    // "1.23M". 12345 gives unit 0, cut 1, 1234 and "12.34k". Values beyond the last unit keep that
    // unit and simply show more digits before the point.
    const std::size_t unit = std::min((length - 1) / 3 - 1, SUFFIX_COUNT - 1);
    const std::size_t cut = 3 * unit + 1;  // leaves the leading digits and the two after the point
    std::string kept;
    if (small) {
        // The division cuts and does not round, so 999999 becomes "999.99k" and never "1000.00k".
        // A 64-bit value has at most 20 digits, which makes cut 16 at most and keeps it inside the
        // table.
        kept = std::to_string(value / kTenToThe[cut]);
    } else {
        const cpp_int shown = n / tenToThe(cut);
        kept = shown <= kMaxU64 ? std::to_string(static_cast<std::uint64_t>(shown)) : shown.str();
    }
    // The last two digits of `kept` go behind the point. At least one is left before it, because
    // cut always leaves three digits or more.
    const std::size_t leading = kept.size() - 2;
    std::string text;
    text.reserve(kept.size() + 1 + suffix[unit].size());
    text.append(kept, 0, leading).append(1, '.').append(kept, leading, 2).append(suffix[unit]);
    Recent& replaced = recent[oldest];
    replaced.value = n;
    replaced.text = text;
    oldest = (oldest + 1) % recent.size();
    return text;
}

cpp_int Util::calcExponential(float mantissa, std::int32_t exponent) {
    // The mantissa becomes an integer with six decimals, and the rest is cut off. All further
    // steps are exact integer arithmetic, so large exponents lose nothing more.
    const double scaled = static_cast<double>(mantissa) * 1000000.0;
    cpp_int value(std::trunc(scaled));
    // With an exponent of 0 or less only the whole part of the mantissa remains: 2.75 gives 2.
    if (exponent <= 0) return value / 1000000;
    // The powers of ten are made once per thread: the master data ask for the same few hundred.
    thread_local std::vector<cpp_int> powers{cpp_int(1)};
    const auto wanted = static_cast<std::size_t>(exponent);
    while (powers.size() <= wanted) powers.push_back(powers.back() * 10);
    // From 10^6 on the product divides by 10^6 exactly: the same value without the long division.
    if (exponent >= 6) return value * powers[wanted - 6];
    // Multiplying comes before dividing to save the decimals: 1.5 with exponent 3 is 1500000 *
    // 1000 / 1000000 = 1500. Dividing first would give 1000.
    value *= powers[wanted];
    return value / 1000000;
}

std::vector<std::string> Util::splitString(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    // Empty pieces are left out, so "a,,b," gives "a" and "b". When start equals the size, the
    // last round finds nothing to add and sets start past the end, which ends the loop.
    while (start <= text.size()) {
        std::string::size_type end = text.find(delimiter, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string Util::convertBr(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Replaces the two characters backslash and n by one line break and steps over the n. A
        // backslash at the very end, or before another character, is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The result also serves as an index into Define::ui_font, so a new value here needs a font there.
// Codes without a case of their own, and negative ones after the cast in getLang(), end at 1.
int Util::getLang(unsigned int code) {
    switch (code) {
        case 9:
            return 0;
        case 1:
            return 2;
        case 19:
            return 3;
        default:
            return 1;
    }
}

int Util::getLang() {
    const int code = SaveDataManager::getInstance()->getLanguageType(deviceLanguageCode);
    return getLang(static_cast<unsigned int>(code));
}

void Util::setDeviceLanguageCode(int code) { deviceLanguageCode = code; }

int Util::getDeviceLanguageCode() { return deviceLanguageCode; }

// Every caller between two updates gets the same time, so comparisons made within that span agree
// with each other.
double Util::now() { return nowTimePoint; }

void Util::updateNow() { nowTimePoint = engine::nowSeconds(); }

std::uint32_t Util::random() {
    // The generator is made on first use with a seed from the device, unless seedRandom came
    // first; then the sequence follows from that seed and can be repeated.
    if (!mt) mt = std::make_unique<std::mt19937>(engine::randomDevice());
    return (*mt)();
}

// Null until random() or seedRandom() has made the generator. seedRandom and resetStatics destroy
// the old one, so the pointer must not be kept across them.
std::mt19937* Util::getMt() { return mt.get(); }

void Util::seedRandom(std::uint32_t seed) { mt = std::make_unique<std::mt19937>(seed); }

// ---- sprite sheets -------------------------------------------------------------------------------

namespace {

// at() throws for a value outside the table instead of reading past its end.
const Define::PlistEntry& sheetOf(Plist plist) { return Define::PLISTS.at(static_cast<std::size_t>(plist)); }

std::string sheetFile(Plist plist) {
    const Define::PlistEntry& sheet = sheetOf(plist);
    return std::string("lumaform/") + sheet.prefix + sheet.name + ".plist";
}

// The same prefix is part of the sheet's path and of its frame names, so callers pass the bare
// name in both cases.
std::string frameName(Plist plist, const std::string& name) { return sheetOf(plist).prefix + name; }

constexpr std::uint8_t kEnabledOpacity = 255;
constexpr std::uint8_t kDisabledOpacity = 96;
constexpr const char* kDescriptionLabel = "description_label";

}  // namespace

void Util::addSpriteFrame(Plist plist) {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheetFile(plist));
}

void Util::removeSpriteFrame(Plist plist) {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheetFile(plist));
}

engine::Sprite* Util::createSpriteWithFrame(const std::string& name) {
    return engine::Sprite::createWithSpriteFrameName(name);
}

engine::Sprite* Util::createSpriteWithFrame(Plist plist, const std::string& name) {
    return createSpriteWithFrame(frameName(plist, name));
}

engine::ui::ImageView* Util::createImageWithFrame(const std::string& name) {
    return engine::ui::ImageView::create(name, engine::ui::Widget::TextureResType::PLIST);
}

engine::ui::ImageView* Util::createImageWithFrame(Plist plist, const std::string& name) {
    return createImageWithFrame(frameName(plist, name));
}

engine::ui::Button* Util::createButtonWithFrame(Plist plist, const std::string& normal, const std::string& pressed,
                                                const std::string& disabled) {
    return engine::ui::Button::create(frameName(plist, normal), frameName(plist, pressed), frameName(plist, disabled),
                                      engine::ui::Widget::TextureResType::PLIST);
}

engine::ui::Button* Util::createButtonWithFrame(Plist plist, const std::string& name) {
    // One picture serves all three states, so a press or a disabled state shows no frame of its
    // own.
    return createButtonWithFrame(plist, name, name, name);
}

void Util::setTextureInFrame(engine::Sprite* sprite, const std::string& name) { sprite->setSpriteFrame(name); }

void Util::setTextureInFrame(engine::Sprite* sprite, Plist plist, const std::string& name) {
    setTextureInFrame(sprite, frameName(plist, name));
}

void Util::setButtonTextureInFrame(engine::ui::Button* button, Plist plist, const std::string& normal,
                                   const std::string& pressed, const std::string& disabled) {
    button->loadTextures(frameName(plist, normal), frameName(plist, pressed), frameName(plist, disabled),
                         engine::ui::Widget::TextureResType::PLIST);
}

void Util::setButtonTextureInFrame(engine::ui::Button* button, Plist plist, const std::string& name) {
    setButtonTextureInFrame(button, plist, name, name, name);
}

// An unreadable file and one without a "frames" dictionary are logged and give an empty list, just
// as an empty dictionary does; only the log tells them apart.
std::vector<std::string> Util::getSpriteSheetKeysFromPlist(const std::string& path) {
    std::string error;
    const std::optional<engine::PlistValue> sheet = engine::PropertyList::parseFile(path, &error);
    if (!sheet) {
        engine::log("%s", error.c_str());
        return {};
    }
    const engine::PlistValue* frames = sheet->find("frames");
    if (frames == nullptr || !frames->isDict()) {
        engine::log("%s: no frames dictionary", path.c_str());
        return {};
    }
    return frames->sortedKeys();
}

// ---- widgets and nodes ---------------------------------------------------------------------------

void Util::setButtonEnabled(engine::ui::Button* button, bool enabled) {
    button->setBright(enabled);
    // Only direct children are set, to 255 or 96. An opacity a child had before is overwritten,
    // not restored.
    for (engine::Node* child : button->getChildren()) child->setOpacity(enabled ? kEnabledOpacity : kDisabledOpacity);
}

engine::Node* Util::getRunningSceneLayer() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) return nullptr;
    const auto& children = scene->getChildren();
    // The second child is the same node that SoundManager::fade runs on. A scene with fewer
    // children stands in for it, so null comes back only when no scene runs.
    return children.size() > 1 ? children[1] : static_cast<engine::Node*>(scene);
}

engine::EventListenerTouchOneByOne* Util::blockRaycast(engine::Node* layer) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Claiming every touch is what makes swallowing work: a touch that is not claimed would be
    // passed on to the listeners behind the layer.
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
    return listener;
}

engine::Label* Util::replaceTextFromPosition(engine::Node* node, const std::string& childName, const std::string& text,
                                             float fontSize, float lineGap) {
    engine::Node* position = node->getChildByName(childName);
    if (position == nullptr) {
        engine::log("replaceTextFromPosition: no child %s", childName.c_str());
        return nullptr;
    }
    // The label is kept under the position node and found again by its name. Later calls change
    // only the text, so another fontSize, lineGap or language has no effect on a label that
    // exists.
    if (auto* label = dynamic_cast<engine::Label*>(position->getChildByName(kDescriptionLabel))) {
        label->setString(text);
        return label;
    }
    auto* label =
        engine::Label::createWithTTF(text, Define::ui_font.at(static_cast<std::size_t>(getLang())), fontSize,
                                     engine::Size(), engine::TextHAlignment::Left, engine::TextVAlignment::Top);
    if (label == nullptr) return nullptr;
    label->setName(kDescriptionLabel);
    label->enableOutline(engine::Color4B{0, 0, 0, 255}, 1);
    // The anchor is the top left corner, so longer texts grow to the right and downwards from the
    // position node.
    label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    label->setLineHeight(fontSize + lineGap);
    position->addChild(label);
    return label;
}

void Util::flashGauge(engine::Node* gauge, const engine::Color3B& bgColor, const engine::Color3B& barColor,
                      const engine::Color3B& bgFlashColor, const engine::Color3B& barFlashColor, float hideDelay,
                      float interval) {
    // A new flash may come while an old one runs or after it has hidden the gauge. The old steps
    // are stopped, and opacity and visibility are set again because FadeOut and Hide leave the
    // gauge transparent and invisible.
    gauge->stopAllActions();
    gauge->setOpacity(255);
    gauge->setVisible(true);

    // The parts are looked up at each step: the gauge lives as long as its actions, its parts may not.
    auto paint = [gauge](const engine::Color3B& bg, const engine::Color3B& bar) {
        // The colours are captured by value, since the caller's references may be gone when the
        // step runs.
        return engine::CallFunc::create([gauge, bg, bar] {
            if (engine::Node* part = gauge->getChildByName("bg")) part->setColor(bg);
            if (engine::Node* part = gauge->getChildByName("bar")) part->setColor(bar);
        });
    };
    auto* hide = engine::Sequence::create(engine::DelayTime::create(hideDelay), engine::FadeOut::create(0.1f),
                                          engine::Hide::create());
    std::vector<engine::FiniteTimeAction*> flash{engine::DelayTime::create(0.05f)};
    for (int i = 0; i < 3; ++i) {
        // The pause is left out before the first flash, so the three flashes take 0.05 + 5 *
        // interval seconds; an interval of 0.1 gives 0.55. The last paint brings back the normal
        // colours. hideDelay is counted from the same start, so a short one hides the gauge while
        // it still flashes.
        if (i > 0) flash.push_back(engine::DelayTime::create(interval));
        flash.push_back(paint(bgFlashColor, barFlashColor));
        flash.push_back(engine::DelayTime::create(interval));
        flash.push_back(paint(bgColor, barColor));
    }
    // Run side by side as two actions of the gauge rather than as one Spawn: a Spawn ends its
    // members at its own duration, which Sequence rounds down to a float, and so would drop the
    // last steps of a sequence (the last paint, the Hide).
    gauge->runAction(hide);
    gauge->runAction(engine::Sequence::create(flash));
}

void Util::setFullScreenBg(engine::Node* node) {
    // The sheet is loaded first because the sprite below is looked up by its frame name.
    addSpriteFrame(Plist::UI);
    if (engine::Sprite* bg = createSpriteWithFrame(Plist::UI, "ui_bg.png")) {
        // The anchor at the middle of the lower edge keeps the picture centred and standing on the
        // bottom of the screen, whatever its height.
        bg->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        bg->setPosition(Define::width * 0.5f, 0.0f);
        node->addChild(bg);
    }
    if (ss::Player* player = createSSPlayer("ui_bg", "ui_bg", "ui_bg_database_0/bg_0", 0, false)) {
        player->setPosition(270.0f, 480.0f);
        node->addChild(player);
    }
}

engine::Node* Util::findChildByName(engine::Node* node, const std::string& name) {
    for (engine::Node* child : node->getChildren()) {
        if (child->getName() == name) return child;
        // The search goes down one branch completely before it tries the next sibling. A
        // grandchild under the first child is therefore found before a second child of the same
        // name. The start node itself is not tested.
        if (engine::Node* found = findChildByName(child, name)) return found;
    }
    return nullptr;
}

void Util::adjustLayerToChildren(engine::Node* layer, const engine::Size& minSize) {
    const std::vector<engine::Node*>& children = layer->getChildren();
    if (children.empty()) {
        layer->setContentSize(minSize);
        return;
    }
    // Starts from a real child, since an empty rectangle at the origin would stretch the bounds to
    // that point.
    engine::Rect bounds = children.front()->getBoundingBox();
    for (engine::Node* child : children) bounds = bounds.unionWithRect(child->getBoundingBox());
    for (engine::Node* child : children) {
        // Moves the lower left corner of all children to (0, 0), keeping their distances. Bounds
        // from (20, -10) to (120, 40) shift each child by (-20, +10) and give a size of 100 x 50;
        // a minSize of 80 x 60 makes that 100 x 60. The bounds must be complete before the first
        // child moves.
        child->setPosition(child->getPosition() - bounds.origin);
    }
    layer->setContentSize(
        engine::Size(std::max(bounds.size.width, minSize.width), std::max(bounds.size.height, minSize.height)));
}

namespace {

std::string classNameOf(const engine::Node& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    // The demangled name is allocated with malloc, so it is handed to std::free. When demangling
    // fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace

// Logs the tree below `node`, each parent before its children; `node` itself is not listed, and
// `depth` is the number printed for its direct children.
void Util::printChildren(engine::Node* node, int depth) {
    for (engine::Node* child : node->getChildren()) {
        engine::log("%d: %s", depth, classNameOf(*child).c_str());
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
            engine::log("%s", sprite->getTexture() ? sprite->getTexture()->getPath().c_str() : "");
            const engine::Size& size = sprite->getContentSize();
            engine::log("Size(%f, %f)", static_cast<double>(size.width), static_cast<double>(size.height));
        }
        printChildren(child, depth + 1);
    }
}

// ---- animation players ---------------------------------------------------------------------------

ss::Player* Util::createSSPlayer(const std::string& folder, const std::string& dataName,
                                 const std::string& animationName, int loopCount, bool flag) {
    // "ui_bg" for both folder and data name gives "spritestudio/ui_bg/ui_bg.ssbp".
    return _createSSPlayer_base("spritestudio/" + folder + "/" + dataName + ".ssbp", dataName, animationName, loopCount,
                                flag);
}

ss::Player* Util::createSSPlayer(const std::string& path, const std::string& animationName, int loopCount, bool flag) {
    // The first group is greedy and takes everything up to the last slash, so "a/b/c.ssbp" yields
    // the data name "c". Being static, the expression is compiled once. A path with another ending
    // gives null, so callers have to check.
    static const std::regex ssbpPath("^(.*/)?(.*)(\\.ssbp)$");
    std::smatch match;
    if (!std::regex_match(path, match, ssbpPath)) return nullptr;
    return _createSSPlayer_base(path, match[2].str(), animationName, loopCount, flag);
}

ss::Player* Util::_createSSPlayer_base(const std::string& path, const std::string& dataName,
                                       const std::string& animationName, int loopCount, bool) {
    ss::Player* player = ss::Player::create();
    // Particle effects are built only above level 1; the level applies from the next play.
    player->setQualityLevel(SaveDataManager::getInstance()->getEffectLevel());
    player->getResourceManager()->addData(path);  // read once per file
    // The data must be added before it can be chosen by name, and chosen before an animation in it
    // can play.
    player->setData(dataName);
    player->setPosition(0.0f, 0.0f);
    player->play(animationName, loopCount, 0);
    // An animation played once marks its player for removal when it ends, so callers should not
    // hold on to that pointer. With any other loop count the player stays until someone removes
    // it.
    if (loopCount == 1) player->setPlayEndCallback([](ss::Player* ended) { ended->markForRemoval(); });
    return player;
}
