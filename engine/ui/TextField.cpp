/*
 * Keeps two strings per field, the typed text and the displayed one, and lets one field at a time
 * own the keyboard through a shared pointer. Typing is filtered, appended and then cut to the
 * limit by setString. A change of the text goes on to refresh, which rebuilds the displayed string
 * and measures it. Listeners are called after the new state is in place.
 */
#include "engine/ui/TextField.h"

#include <vector>

namespace engine::ui {
namespace {

TextField* attached = nullptr;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t characterCount(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

// The first `count` characters of a UTF-8 string (never a part of a character).
std::string firstCharacters(const std::string& s, std::size_t count) {
    // For "aéb" and a count of 2, the b at byte 3 finds seen == 2, so the cut falls after both
    // bytes of é.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(s[i])) {
            if (seen == count) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

// The UTF-8 characters of a text, each as its own string (a lead byte with its continuation bytes).
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (char c : s) {
        if (isContinuation(c) && !out.empty())
            out.back() += c;
        else
            out.emplace_back(1, c);
    }
    return out;
}

}  // namespace

bool TextField::init(const std::string& placeholder, const std::string& font, float fontSize) {
    if (!Text::init("", font, fontSize)) return false;
    placeholder_ = placeholder;
    setTouchEnabled(true);
    // Text::init already ran setString, but with the placeholder still empty, so the displayed
    // string and the size are rebuilt.
    refresh();
    return true;
}

void TextField::setString(const std::string& text) {
    if (maxLengthEnabled_ && characterCount(text) > static_cast<std::size_t>(maxLength_)) {
        Text::setString(firstCharacters(text, static_cast<std::size_t>(maxLength_)));
    } else {
        Text::setString(text);
    }
    refresh();
}

std::size_t TextField::getStringLength() const { return characterCount(getString()); }

void TextField::setPlaceHolder(const std::string& placeholder) {
    placeholder_ = placeholder;
    refresh();
}

void TextField::setMaxLengthEnabled(bool enabled) {
    maxLengthEnabled_ = enabled && maxLength_ > 0;
    setString(getString());
}

void TextField::setMaxLength(int length) {
    // Stored first, because setMaxLengthEnabled stays off while maxLength_ is 0. That call also
    // cuts the present text to the new limit.
    maxLength_ = length > 0 ? length : 0;
    setMaxLengthEnabled(length > 0);
}

void TextField::setAllowedCharacters(const std::string& allowed) {
    allowed_ = allowed;
    const std::vector<std::string> list = characters(allowed);
    allowedSet_ = std::set<std::string>(list.begin(), list.end());
}

bool TextField::isCharacterAllowed(const std::string& character) const {
    return allowedSet_.empty() || allowedSet_.count(character) > 0;
}

void TextField::setPasswordEnabled(bool enabled) {
    passwordEnabled_ = enabled;
    refresh();
}

void TextField::setPasswordStyleText(const std::string& styleCharacter) {
    if (styleCharacter.empty()) return;
    passwordStyle_ = firstCharacters(styleCharacter, 1);
    refresh();
}

TextField::~TextField() {
    // Otherwise getAttached and the next setFocused would use a destroyed field.
    if (attached == this) attached = nullptr;
}

TextField* TextField::getAttached() { return attached; }

void TextField::resetStatics() { attached = nullptr; }

void TextField::setFocused(bool focused) {
    if (focused == focused_) return;
    // The old owner detaches first, so its listener hears DETACH before this one hears ATTACH, and
    // it cannot clear the pointer set below.
    if (focused && attached && attached != this) attached->setFocused(false);
    focused_ = focused;
    if (focused)
        attached = this;
    else if (attached == this)
        attached = nullptr;
    fire(focused ? EventType::ATTACH_WITH_IME : EventType::DETACH_WITH_IME);
}

bool TextField::insertText(const std::string& text) {
    if (!focused_ || text.empty()) return false;
    std::string typed;
    for (const std::string& c : characters(text))
        if (isCharacterAllowed(c)) typed += c;
    if (typed.empty()) return false;
    const std::string before = getString();
    setString(before + typed);
    // With a limit of 5, typing xyz after abcd leaves abcdx, which is a change. After abcde the
    // cut gives the same string back and nothing is reported.
    if (getString() == before) return false;
    fire(EventType::INSERT_TEXT);
    return true;
}

bool TextField::deleteBackward() {
    if (!focused_) return false;
    const std::string& s = getString();
    if (s.empty()) return false;
    // "né" is 6E C3 A9: cut starts at 2, steps back over A9 to the lead byte at 1, and "n"
    // remains.
    std::size_t cut = s.size() - 1;
    while (cut > 0 && isContinuation(s[cut])) --cut;
    Text::setString(s.substr(0, cut));
    refresh();
    fire(EventType::DELETE_BACKWARD);
    return true;
}

void TextField::onTouchEnded(Touch* touch, Event* event) {
    // Runs the widget's touch callback, which may take the field off the screen. The isRunning
    // check then keeps it from taking back the keyboard that onExit gave up.
    Text::onTouchEnded(touch, event);
    // A tap on the field attaches the keyboard; a touch that ends elsewhere leaves it as it was.
    if (isRunning() && hitTest(getTouchEndPosition())) setFocused(true);
}

void TextField::onExit() {
    Text::onExit();
    setFocused(false);
}

void TextField::refresh() {
    const std::string& text = getString();
    if (text.empty()) {
        displayed_ = placeholder_;
    } else if (passwordEnabled_) {
        displayed_.clear();
        for (std::size_t i = 0, n = characterCount(text); i < n; ++i) displayed_ += passwordStyle_;
    } else {
        displayed_ = text;
    }
    // measuredString returns displayed_, so the size can be taken only after the branches above
    // have set it.
    updateContentSizeFromRenderer();
}

void TextField::fire(EventType type) {
    if (!eventCallback_) return;
    const ccTextFieldCallback callback = eventCallback_;
    retain();
    callback(this, type);
    release();
}

}  // namespace engine::ui
