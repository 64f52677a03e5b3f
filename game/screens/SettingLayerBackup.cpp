// The settings screen's save-data backup: the confirmation dialog, the loading overlay while the
// upload runs, and the success or failure dialog once the game server has answered.
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/online/KvlAPI.h"
#include "game/screens/SettingLayer.h"
#include "game/widgets/CommonDialog.h"

namespace {

// May stand in updateTime in place of a date. prepareBackupDialog compares the whole string, so
// the two spellings must stay identical.
constexpr const char* kNothingSavedata = "nothing_savedata";
// Seconds, the same length as the fold in CommonDialog::CloseAnim.
constexpr float kSuccessFold = 0.12f;

// A null node, or one that is not a Text, is skipped without a log line, so lookups can be passed
// in unchecked.
void setText(engine::Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::ui::Text*>(node)) label->setString(text);
}

// Passes null through, so a layout without its "window" leads to skipped texts and buttons instead
// of a null access.
engine::Node* childOf(engine::Node* node, const std::string& name) {
    return node != nullptr ? node->getChildByName(name) : nullptr;
}

// Runs the action only when a touch ends on the widget; the other touch phases are ignored. A null
// or non-widget node gets no listener.
void onTouchEnded(engine::Node* node, std::function<void()> action) {
    auto* widget = dynamic_cast<engine::ui::Widget*>(node);
    if (widget == nullptr) return;
    widget->addTouchEventListener([action = std::move(action)](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) action();
    });
}

// Index 0 takes the Japanese label and every other index the English one: lang 1 with "abc" gives
// "Password: abc".
std::string passwordLine(int lang, const std::string& password) {
    return (lang == 0 ? "パスワード: " : "Password: ") + password;
}

// A dialog layout, or an empty node (with a log line) when the file is missing, so that its
// buttons' absence is the only harm.
engine::Node* loadDialog(const char* file) {
    engine::Node* root = engine::LayoutLoader::createNode(file);
    if (root == nullptr) {
        engine::log("SettingLayer: cannot load %s", file);
        root = engine::Node::create();
    }
    return root;
}

}  // namespace

void SettingLayer::placeBackupDialog(engine::Node* root) {
    root->setPosition(270.0f, 480.0f);
    root->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    Util::blockRaycast(root);
    // Modal like a dialog: no quit question while it is open.
    CommonDialog::holdBackKey(root);
    // Entering the scene runs the hold's onEnter, which blocks the back key. Removing root later
    // runs its onExit, which allows the key again only if no other hold or open dialog remains.
    if (engine::Node* sceneLayer = Util::getRunningSceneLayer()) {
        sceneLayer->addChild(root, Define::ZORDER_DIALOG);
    } else {
        engine::log("SettingLayer: no running scene to show the backup dialog in");
    }
}

void SettingLayer::prepareBackupDialog() {
    // The texts follow the language marked on this screen, while the loading overlay and the
    // failure dialog ask Util::getLang(). The index is used unchecked, so each text table needs an
    // entry for every selectable language.
    const int lang = selectedLang();
    const std::size_t i = static_cast<std::size_t>(lang);
    engine::Node* root = nullptr;
    // An empty updateTime and "nothing_savedata" both lead to the plain question below. Any other
    // text is taken as a date and shown with the id and password of that earlier backup.
    if (!updateTime.empty() && updateTime != kNothingSavedata) {
        root = loadDialog("lumaform/backup_dialog_2.csb");
        engine::Node* dialogWindow = root->getChildByName("window");
        setText(childOf(dialogWindow, "description"), Define::SETTING_BACKUP_LASTTIMEDATE[i] + updateTime);
        setText(childOf(dialogWindow, "id"), "ID: " + backup_id);
        setText(childOf(dialogWindow, "password"), passwordLine(lang, backup_pass));
        // In this layout the question and the notice hang directly on root; the window has a
        // "description" of its own, used above for the date.
        setText(root->getChildByName("description"), Define::SETTING_BACKUP_CONFIRMATION[i]);
        setText(root->getChildByName("notice"), Define::SETTING_BACKUP_NOTICE_2[i]);
    } else {
        root = loadDialog("lumaform/backup_dialog_0.csb");
        engine::Node* dialogWindow = root->getChildByName("window");
        setText(childOf(dialogWindow, "description"), Define::SETTING_BACKUP_CONFIRMATION[i]);
        setText(childOf(dialogWindow, "notice"), Define::SETTING_BACKUP_NOTICE[i]);
    }
    engine::Node* dialogWindow = root->getChildByName("window");
    // The dialog hangs on the running scene's layer, not on this screen, yet its handler uses the
    // screen: the screen must live as long as the button can be touched.
    onTouchEnded(childOf(dialogWindow, "yes_button"), [this, root] {
        // Goes up before the request is sent, so touches are held back from the start; update()
        // takes it down once backupStatus is set.
        showLoadingDialog();
        KvlAPI::updateBackupSavedata();
        SoundManager::playOn();
        // Comes last because it can free the dialog along with the button being handled; nothing
        // may use root afterwards.
        root->removeFromParent();
    });
    onTouchEnded(childOf(dialogWindow, "no_button"), [root] {
        SoundManager::playOff();
        root->removeFromParent();
    });
    placeBackupDialog(root);
}

void SettingLayer::buildLoadingOverlay() {
    engine::Node* overlay = engine::LayoutLoader::createNode("loading_layer.csb");
    if (overlay == nullptr) {
        engine::log("SettingLayer: cannot load loading_layer.csb");
        overlay = engine::Node::create();
    }
    addChild(overlay);
    overlay->setVisible(false);
    // From here on the overlay is reached only as loadingNode's parent, so loadingNode must stay
    // its direct child.
    loadingNode = overlay->getChildByName("loading");
    if (loadingNode == nullptr) {
        // An overlay without its picture still keeps touches away while the upload runs.
        loadingNode = engine::Node::create();
        overlay->addChild(loadingNode);
    }
    if (engine::Node* text = loadingNode->getChildByName("backup_text")) {
        text->setVisible(true);
        setText(text, Define::SETTING_BACKUP_PROGRESS[static_cast<std::size_t>(Util::getLang())]);
    }
    // Needs loadingNode and its parent in place, since the listener is attached to that parent.
    prepareLoadingDialog();
}

void SettingLayer::prepareLoadingDialog() {
    loadingTouchListener = engine::EventListenerTouchOneByOne::create();
    // Claims each touch; whether the touch also reaches what lies below depends on the swallow
    // flag alone, which showLoadingDialog and hiddenLoadingDialog switch.
    loadingTouchListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    loadingTouchListener->setSwallowTouches(false);
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        loadingTouchListener, loadingNode->getParent());
}

void SettingLayer::showLoadingDialog() {
    loadingNode->getParent()->setVisible(true);
    if (engine::Node* circle = loadingNode->getChildByName("loading_circle")) {
        // A second backup on the same screen must not add a second spin to the first.
        circle->stopActionByTag(LOADING_ROTATION_TAG);
        // One full turn per second without end; the tag is what lets hiddenLoadingDialog stop it.
        engine::Action* spin = engine::RepeatForever::create(engine::RotateBy::create(1.0f, 360.0f));
        spin->setTag(LOADING_ROTATION_TAG);
        circle->runAction(spin);
    }
    loadingTouchListener->setSwallowTouches(true);
    if (engine::Node* restore = loadingNode->getChildByName("restore_loading")) restore->setVisible(false);
}

void SettingLayer::hiddenLoadingDialog() {
    loadingNode->getParent()->setVisible(false);
    if (engine::Node* circle = loadingNode->getChildByName("loading_circle"))
        circle->stopActionByTag(LOADING_ROTATION_TAG);
    // The listener stays registered while the overlay is hidden, so without this the screen would
    // remain untouchable.
    loadingTouchListener->setSwallowTouches(false);
}

// Polls backupStatus each frame. Any value other than BACKUP_NONE and BACKUP_SUCCEEDED counts as a
// failure.
void SettingLayer::update(float /*dt*/) {
    if (backupStatus == BACKUP_NONE) return;
    if (backupStatus == BACKUP_SUCCEEDED) {
        showBackupSucceeded();
    } else {
        CommonDialog* dialog =
            CommonDialog::create(Define::SETTING_BACKUP_FAILED[static_cast<std::size_t>(Util::getLang())]);
        if (dialog != nullptr) dialog->setYesEvent(dialog->playOnAndRemove());
    }
    // Makes the result show once: a status of 2 opens the failure dialog in this frame, and the
    // next frame returns at the top.
    backupStatus = BACKUP_NONE;
    hiddenLoadingDialog();
}

// Reads backup_id and backup_pass as they stand, so both must be filled before backupStatus
// becomes BACKUP_SUCCEEDED.
void SettingLayer::showBackupSucceeded() {
    const int lang = selectedLang();
    const std::size_t i = static_cast<std::size_t>(lang);
    engine::Node* root = loadDialog("lumaform/backup_dialog_1.csb");
    engine::Node* dialogWindow = root->getChildByName("window");
    setText(childOf(dialogWindow, "id"), "ID: " + backup_id);
    setText(childOf(dialogWindow, "password"), passwordLine(lang, backup_pass));
    setText(childOf(dialogWindow, "description"), Define::SETTING_BACKUP_SUCCESS[i]);
    setText(childOf(dialogWindow, "notice"), Define::SETTING_BACKUP_SUCCESS_NOTICE[i]);
    // dialogWindow cannot be null inside the handler: the button is looked up through it, and
    // without a button no handler is attached.
    onTouchEnded(childOf(dialogWindow, "yes_button"), [root, dialogWindow] {
        SoundManager::playOn();
        // Folded once: further touches on the closing window do nothing.
        CommonDialog::disableAllButtons(dialogWindow);
        // Only the window shrinks, to a hundredth of its height. Root stays until the sequence
        // ends, and with it the back key hold, whereas CommonDialog::CloseAnim lets go of the key
        // at the start of the fold.
        dialogWindow->runAction(
            engine::Sequence::create(engine::EaseIn::create(engine::ScaleTo::create(kSuccessFold, 1.0f, 0.01f), 2.0f),
                                     engine::CallFunc::create([root] { root->removeFromParent(); })));
    });
    placeBackupDialog(root);
}
