#include "game/widgets/TutorialPopup.h"

#include <memory>
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "game/core/Define.h"
#include "game/core/GameHooks.h"
#include "game/core/Placement.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/ShopItemEntity.h"
#include "game/core/models/ShopItemModel.h"
#include "game/widgets/CustomDialog.h"

namespace {

// The popup stays transparent for a moment before its content shows (and the clock stops).
constexpr float kContentDelay = 0.6f;
const engine::Size kHelpPageSize(480.0f, 720.0f);

bool ended(engine::ui::Widget::TouchEventType phase) { return phase == engine::ui::Widget::TouchEventType::ENDED; }

}  // namespace

void TutorialPopup::push(int type) {
    if (SaveDataManager::getInstance()->getWithId(SaveKeys::TUTORIAL_, 0, type) == 1) return;
    std::shared_ptr<PlacementHost> world = PlacementHost::getInstance().lock();
    if (!world) return;
    world->queueUiAction([type] { TutorialPopup::create(type); });
}

TutorialPopup* TutorialPopup::create(int type) {
    SaveDataManager* save = SaveDataManager::getInstance();
    if (type == TUTORIAL_BEGINNER) {
        // Until the store's product list has arrived the offer stays pending.
        const ShopItemEntity* product = ShopItemModel::getInstance()->getEntity(Define::beginner_item);
        if (product == nullptr) return nullptr;
        if (save->getPurchasedNum(Define::beginner_item) > 0) {
            save->setWithId(SaveKeys::TUTORIAL_, 1, type);
            return nullptr;
        }
    } else if (type > TUTORIAL_BEGINNER) {
        if (save->get(SaveKeys::IS_RATED, 0) == 1) return nullptr;
    }

    TutorialPopup* popup = create();
    if (popup == nullptr) return nullptr;
    Util::addSpriteFrame(Plist::UI);
    popup->runAction(engine::Sequence::create(engine::DelayTime::create(kContentDelay),
                                              engine::CallFunc::create([popup, type] { popup->showContent(type); })));
    return popup;
}

bool TutorialPopup::init() {
    if (!FullScreenLayer::init()) return false;
    Util::blockRaycast(this);
    if (PlacementHost::place(this, Define::ZORDER_FULLSCREEN) == PlacementHost::Where::Nowhere) {
        engine::log("TutorialPopup: no running scene to show in");
    }
    return true;
}

void TutorialPopup::showContent(int type) {
    TimeManager* time = TimeManager::getInstance();
    time->pause(PAUSE_TUTORIAL);

    if (type == TUTORIAL_BEGINNER) {
        CustomDialog* dialog = CustomDialog::createBeginner();
        if (dialog == nullptr) {
            // The product list went away during the wait: nothing shown, the offer stays pending.
            time->unpause(PAUSE_TUTORIAL);
            removeFromParentAndCleanup(true);
            return;
        }
        dialog->setYesEvent([this, dialog, type](engine::Ref*, engine::ui::Widget::TouchEventType phase) {
            if (!ended(phase)) return;
            SoundManager::playOn();
            // One purchase at a time; a press while one runs does nothing.
            const auto& purchasing = GameHooks::isPurchasing();
            const auto& purchase = GameHooks::purchase();
            if (!purchase || (purchasing && purchasing())) return;
            const ShopItemEntity* product = ShopItemModel::getInstance()->getEntity(Define::beginner_item);
            if (product == nullptr) return;
            // Kept alive until the store answers, whatever happens to the scene meanwhile.
            retain();
            dialog->retain();
            purchase(product->name, [this, dialog](bool credited) {
                // A failed or cancelled purchase leaves the offer open: the player may try again or
                // decline. The dialog's going closes the popup.
                if (credited && getParent() != nullptr) dialog->remove();
                dialog->release();
                release();
            });
        });
        closeWithDialog(dialog, type);
        setDeclineButton(dialog);
        return;
    }

    if (type > TUTORIAL_BEGINNER) {
        CustomDialog* dialog = CustomDialog::createRating();
        if (dialog == nullptr) {
            engine::log("TutorialPopup: cannot build the review request");
            closeAndMarkShown(type);
            return;
        }
        closeWithDialog(dialog, type);
        dialog->setYesEvent([dialog](engine::Ref*, engine::ui::Widget::TouchEventType phase) {
            if (!ended(phase)) return;
            SoundManager::playOff();
            SaveDataManager::getInstance()->set(SaveKeys::IS_RATED, 1);
            dialog->remove();  // closes the popup too
            if (const auto& openStore = GameHooks::openStorePage()) openStore();
        });
        setDeclineButton(dialog);
        return;
    }

    const auto& createHelp = GameHooks::createHelpPopup();
    engine::Node* help =
        createHelp ? createHelp(type + 1, kHelpPageSize, [this, type] { closeAndMarkShown(type); }) : nullptr;
    if (help == nullptr) {
        closeAndMarkShown(type);
        return;
    }
    addChild(help);
}

void TutorialPopup::setDeclineButton(CustomDialog* dialog) {
    dialog->setNoEvent([dialog](engine::Ref*, engine::ui::Widget::TouchEventType phase) {
        if (!ended(phase)) return;
        SoundManager::playOff();
        dialog->remove();  // closes the popup too
    });
}

void TutorialPopup::closeWithDialog(CustomDialog* dialog, int type) {
    // The popup never outlives its dialog, whichever way the dialog goes (a button, a mission
    // clear, its layer taken away): otherwise its pause, its full-screen count and its touch
    // blocker would stay. The dialog keeps the popup alive until then.
    retain();
    std::shared_ptr<TutorialPopup> popup(this, [](TutorialPopup* held) { held->release(); });
    dialog->setGoneCallback([popup, type] { popup->closeAndMarkShown(type); });
}

void TutorialPopup::closeAndMarkShown(int type) {
    if (closed) return;
    closed = true;
    TimeManager::getInstance()->unpause(PAUSE_TUTORIAL);
    SaveDataManager::getInstance()->setWithId(SaveKeys::TUTORIAL_, 1, type);
    removeFromParentAndCleanup(true);
}
