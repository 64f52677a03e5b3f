#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "game/core/EventSubscription.h"

namespace engine {
class EventListenerTouchOneByOne;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

// The modal dialog: a window with a description, an optional title and a yes button, loaded from a
// layout file, unfolding from a line through the screen centre and folding back when it closes.
// While it is open the back key does not open the quit question (TimeManager::backKeyAllowed).
// Closing a dialog allows the back key again at once (one flag, not a count), unless a modal
// window that is not a dialog (see holdBackKey) is still open.
//
// Every create runs setting() (virtual, so each subclass's layout is used) and puts the dialog on
// screen at once. Button callbacks receive every touch phase; playOnAndRemove/playOffAndRemove act
// on the end only.
class CommonDialog : public engine::Layer {
public:
    using TouchCallback = engine::ui::Widget::ccWidgetTouchCallback;

    [[nodiscard]] static CommonDialog* create(const std::string& description);
    [[nodiscard]] static CommonDialog* create(const std::string& description, const std::string& title);

    ~CommonDialog() override;
    [[nodiscard]] bool init() override;
    void onEnter() override;
    void onExit() override;

    virtual void setYesEvent(TouchCallback callback);
    // Closes the dialog: drops its mission-clear handler, then folds the window away.
    virtual void remove();
    // Loads the layout, blocks touches below, puts the dialog on screen and opens it.
    virtual void setting();
    virtual std::string getSource();

    void setDescription(const std::string& text);
    // Shows the title and moves the description 8 units down to make room for it.
    void setDescription(const std::string& text, const std::string& title);
    void setDescriptionFont(const std::string& fontFile);

    // Callbacks that play the "on" / "off" click and close this dialog when the touch ends.
    TouchCallback playOnAndRemove();
    TouchCallback playOffAndRemove();

    // Closes this dialog on MissionClearEvent (replacing a handler it already holds). The battle
    // layer's dialogs register it when they are put over the battle.
    void registerMissionClearHandler();
    std::uint64_t getMissionClearHandlerId() const { return missionClears.id(); }

    // Runs once when the dialog goes, whichever way: when it starts closing through remove() (a
    // button, a mission clear) or when it leaves the screen without closing. For an owner that
    // must not outlive its dialog.
    void setGoneCallback(std::function<void()> callback) { goneCallback = std::move(callback); }

    // Modal windows that are not dialogs of this family (the hero skill information, the rename
    // form, the settings' backup dialogs) hold the back key from the moment they are on screen
    // until they close through CloseAnim or leave the screen. When the last of them goes, the back
    // key is allowed again unless a dialog is still open; while one is open, closing a dialog does
    // not allow it.
    static void holdBackKey(engine::Node* window);
    // Forgets the open dialogs and the holds (tests, between cases, once their scene is left behind).
    static void resetStatics();

    // Scale the node from a horizontal line (1, 0.01) to (1, 1) over 0.06 s, easing out.
    static void OpenAnim(engine::Node* node);
    // Disables every widget below the node, folds it to (1, 0.01) over 0.12 s, removes it and then
    // calls the callback; the back key is allowed again at once.
    static void CloseAnim(engine::Node* node, std::function<void()> callback);
    static void disableAllButtons(engine::Node* node);

    engine::Node* getRootNode() const { return rootNode; }
    engine::Node* getWindow() const { return window; }
    engine::ui::Text* getTitle() const { return title; }
    engine::ui::Text* getDescription() const { return description; }
    engine::ui::Button* getYesButton() const { return yesButton; }
    engine::EventListenerTouchOneByOne* getTouchBlocker() const { return touchBlocker; }

protected:
    // Allocates and initialises a dialog of class T, runs its setting() and hands it to the pool.
    template <typename T>
    static T* build() {
        T* dialog = engine::createAndInit<T>();
        if (dialog != nullptr) dialog->setting();
        return dialog;
    }
    engine::Node* findInWindow(const std::string& name) const;
    void unregisterMissionClearHandler();

    engine::Node* rootNode = nullptr;
    engine::Node* window = nullptr;
    engine::ui::Text* title = nullptr;
    engine::ui::Text* description = nullptr;
    engine::ui::Button* yesButton = nullptr;
    engine::EventListenerTouchOneByOne* touchBlocker = nullptr;
    EventSubscription missionClears;

private:
    TouchCallback clickAndRemove(void (*click)());
    void runGoneCallback();

    // Set once the window started folding away through remove().
    bool closing = false;
    std::function<void()> goneCallback;
};
