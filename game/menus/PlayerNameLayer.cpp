/*
 * Builds the rename form from its layout, fills the field with the saved or default name and
 * stores an edited name when OK is released. create runs init and then setting, where all the
 * building is done, and gives null if setting fails. The name read at opening is kept by the
 * button's handler and decides at the press whether anything is saved and announced. Either way
 * the form then closes through CommonDialog, which is given closeCallback as it stands at that
 * moment, so the opener can set it after create.
 */
#include "game/menus/PlayerNameLayer.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "game/battle/Npc.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/widgets/CommonDialog.h"

namespace {

constexpr const char* kFormFile = "lumaform/player_name_layer.csb";

// at() throws for a language index outside 0 to 3 instead of reading past the table.
std::string text(const std::array<const char*, 4>& table) {
    return table.at(static_cast<std::size_t>(Util::getLang()));
}

}  // namespace

PlayerNameLayer* PlayerNameLayer::create(std::shared_ptr<Npc> npc) {
    auto* form = engine::createAndInit<PlayerNameLayer>();
    if (form == nullptr || !form->setting(std::move(npc))) return nullptr;
    return form;
}

bool PlayerNameLayer::init() { return engine::Layer::init(); }

bool PlayerNameLayer::setting(std::shared_ptr<Npc> npc) {
    int id = 0;
    std::string defaultName = text(Define::PLAYER);
    if (npc) {
        // A hero's record supplies both the id and the default name. Without a record the hero's
        // own id is used and the default name is empty; with no hero the id stays 0.
        const NpcEntity* record = npc->getNpcData().npcEntity;
        id = record != nullptr ? record->id : npc->getId();
        defaultName = record != nullptr ? record->name : "";
    }

    engine::Node* root = engine::LayoutLoader::createNode(kFormFile);
    if (root == nullptr) {
        engine::log("PlayerNameLayer: cannot load %s", kFormFile);
        return false;
    }
    root->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    root->setPosition(Define::width / 2, Define::height / 2);
    addChild(root);

    // Read without storing: opening the form writes no default name.
    const std::string current = SaveDataManager::getInstance()->getWithId(SaveKeys::NPC_NAME_, defaultName, id,
                                                                          SaveDataManager::READ_CACHED_NO_DEFAULT);
    if (auto* prompt = dynamic_cast<engine::ui::Text*>(root->getChildByName("text")))
        prompt->setString(npc ? text(Define::ENTER_NICKNAME_DIALOG) : text(Define::ENTER_PLAYER_NICKNAME_DIALOG));
    auto* field = dynamic_cast<engine::ui::TextField*>(root->getChildByName("form"));
    auto* button = dynamic_cast<engine::ui::Button*>(root->getChildByName("button"));
    // Both children are required, as the handler below uses them without further tests; a layout
    // lacking either makes create return null.
    if (field == nullptr || button == nullptr) {
        engine::log("PlayerNameLayer: %s lacks its text field or its button", kFormFile);
        return false;
    }
    field->setString(current);

    button->setSwallowTouches(false);
    // current is copied into the handler, so the comparison is with the name at opening. An
    // unchanged name writes nothing and sends no event.
    button->addTouchEventListener([this, current, field, id](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type != engine::ui::Widget::TouchEventType::ENDED) return;
        field->setFocused(false);
        const std::string name = field->getString();
        if (name != current) {
            SoundManager::playOn();
            // Stored before the event goes out: the event carries just the id, so a handler that
            // reads the name from the save finds the new one.
            SaveDataManager::getInstance()->setWithId(SaveKeys::NPC_NAME_, name, id);
            if (EventManager* bus = EventManager::getInstance())
                bus->sendEvent(std::make_shared<PlayerNameUpdateEvent>(id));
        } else {
            SoundManager::playOff();
        }
        // Closing disables the button, so one form stores and closes once.
        CommonDialog::CloseAnim(this, closeCallback);
    });

    touchBlocker = Util::blockRaycast(this);
    // Modal like a dialog: no quit question while it is open.
    CommonDialog::holdBackKey(this);
    CommonDialog::OpenAnim(this);
    return true;
}
