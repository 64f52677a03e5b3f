#include "game/widgets/TransitionPopup.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "game/core/Define.h"
#include "game/core/Placement.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"

TransitionPopup* TransitionPopup::create() { return engine::createAndInit<TransitionPopup>(); }

bool TransitionPopup::init() {
    if (!FullScreenLayer::initWithColor(engine::Color4B(0, 0, 0, 0))) return false;
    Util::blockRaycast(this);
    // Over everything: in the battle layer when the battle world exists, otherwise over the running
    // scene's layer.
    if (PlacementHost::place(this, Define::ZORDER_FOREGROUND) == PlacementHost::Where::Nowhere) {
        engine::log("TransitionPopup: no running scene to cover");
    }
    return true;
}

TransitionPopup* TransitionPopup::create(std::function<void()> function, float fadeIn, float fadeOut) {
    TimeManager::getInstance()->backKeyAllowed = false;
    TransitionPopup* popup = create();
    if (popup == nullptr) {
        // Nothing will ever run the function's release of the back key.
        TimeManager::getInstance()->backKeyAllowed = true;
        return nullptr;
    }
    popup->runAction(engine::Sequence::create(
        engine::FadeIn::create(fadeIn), engine::DelayTime::create(0.05f),
        engine::CallFunc::create([popup, function = std::move(function)]() {
            popup->functionRun = true;
            if (function) function();
            engine::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(popup);
            TimeManager::getInstance()->backKeyAllowed = true;
        }),
        engine::FadeOut::create(fadeOut), engine::RemoveSelf::create()));
    return popup;
}

void TransitionPopup::onExit() {
    // A popup taken away before its function ran (its scene replaced meanwhile) must not leave the
    // back key blocked.
    if (!functionRun) TimeManager::getInstance()->backKeyAllowed = true;
    FullScreenLayer::onExit();
}
