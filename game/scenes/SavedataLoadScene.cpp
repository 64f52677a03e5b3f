/*
 * Offers a fresh start or the restore of a backup and reports the outcome through startCallback.
 * init() binds the nodes of two layouts, picks the ones of the device's language and wires the
 * touch listeners. A tap on the start button leads straight to start(). The restore path runs from
 * requestRestore() to KvlAPI and comes back as a FinishDownloadSavedata event, which either sets
 * restored or opens the message window. update() turns restored into start() on a later frame, and
 * the started flag lets only the first call reach the callback.
 */
#include "game/scenes/SavedataLoadScene.h"

#include <memory>
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Device.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Widget.h"
#include "game/core/EventManager.h"
#include "game/core/Util.h"
#include "game/core/events/SavedataEvents.h"
#include "game/online/KvlAPI.h"

namespace {

// Both lengths are compared with std::string::size(), so they count bytes. An ID of 11 or 13 bytes
// is refused on the device, without a request.
constexpr std::size_t kBackupIdLength = 12;
constexpr std::size_t kBackupPassLength = 5;
constexpr float kOpenSeconds = 0.06f;
constexpr float kCloseSeconds = 0.12f;
constexpr float kEaseRate = 2.0f;
// Both depths are set on children of the same layout root, so the indicator at 3 is drawn over the
// message window at 1.
constexpr int kErrorWindowDepth = 1;
constexpr int kIndicatorDepth = 3;

using TouchType = engine::ui::Widget::TouchEventType;

// A null parent or a missing child is skipped silently. init() relies on this: it passes
// restoreButton here before that pointer has been checked.
void setVisibleChild(engine::Node* parent, const char* name, bool visible) {
    if (parent == nullptr) return;
    if (engine::Node* child = parent->getChildByName(name)) child->setVisible(visible);
}

void showNode(engine::Node* node, bool visible) {
    if (node != nullptr) node->setVisible(visible);
}

// Unfolds the node from a horizontal line.
void openAnimation(engine::Node* node) {
    // A fold may still be running on the node. Stopping it also drops its done callback, which
    // would otherwise hide the window that is being opened again.
    node->stopAllActions();
    node->setVisible(true);
    node->setScale(1.0f, 0.01f);
    node->runAction(engine::EaseOut::create(engine::ScaleTo::create(kOpenSeconds, 1.0f, 1.0f), kEaseRate));
}

// Folds the node to a line, then runs done.
void closeAnimation(engine::Node* node, std::function<void()> done) {
    node->stopAllActions();
    // done is the last step of the sequence, so it runs after the 0.12 seconds of folding. It does
    // not run when the node's actions are stopped before that, as openAnimation() does.
    node->runAction(
        engine::Sequence::create(engine::EaseIn::create(engine::ScaleTo::create(kCloseSeconds, 1.0f, 0.01f), kEaseRate),
                                 engine::CallFunc::create(std::move(done))));
}

// A callback that runs fn when a touch ends on the widget.
engine::ui::Widget::ccWidgetTouchCallback onTouchEnd(std::function<void()> fn) {
    // The returned callback owns fn. The other touch events, such as the beginning or a cancelled
    // touch, do nothing, so a button acts once per completed tap.
    return [fn = std::move(fn)](engine::Ref*, TouchType type) {
        if (type == TouchType::ENDED) fn();
    };
}

// Gives an empty string for a null window, a missing child or a child of another type.
// requestRestore() then sees a wrong length and shows the message for incorrect input.
std::string textOf(engine::Node* window, const char* name) {
    auto* field = dynamic_cast<engine::ui::Text*>(window != nullptr ? window->getChildByName(name) : nullptr);
    return field != nullptr ? field->getString() : std::string();
}

void clearText(engine::Node* window, const char* name) {
    if (auto* field = dynamic_cast<engine::ui::Text*>(window != nullptr ? window->getChildByName(name) : nullptr))
        field->setString("");
}

}  // namespace

// When the layer cannot be built the scene is still returned, only empty. A caller that needs the
// layer has to look for it and cope with its absence.
engine::Scene* SavedataLoadScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (SavedataLoadScene* layer = create()) {
        layer->setName("loadScene");
        scene->addChild(layer);
    }
    return scene;
}

SavedataLoadScene* SavedataLoadScene::create() { return engine::createAndInit<SavedataLoadScene>(); }

SavedataLoadScene::~SavedataLoadScene() = default;

bool SavedataLoadScene::init() {
    if (!SceneBaseLayer::init()) return false;
    japanese = engine::Device::getCurrentLanguage() == engine::LanguageType::JAPANESE;

    // SplashScene builds on the same layout. Each of the two scenes hides the nodes that belong to
    // the other's use.
    engine::Node* root = engine::LayoutLoader::createNode("splash_layer.csb");
    if (root == nullptr) {
        engine::log("SavedataLoadScene: cannot load splash_layer.csb");
        return false;
    }
    addChild(root);
    splash = root->getChildByName("splash");
    if (splash == nullptr) {
        engine::log("SavedataLoadScene: splash_layer.csb has no splash");
        return false;
    }

    setVisibleChild(splash, "logo_en", !japanese);

    tapToStartButton = dynamic_cast<engine::ui::Widget*>(splash->getChildByName("tap_to_start_btn"));
    showNode(tapToStartButton, true);
    setVisibleChild(splash, "wait_animation_base", false);

    restoreButton = dynamic_cast<engine::ui::Widget*>(splash->getChildByName("restore_btn"));
    // Hides the caption of the language that is not in use, so "restore_jp" stays on a Japanese
    // device and "restore_en" elsewhere.
    setVisibleChild(restoreButton, japanese ? "restore_en" : "restore_jp", false);

    restoreOverlay = splash->getChildByName("restore_overlay");
    showNode(restoreOverlay, false);
    // Two nodes carry the name "window". This one comes from the splash layout and shows messages;
    // the one from savedata_load_layer.csb, fetched below, takes the input.
    errorWindow = root->getChildByName("window");

    engine::Node* inputLayout = engine::LayoutLoader::createNode("savedata_load_layer.csb");
    if (inputLayout == nullptr) {
        engine::log("SavedataLoadScene: cannot load savedata_load_layer.csb");
        return false;
    }
    root->addChild(inputLayout);
    window = inputLayout->getChildByName("window");
    indicator = root->getChildByName("loading");
    // These five are dereferenced without a test from here on, so none may be null. The overlay
    // and the OK and cancel buttons are optional and are tested where they are used.
    if (tapToStartButton == nullptr || restoreButton == nullptr || errorWindow == nullptr || window == nullptr ||
        indicator == nullptr) {
        engine::log("SavedataLoadScene: a node of the layouts is missing");
        return false;
    }
    window->setVisible(false);
    // The backup password is typed hidden, as every password field is.
    if (auto* pass = dynamic_cast<engine::ui::TextField*>(window->getChildByName("pass_textfield")))
        pass->setPasswordEnabled(true);
    engine::log("errorWindow = %d", errorWindow->getLocalZOrder());
    engine::log("window      = %d", window->getLocalZOrder());

    // These calls come before the listeners below: prepareErrorWindow() creates the listener that
    // openErrorWindow() dereferences, and prepareUsedButton() fills the button pointers that are
    // about to be wired.
    prepareUsedText();
    prepareErrorWindow();
    prepareUsedButton();

    tapToStartButton->addTouchEventListener(onTouchEnd([this] { start(); }));
    // Opening the input window takes both start buttons off the screen; the cancel button below
    // puts everything back in the same terms.
    restoreButton->addTouchEventListener(onTouchEnd([this] {
        showWindow();
        showNode(restoreOverlay, true);
        tapToStartButton->setVisible(false);
        restoreButton->setVisible(false);
    }));
    if (okButton != nullptr) okButton->addTouchEventListener(onTouchEnd([this] { requestRestore(); }));
    if (cancelButton != nullptr)
        cancelButton->addTouchEventListener(onTouchEnd([this] {
            hideWindow();
            tapToStartButton->setVisible(true);
            restoreButton->setVisible(true);
            showNode(restoreOverlay, false);
        }));
    if (errorOkButton != nullptr) errorOkButton->addTouchEventListener(onTouchEnd([this] { hideErrorWindow(); }));

    if (EventManager::getInstance() != nullptr) {
        // The subscription handle is kept in a member, beside the object whose this the handler
        // captures.
        restoreFinished =
            EventManager::subscribe<FinishDownloadSavedata>([this](const FinishDownloadSavedata& finished) {
                switch (finished.result) {
                    // Success only sets a flag, so the scene is not left from inside the event's
                    // delivery. The indicator stays visible and goes on blocking touches until
                    // update() calls start().
                    case 0:
                        restored = true;
                        break;
                    case 1:
                        showIncorrectWindow();
                        break;
                    case 2:
                        showErrorWindow();
                        break;
                    default:
                        break;
                }
            });
    } else {
        engine::log("SavedataLoadScene: no event bus, a restore could not be answered");
    }

    indicator->setLocalZOrder(kIndicatorDepth);
    indicator->setVisible(false);
    // While the backup is on its way nothing beneath may be touched: a cancel and a fresh start
    // then would build a new save store under the backup that is about to replace save.db.
    auto* indicatorBlocker = engine::EventListenerTouchOneByOne::create();
    // Swallowing applies only to touches that onTouchBegan claims, and it claims them only while
    // the indicator is visible. The listener can therefore stay registered all the time.
    indicatorBlocker->setSwallowTouches(true);
    indicatorBlocker->onTouchBegan = [this](engine::Touch*, engine::Event*) { return indicator->isVisible(); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(indicatorBlocker,
                                                                                                  indicator);

    startbtnAnim();
    // Without this update() would not run, and a finished restore would never start the game.
    scheduleUpdate();
    return true;
}

void SavedataLoadScene::update(float) {
    Util::updateNow();
    // restored is not reset, so this calls start() on each later frame as well; started makes the
    // repeats harmless.
    if (restored) start();
}

void SavedataLoadScene::start() {
    if (started) return;
    // Set before the callback runs, so a second tap or a call made from within the callback
    // returns at once.
    started = true;
    if (startCallback) startCallback();
}

// Only the lengths are checked here. An ID of 12 bytes with a password of 5 goes out; 12 with 4
// opens the message window and leaves the typed text as it is.
void SavedataLoadScene::requestRestore() {
    const std::string id = textOf(window, "id_textfield");
    const std::string pass = textOf(window, "pass_textfield");
    if (id.size() != kBackupIdLength || pass.size() != kBackupPassLength) {
        showIncorrectWindow();
        return;
    }
    // Shown before the request: if the answer came during the call, the handler's hideIndicator()
    // would run first and the indicator would then stay up.
    showIndicator();
    KvlAPI::loadBackupSavedata(id, pass);
}

void SavedataLoadScene::prepareUsedText() {
    if (japanese) {
        setVisibleChild(window, "title_en", false);
        return;
    }
    setVisibleChild(window, "title_jp", false);
    if (auto* caption = dynamic_cast<engine::ui::Text*>(window->getChildByName("pass_title")))
        caption->setString("PassWord");
}

// Keeps pointers to one language's pair and hides the other. Device language Japanese gives
// "ok_button" and "cancel_button"; any other gives the names ending in "_en". The message window
// has a single OK button for both.
void SavedataLoadScene::prepareUsedButton() {
    okButton = dynamic_cast<engine::ui::Widget*>(window->getChildByName(japanese ? "ok_button" : "ok_button_en"));
    cancelButton =
        dynamic_cast<engine::ui::Widget*>(window->getChildByName(japanese ? "cancel_button" : "cancel_button_en"));
    setVisibleChild(window, japanese ? "ok_button_en" : "ok_button", false);
    setVisibleChild(window, japanese ? "cancel_button_en" : "cancel_button", false);
    errorOkButton = dynamic_cast<engine::ui::Widget*>(errorWindow->getChildByName("ok_button"));
}

void SavedataLoadScene::prepareErrorWindow() {
    errorWindow->setVisible(false);
    errorWindow->setLocalZOrder(kErrorWindowDepth);
    // The window's layout also brings yes and no buttons, while a message needs only OK.
    for (const char* name : {"yes_button", "yes_button_en", "no_button", "no_button_en"})
        setVisibleChild(errorWindow, name, false);
    // It claims every touch; it keeps them from the input window only while the message is shown.
    errorWindowListener = engine::EventListenerTouchOneByOne::create();
    errorWindowListener->setSwallowTouches(false);
    errorWindowListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(errorWindowListener,
                                                                                                  errorWindow);
}

void SavedataLoadScene::showWindow() {
    openAnimation(window);
    // hideWindow() hides these two once the window is folded, so they must be shown again at each
    // opening.
    showNode(okButton, true);
    showNode(cancelButton, true);
}

void SavedataLoadScene::hideWindow() {
    // The clean-up waits for the fold to end, so the text does not vanish from a window still in
    // view. Clearing both fields makes the next opening start empty.
    closeAnimation(window, [this] {
        window->setVisible(false);
        clearText(window, "id_textfield");
        clearText(window, "pass_textfield");
        showNode(okButton, false);
        showNode(cancelButton, false);
    });
}

void SavedataLoadScene::openErrorWindow() {
    // Switched on before the animation, so the input window beneath takes no touch even while the
    // message is still unfolding.
    errorWindowListener->setSwallowTouches(true);
    openAnimation(errorWindow);
}

void SavedataLoadScene::showIncorrectWindow() {
    openErrorWindow();
    // Also called when the length check failed and no indicator was shown; it then changes
    // nothing.
    hideIndicator();
    // One window serves both messages, so the pair of the other message is hidden each time. On a
    // Japanese device this leaves just "incorrect_jp" visible.
    setVisibleChild(errorWindow, "restore_error_en", false);
    setVisibleChild(errorWindow, "restore_error_jp", false);
    setVisibleChild(errorWindow, "incorrect_jp", japanese);
    setVisibleChild(errorWindow, "incorrect_en", !japanese);
}

void SavedataLoadScene::showErrorWindow() {
    openErrorWindow();
    hideIndicator();
    setVisibleChild(errorWindow, "incorrect_jp", false);
    setVisibleChild(errorWindow, "incorrect_en", false);
    setVisibleChild(errorWindow, "restore_error_jp", japanese);
    setVisibleChild(errorWindow, "restore_error_en", !japanese);
}

void SavedataLoadScene::hideErrorWindow() {
    // Touches are held back until the fold has ended and the window is hidden; only then does the
    // input window react again.
    closeAnimation(errorWindow, [this] {
        errorWindow->setVisible(false);
        errorWindowListener->setSwallowTouches(false);
    });
}

void SavedataLoadScene::showIndicator() {
    indicator->setVisible(true);
    if (engine::Node* circle = indicator->getChildByName("loading_circle")) {
        // Stops a rotation left from an earlier call. Two endless rotations on one node would add
        // up and turn it twice as fast.
        circle->stopAllActions();
        circle->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 360.0f)));
    }
}

void SavedataLoadScene::hideIndicator() {
    indicator->setVisible(false);
    if (engine::Node* circle = indicator->getChildByName("loading_circle")) circle->stopAllActions();
}

void SavedataLoadScene::startbtnAnim() {
    engine::Node* label = tapToStartButton->getChildByName("tap_to_start");
    if (label == nullptr) return;
    label->setOpacity(0);
    // One blink takes 1.1 seconds: opacity jumps to 0, rises for 0.7 and holds for 0.4. The lambda
    // may keep the bare label pointer because the action runs on that very label.
    label->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::CallFunc::create([label] { label->setOpacity(0); }),
                                 engine::FadeIn::create(0.7f), engine::DelayTime::create(0.4f))));
}
