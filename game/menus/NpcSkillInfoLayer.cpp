/*
 * Builds the hero skill popup in one pass and keeps its name label current. create makes the layer
 * and calls setting, which locks the hero, loads the window and its inner list, fills in the
 * numbers, name, picture and skill tiers, and then wraps the list in a scroll view. After that the
 * work is done by callbacks: closing, opening the rename form, and redrawing the name when it
 * changes. A failure in setting makes create return null.
 */
#include "game/menus/NpcSkillInfoLayer.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Npc.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/NpcSkillModel.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"

EventSlot NpcSkillInfoLayer::nameUpdateEventId;

namespace {

using Touch = engine::ui::Widget::TouchEventType;

constexpr const char* kWindowFile = "lumaform/npc_passive_skill_layer.csb";
constexpr const char* kInnerFile = "lumaform/npc_passive_skill_layer_inner.csb";
// Every row of the hero's skills, whatever its unlock level.
constexpr int kAllLevels = 9999;
constexpr int kFirstTier = 1;
constexpr int kLastTier = 9;
constexpr std::uint8_t kLockedOpacity = 128;

// Used at opening and again after a rename, so both read the saved name under the hero's id and
// fall back on the same default.
std::string heroName(int id, const std::string& defaultName) {
    return SaveDataManager::getInstance()->getWithId(SaveKeys::NPC_NAME_, defaultName, id,
                                                     SaveDataManager::READ_CACHED_NO_DEFAULT);
}

// Puts the label at the named placeholder; if that yields no label, the number is left out and the
// popup still opens.
void showNumber(engine::Node* frame, const std::string& position, const std::string& name, const std::string& value) {
    if (NumberingUI* label = NumberingUI::replaceFromPosition(frame, position, name, NUMBER_IMG_UI_LIST_TEXT, 12))
        label->setNumber(value);
}

}  // namespace

NpcSkillInfoLayer* NpcSkillInfoLayer::create(std::weak_ptr<Npc> npc) {
    auto* popup = engine::createAndInit<NpcSkillInfoLayer>();
    if (popup == nullptr || !popup->setting(std::move(npc))) return nullptr;
    return popup;
}

// The name handler draws into this popup: it goes with it, unless a newer popup replaced it.
NpcSkillInfoLayer::~NpcSkillInfoLayer() = default;

bool NpcSkillInfoLayer::init() { return engine::Layer::init(); }

bool NpcSkillInfoLayer::setting(std::weak_ptr<Npc> weakNpc) {
    const std::shared_ptr<Npc> npc = weakNpc.lock();
    if (!npc) return false;
    const NpcData& data = npc->getNpcData();
    const int id = npc->getId();
    const std::vector<NpcSkillEntity> skills = NpcSkillModel::getInstance()->get(id, kAllLevels);
    const std::vector<NpcSkillEntity> unlocked = data.skills;

    engine::Node* window = engine::LayoutLoader::createNode(kWindowFile);
    engine::Node* inner = engine::LayoutLoader::createNode(kInnerFile);
    engine::Node* background = window != nullptr ? window->getChildByName("background") : nullptr;
    engine::Node* frame = inner != nullptr ? inner->getChildByName("npc_frame") : nullptr;
    // Checked before the first addChild, so a failed load leaves nothing half built in the layer.
    // The window carries the scroll area and the inner node the rows, so neither can be missing.
    if (background == nullptr || frame == nullptr) {
        engine::log("NpcSkillInfoLayer: cannot load %s and %s", kWindowFile, kInnerFile);
        return false;
    }
    window->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    window->setPosition(Define::width / 2, Define::height / 2);
    addChild(window);
    if (auto* close = dynamic_cast<engine::ui::Button*>(background->getChildByName("close_btn"))) {
        close->addTouchEventListener([this](engine::Ref*, Touch type) {
            if (type != Touch::ENDED) return;
            SoundManager::playOff();
            CommonDialog::CloseAnim(this, nullptr);
        });
    }

    inner->setAnchorPoint(engine::Vec2(0, 0));
    // A hero without a level or HP entity shows 0 for that value.
    showNumber(frame, "atk_base_position", "atk",
               Util::cppIntToSymbol(data.levelEntity != nullptr ? data.levelEntity->getDps() : 0));
    showNumber(frame, "atk_level_base_position", "atk_level", std::to_string(npc->getLevel()));
    showNumber(frame, "armor_base_position", "armor",
               Util::cppIntToSymbol(data.hpEntity != nullptr ? data.hpEntity->getHp() : 0));
    showNumber(frame, "armor_level_base_position", "armor_level", std::to_string(npc->getHpLevel()));

    const std::string defaultName = data.npcEntity != nullptr ? data.npcEntity->name : "";
    auto* name = dynamic_cast<engine::ui::Text*>(frame->getChildByName("npc_name"));
    if (name != nullptr) name->setString(heroName(id, defaultName));
    if (EventManager::getInstance() != nullptr) {
        // The handler holds the raw label pointer, so the subscription is kept in a member and
        // must not outlive the popup. defaultName is captured by value because this method has
        // returned by the time an event arrives.
        nameUpdates = EventManager::subscribe<PlayerNameUpdateEvent>(
            nameUpdateEventId, [name, id, defaultName](const PlayerNameUpdateEvent& event) {
                // Name events carry the id of the renamed one, so those for other heroes or the
                // player are ignored.
                if (event.npcId != id || name == nullptr) return;
                name->setString(heroName(id, defaultName));
            });
    }

    // Picture numbers are one below the hero id: hero 1 uses hero_thumb_0.png.
    if (auto* thumb = dynamic_cast<engine::Sprite*>(frame->getChildByName("npc_thumb")))
        Util::setTextureInFrame(thumb, Plist::HERO_THUMB, "hero_thumb_" + std::to_string(id - 1) + ".png");

    if (auto* edit = dynamic_cast<engine::ui::Button*>(frame->getChildByName("edit_btn"))) {
        // The weak pointer keeps the button from holding the hero alive. Hero and world are looked
        // up at the tap, and if either is gone the tap does nothing.
        edit->addTouchEventListener([weakNpc](engine::Ref*, Touch type) {
            if (type != Touch::ENDED) return;
            const std::shared_ptr<Npc> hero = weakNpc.lock();
            const std::shared_ptr<World> world = World::getInstance().lock();
            if (!hero || !world) return;
            if (PlayerNameLayer* form = PlayerNameLayer::create(hero)) world->addNode(form, Define::ZORDER_DIALOG + 1);
        });
    }

    // The skills by their tier; a tier the hero has not unlocked yet is shown half transparent.
    for (const NpcSkillEntity& skill : skills) {
        const int tier = skill.skill_level;
        // Tiers outside 1 to 9 are skipped. Two skills of the same tier share an entry, and the
        // later description wins.
        if (tier < kFirstTier || tier > kLastTier) continue;
        engine::Node* entry = inner->getChildByName("passive_skill_list_" + std::to_string(tier));
        if (entry == nullptr) continue;
        if (auto* description =
                dynamic_cast<engine::ui::Text*>(entry->getChildByName("description_" + std::to_string(tier))))
            description->setString(skill.description);
        // A tier counts as unlocked when the hero owns a skill with that tier number; level and
        // name are not compared.
        bool isUnlocked = false;
        for (const NpcSkillEntity& own : unlocked)
            if (own.skill_level == tier) isUnlocked = true;
        if (!isUnlocked) entry->setOpacity(kLockedOpacity);
    }

    engine::Node* barFrame = background->getChildByName("scrollbar_bg");
    engine::Node* bar = barFrame != nullptr ? barFrame->getChildByName("scrollbar") : nullptr;
    // inner is not added to the window above: it is handed to the scroll view here, along with a
    // bar that is null when the layout has no scrollbar.
    scrollView = MyScrollView::create(background, inner, engine::Size(420, 420), bar, engine::Vec2(16, 80));

    touchBlocker = Util::blockRaycast(this);
    // Modal like a dialog: no quit question while it is open.
    CommonDialog::holdBackKey(this);
    CommonDialog::OpenAnim(this);
    SoundManager::playOn();
    return true;
}
