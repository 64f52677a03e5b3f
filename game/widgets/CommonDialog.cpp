#include "game/widgets/CommonDialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/Placement.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"

namespace {

constexpr const char* kBackKeyHoldName = "back_key_hold";

// The dialogs on screen that have not started closing. Never destroyed: nodes may still go while
// the program ends.
std::vector<const CommonDialog*>& openDialogs() {
    static auto* dialogs = new std::vector<const CommonDialog*>();
    return *dialogs;
}

// The holds of the other modal windows on screen (never destroyed either).
std::vector<const engine::Node*>& backKeyHolds() {
    static auto* holds = new std::vector<const engine::Node*>();
    return *holds;
}

template <typename T>
void forget(std::vector<const T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A hidden child of a modal window that is not a dialog: while it is on screen the back key stays
// blocked. It leaves with its window, or is taken out when the window starts closing.
class BackKeyHold : public engine::Node {
public:
    ~BackKeyHold() override { forget<engine::Node>(backKeyHolds(), this); }
    void onEnter() override {
        engine::Node::onEnter();
        backKeyHolds().push_back(this);
        TimeManager::getInstance()->backKeyAllowed = false;
    }
    void onExit() override {
        engine::Node::onExit();
        forget<engine::Node>(backKeyHolds(), this);
        TimeManager::getInstance()->backKeyAllowed = backKeyHolds().empty() && openDialogs().empty();
    }
};

}  // namespace

void CommonDialog::resetStatics() {
    openDialogs().clear();
    backKeyHolds().clear();
}

CommonDialog* CommonDialog::create(const std::string& text) {
    CommonDialog* dialog = build<CommonDialog>();
    if (dialog != nullptr) dialog->setDescription(text);
    return dialog;
}

CommonDialog* CommonDialog::create(const std::string& text, const std::string& titleText) {
    CommonDialog* dialog = build<CommonDialog>();
    if (dialog != nullptr) dialog->setDescription(text, titleText);
    return dialog;
}

CommonDialog::~CommonDialog() {
    missionClears.reset();
    forget(openDialogs(), this);
}

bool CommonDialog::init() { return engine::Layer::init(); }

void CommonDialog::onEnter() {
    engine::Layer::onEnter();
    if (!closing) openDialogs().push_back(this);
}

void CommonDialog::onExit() {
    engine::Layer::onExit();
    // A dialog that leaves the scene some other way than through its own close (its scene is
    // replaced, its parent removed) must not leave a handler to a freed dialog on the bus, nor the
    // back key blocked for good, nor an owner waiting for it.
    unregisterMissionClearHandler();
    forget(openDialogs(), this);
    if (!closing) {
        TimeManager::getInstance()->backKeyAllowed = backKeyHolds().empty();
        runGoneCallback();
    }
}

void CommonDialog::runGoneCallback() {
    // Taken out first: the owner may close this dialog again from it.
    std::function<void()> callback = std::move(goneCallback);
    goneCallback = nullptr;
    if (callback) callback();
}

void CommonDialog::holdBackKey(engine::Node* window) {
    if (window == nullptr || window->getChildByName(kBackKeyHoldName) != nullptr) return;
    auto* hold = engine::createAndInit<BackKeyHold>();
    if (hold == nullptr) return;
    hold->setName(kBackKeyHoldName);
    hold->setVisible(false);
    window->addChild(hold);
}

std::string CommonDialog::getSource() { return "lumaform/common_dialog.csb"; }

void CommonDialog::setting() {
    TimeManager::getInstance()->backKeyAllowed = false;

    rootNode = engine::LayoutLoader::createNode(getSource());
    if (rootNode == nullptr) {
        engine::log("CommonDialog: cannot load %s", getSource().c_str());
        rootNode = engine::Node::create();
    }
    rootNode->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    rootNode->setPosition(270, 480);
    addChild(rootNode);

    touchBlocker = Util::blockRaycast(this);

    window = rootNode->getChildByName("window");
    title = dynamic_cast<engine::ui::Text*>(findInWindow("title"));
    description = dynamic_cast<engine::ui::Text*>(findInWindow("description"));
    yesButton = dynamic_cast<engine::ui::Button*>(findInWindow("yes_button"));

    // Over the battle through the world when there is one (and closed when the mission is cleared);
    // otherwise over the running scene's layer.
    switch (PlacementHost::place(this, Define::ZORDER_DIALOG)) {
        case PlacementHost::Where::World:
            registerMissionClearHandler();
            break;
        case PlacementHost::Where::Scene:
            break;
        case PlacementHost::Where::Nowhere:
            engine::log("CommonDialog: no running scene to show the dialog in");
            break;
    }

    OpenAnim(this);
    SoundManager::playOn();
}

engine::Node* CommonDialog::findInWindow(const std::string& name) const {
    return window != nullptr ? window->getChildByName(name) : nullptr;
}

void CommonDialog::registerMissionClearHandler() {
    if (EventManager::getInstance() == nullptr) return;
    unregisterMissionClearHandler();
    missionClears = EventManager::subscribe<MissionClearEvent>([this](const MissionClearEvent&) { remove(); });
}

void CommonDialog::unregisterMissionClearHandler() { missionClears.reset(); }

void CommonDialog::setYesEvent(TouchCallback callback) {
    if (yesButton != nullptr) yesButton->addTouchEventListener(std::move(callback));
}

void CommonDialog::remove() {
    unregisterMissionClearHandler();
    if (closing) return;
    closing = true;
    forget(openDialogs(), this);
    CloseAnim(this, nullptr);
    runGoneCallback();
}

void CommonDialog::setDescription(const std::string& text) {
    if (description != nullptr) description->setString(text);
}

void CommonDialog::setDescription(const std::string& text, const std::string& titleText) {
    setDescription(text);
    if (title != nullptr) {
        title->setVisible(true);
        title->setString(titleText);
    }
    if (description != nullptr) description->setPositionY(description->getPositionY() - 8);
}

void CommonDialog::setDescriptionFont(const std::string& fontFile) {
    if (description != nullptr) description->setFontName(fontFile);
}

CommonDialog::TouchCallback CommonDialog::clickAndRemove(void (*click)()) {
    return [this, click](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type != engine::ui::Widget::TouchEventType::ENDED) return;
        click();
        remove();
    };
}

CommonDialog::TouchCallback CommonDialog::playOnAndRemove() { return clickAndRemove(&SoundManager::playOn); }

CommonDialog::TouchCallback CommonDialog::playOffAndRemove() { return clickAndRemove(&SoundManager::playOff); }

void CommonDialog::OpenAnim(engine::Node* node) {
    node->setScale(1.0f, 0.01f);
    node->stopAllActions();
    node->runAction(engine::EaseOut::create(engine::ScaleTo::create(0.06f, 1.0f, 1.0f), 2.0f));
}

void CommonDialog::CloseAnim(engine::Node* node, std::function<void()> callback) {
    disableAllButtons(node);
    node->runAction(engine::Sequence::create(engine::EaseIn::create(engine::ScaleTo::create(0.12f, 1.0f, 0.01f), 2.0f),
                                             engine::CallFunc::create([node, callback = std::move(callback)]() {
                                                 // The node lives until this call returns; the callback must not need
                                                 // it.
                                                 node->removeFromParent();
                                                 if (callback) callback();
                                             })));
    // At once, not at the end of the fold. A window holding the back key lets go of it (its hold
    // decides whether a dialog still keeps it blocked); a dialog or another window allows it again
    // unless such a window is still open.
    if (engine::Node* hold = node->getChildByName(kBackKeyHoldName); hold != nullptr && hold->isRunning()) {
        hold->removeFromParent();
    } else {
        TimeManager::getInstance()->backKeyAllowed = backKeyHolds().empty();
    }
}

void CommonDialog::disableAllButtons(engine::Node* node) {
    for (engine::Node* child : node->getChildren()) {
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(child)) widget->setTouchEnabled(false);
        disableAllButtons(child);
    }
}
