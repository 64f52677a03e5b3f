#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/core/Define.h"
#include "game/core/TimeManager.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/models/NpcHpModel.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "platform/DesktopAnalyticsPlugin.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/NpcTestSupport.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/SearchPaths.h"

namespace npcmenutest {

using BigInt = NpcMenuLayer::BigInt;
using engine::Vec2;

// Hero 1 ("Allen") has levels 1 to 120 (level L costs 10 L gold and gives 100 L DPS) and armour
// levels 1 to 120 (armour level A costs 5 A gold and gives 1000 A maximum HP); its passive skills
// unlock at levels 5 (tier 1), 50 (tier 2) and 60 (tier 3). Hero 2 ("Lina") has levels 1 to 8 and
// armour levels 1 to 3; its skills of tiers 9 and 10 unlock at levels 7 and 8. Hero 3 ("Gard") has
// levels 1 and 2 and one armour level; its hero-DPS skill (type 5, +100 %) unlocks at level 2.
// None of the skills but hero 3's changes DPS.
inline std::string heroLevels() {
    std::string csv = "id,npc_id,level,gold,dps,interval\n";
    int row = 1;
    auto add = [&](int hero, int level, int gold, int dps) {
        csv += std::to_string(row++) + "," + std::to_string(hero) + "," + std::to_string(level) + "," +
               std::to_string(gold) + "," + std::to_string(dps) + ",1\n";
    };
    for (int level = 1; level <= 120; ++level) add(1, level, 10 * level, 100 * level);
    for (int level = 1; level <= 8; ++level) add(2, level, 7 * level, 50 * level);
    add(3, 1, 30, 300);
    add(3, 2, 60, 600);
    return csv;
}
inline std::string heroArmour() {
    std::string csv = "id,npc_id,level,hp,gold\n";
    int row = 1;
    auto add = [&](int hero, int level, int hp, int gold) {
        csv += std::to_string(row++) + "," + std::to_string(hero) + "," + std::to_string(level) + "," +
               std::to_string(hp) + "," + std::to_string(gold) + "\n";
    };
    for (int level = 1; level <= 120; ++level) add(1, level, 1000 * level, 5 * level);
    for (int level = 1; level <= 3; ++level) add(2, level, 500 * level, 4 * level);
    add(3, 1, 800, 9);
    return csv;
}
inline const char* kHeroes =
    "id,name,name_en,resource,anime_name,orbit,bullet_id,bullet_delay,pos_x,pos_y,scale\n"
    "1,アレン,Allen,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,1,300,150,600,1\n"
    "2,リナ,Lina,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,1,0,350,620,1\n"
    "3,ガルド,Gard,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,2,0,270,640,1\n";
inline const char* kHeroSkills =
    "id,npc_id,level,skill_level,type,effect,name,name_en,description,description_en\n"
    "11,1,5,1,3,0.1,金I,Gold I,金+10%,Gold +10%\n"
    "12,1,50,2,3,0.2,金II,Gold II,金+20%,Gold +20%\n"
    "13,1,60,3,3,0.3,金III,Gold III,金+30%,Gold +30%\n"
    "21,2,7,9,3,0.1,金IX,Gold IX,金+10%,Gold +10%\n"
    "22,2,8,10,3,0.1,金X,Gold X,金+10%,Gold +10%\n"
    "31,3,2,1,5,1,士気,Morale,DPS+100%,DPS +100%\n";
// Artifact 21 lengthens the heroes' revive time by 600 s.
inline const char* kArtifacts = "id,artifact_id,level,effect\n1,21,1,600\n";

// The real battle world with its managers, the shipped assets (the row layout, the sheets, the
// dialogs, the sounds and the hire and unlock animations) and the hero rows above; sounds and
// analytics are recorded.
class NpcMenuTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->addSearchPath(kvlma::test::fixturePath("battle/enemy_ui").string());
        kvlma::test::addAssetSearchPaths(kvlma::test::Lumaform::Without);
        writeMasterData(masterData());
        engine::setRandomSource([] { return 0u; });
        engine::AudioEngine::setCallRecording(true);
        clock->setAdvanceWithFrames(true);
        TimeManager::getInstance()->init();
        Util::addSpriteFrame(Plist::PARTS);
        Util::updateNow();
        world = battletest::startWorldOn(layer);
        heroes = world->getNpcManager();
        gold = world->getGoldManager();
        EventManager::getInstance()->setEventHandler<GoldUpdateEvent>(
            [this](std::shared_ptr<EventBase>) { ++goldEvents; });
        EventManager::getInstance()->setEventHandler<DiamondUpdateEvent>(
            [this](std::shared_ptr<EventBase>) { ++diamondEvents; });
    }
    void TearDown() override {
        menu = nullptr;
        gold.reset();
        heroes.reset();
        world.reset();
        World::finalize();
        NpcSkillManager::getInstance()->unregisterAll();
        engine::AudioEngine::setCallRecording(false);
        engine::setRandomSource({});
        CharacterTest::TearDown();
    }

    // The master rows above; a test class may add its own.
    virtual kvlma::test::MasterDataFixture masterData() const {
        return npctest::heroMasterData()
            .table("Npcs", kHeroes)
            .table("npc_levels", heroLevels())
            .table("npc_hps", heroArmour())
            .table("npc_skills", kHeroSkills)
            .table("artifacts", kArtifacts);
    }
    static SaveDataManager* save() { return SaveDataManager::getInstance(); }

    // A hired hero at the levels with the HP (full when negative).
    std::shared_ptr<Npc> hire(int id, int level = 1, int hpLevel = 1, int hp = -1) {
        const NpcHpEntity* armour = NpcHpModel::getInstance()->get(id, hpLevel);
        save()->setWithId("npc_hp_", hp >= 0 ? BigInt(hp) : armour->getHp(), id);
        return heroes->spawnNpc(id, level, hpLevel);
    }
    // The menu as the bottom bar shows it, on the test layer.
    NpcMenuLayer* openMenu() {
        menu = NpcMenuLayer::create(heroes);
        if (menu != nullptr) layer->addChild(menu, Define::ZORDER_MENU);
        return menu;
    }
    engine::Node* row(int id) const { return menu->getRow(id); }
    // The offer row: the last row of the list, when no hero has it.
    engine::Node* offerRow() const {
        const auto& children = menu->getListContainer()->getChildren();
        if (children.empty()) return nullptr;
        for (const auto& [id, hired] : menu->getRows())
            if (hired == children.back()) return nullptr;
        return children.back();
    }
    template <typename T = engine::Node>
    static T* child(engine::Node* parent, const std::string& name) {
        return parent != nullptr ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
    }
    static engine::ui::Button* button(engine::Node* parent, const std::string& name) {
        return child<engine::ui::Button>(parent, name);
    }
    // The text of a number label under the parent.
    static std::string number(engine::Node* parent, const std::string& name) {
        auto* label = child<NumberingUI>(parent, name);
        return label != nullptr ? label->getNumber() : "(none)";
    }
    // The centre of a node on the screen.
    static Vec2 centre(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    static void tap(engine::Node* node) { engine::Input::tap(1, centre(node)); }
    // Presses the node, holds it for the seconds (frames of 1/30 s) and lifts the finger on it.
    void hold(engine::Node* node, float seconds) {
        const Vec2 at = centre(node);
        engine::Input::touchBegan(1, at);
        frames(static_cast<int>(seconds * 30 + 0.5f));
        engine::Input::touchEnded(1, at);
    }
    // Engine frames with the cached clock following the wall clock.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            stepFrames(1);
            Util::updateNow();
        }
    }
    static std::vector<std::string> sounds() {
        std::vector<std::string> files;
        for (const auto& call : engine::AudioEngine::calls())
            if (call.kind == engine::AudioEngine::CallKind::Play) files.push_back(call.file);
        engine::AudioEngine::clearCalls();
        return files;
    }
    // The dialogs open on the layer, newest last.
    std::vector<CommonDialog*> dialogs() const {
        std::vector<CommonDialog*> found;
        for (engine::Node* node : layer->getChildren())
            if (auto* dialog = dynamic_cast<CommonDialog*>(node); dialog != nullptr && dialog->isRunning())
                found.push_back(dialog);
        return found;
    }
    // Kills the hero the way a fatal hit does.
    static void kill(const std::shared_ptr<Npc>& hero) {
        hero->damage(hero->getHp(), false);
        hero->die();
    }

    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    const std::shared_ptr<platform::DesktopAnalyticsPlugin>& analytics = phone.analytics;
    std::shared_ptr<World> world;
    std::shared_ptr<NpcManager> heroes;
    std::shared_ptr<GoldManager> gold;
    NpcMenuLayer* menu = nullptr;
    int goldEvents = 0;
    int diamondEvents = 0;
};

}  // namespace npcmenutest
