#pragma once

#include <functional>
#include <set>
#include <string>

#include "engine/ui/Text.h"

// A one-line text input. A tap on it (or setFocused(true)) attaches the keyboard; the keyboard's
// typing arrives through insertText/deleteBackward, which is also how headless runs and tests type.
// setString sets the text directly. With a maximum length (in characters, not bytes) every way of
// setting text keeps only that many characters. In password mode it shows one style character per
// character of the text. The placeholder shows while the text is empty. There is one keyboard:
// attaching a field detaches the one that had it, and a field leaving the screen detaches itself.
// With a set of allowed characters, typing keeps only the typed characters of that set (the rest
// are dropped); setString, the program's own text, is taken as it is.
namespace engine::ui {

class TextField : public Text {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref* sender, EventType type)>;

    [[nodiscard]] static TextField* create() { return createAndInit<TextField>(); }
    [[nodiscard]] static TextField* create(const std::string& placeholder, const std::string& font, float fontSize) {
        return createAndInit<TextField>(placeholder, font, fontSize);
    }
    [[nodiscard]] bool init() override { return init("", "", 10); }
    [[nodiscard]] bool init(const std::string& placeholder, const std::string& font, float fontSize);
    ~TextField() override;

    // The field the keyboard is attached to, or nullptr.
    static TextField* getAttached();
    // Forgets the attached field without detaching it (tests, between cases, once the field is
    // left behind).
    static void resetStatics();

    void setString(const std::string& text) override;
    // The number of characters of the text.
    std::size_t getStringLength() const;

    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(const Color4B& color) { placeholderColor_ = color; }
    const Color4B& getPlaceHolderColor() const { return placeholderColor_; }

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    // Also switches the limit on (a length of 0 or less switches it off).
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }

    // The characters typing may enter, as a UTF-8 text listing each of them (in any order); empty:
    // every character.
    void setAllowedCharacters(const std::string& characters);
    const std::string& getAllowedCharacters() const { return allowed_; }
    // Is the one character `character` (UTF-8) allowed?
    bool isCharacterAllowed(const std::string& character) const;

    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return passwordEnabled_; }
    void setPasswordStyleText(const std::string& styleCharacter);
    // What the field shows: the text (masked in password mode), or the placeholder while empty.
    const std::string& getDisplayedString() const { return displayed_; }

    // Attaches (true) or detaches (false) the keyboard.
    void setFocused(bool focused);
    bool isFocused() const { return focused_; }

    // Keyboard input: ignored while the keyboard is not attached. False when nothing changed
    // (nothing allowed typed, or the text is full).
    bool insertText(const std::string& text);
    bool deleteBackward();

    void addEventListener(ccTextFieldCallback callback) { eventCallback_ = std::move(callback); }

    void onTouchEnded(Touch* touch, Event* event) override;
    // A field that leaves the screen gives the keyboard up.
    void onExit() override;

protected:
    const std::string& measuredString() const override { return displayed_; }

private:
    void refresh();
    void fire(EventType type);

    std::string placeholder_;
    Color4B placeholderColor_{166, 166, 166, 255};
    bool maxLengthEnabled_ = false;
    int maxLength_ = 0;
    std::string allowed_;
    std::set<std::string> allowedSet_;  // the characters of allowed_, one UTF-8 sequence each
    bool passwordEnabled_ = false;
    std::string passwordStyle_ = "*";
    bool focused_ = false;
    std::string displayed_;
    ccTextFieldCallback eventCallback_;
};

}  // namespace engine::ui
