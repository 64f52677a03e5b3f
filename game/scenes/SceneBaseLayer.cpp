/*
 * Forwards key releases from a keyboard listener to the virtual onKeyReleased(), so a derived
 * scene can replace the reaction. The default reaction opens a two-button dialog whose yes button
 * saves and ends the application.
 */
#include "game/scenes/SceneBaseLayer.h"

#include <memory>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/ui/Widget.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/widgets/CommonTwinButtonDialog.h"

bool SceneBaseLayer::init() {
    if (!engine::Layer::init()) return false;
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = [this](engine::KeyCode keyCode, engine::Event* event) { onKeyReleased(keyCode, event); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void SceneBaseLayer::onKeyReleased(engine::KeyCode keyCode, engine::Event*) {
    if (keyCode != engine::KeyCode::Back) return;
    if (!TimeManager::getInstance()->backKeyAllowed) return;

    // The dialog blocks the back key while it is open, so a second press asks nothing.
    CommonTwinButtonDialog* dialog =
        CommonTwinButtonDialog::create(Define::WILL_YOU_EXIT[static_cast<std::size_t>(Util::getLang())]);
    if (dialog == nullptr) return;
    dialog->setYesEvent([](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type != engine::ui::Widget::TouchEventType::ENDED) return;
        // The order matters: the playing time has to be set before confirmSQLite() commits, and
        // the application ends last. Scenes without a running battle world have no time to add, so
        // an expired pointer is simply skipped.
        if (std::shared_ptr<World> world = World::getInstance().lock()) world->setTotalPlayingTime();
        SaveDataManager::getInstance()->confirmSQLite();
        engine::Director::getInstance()->end();
    });
    dialog->setNoEvent(dialog->playOffAndRemove());
}
