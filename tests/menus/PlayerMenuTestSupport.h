#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/ui/Button.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/NpcTestSupport.h"
#include "tests/support/NullPlatform.h"

namespace menutest {

using BigInt = boost::multiprecision::cpp_int;
using engine::AudioEngine;
constexpr float kFrame = 1.0f / 30.0f;

// Player levels 1 to `last`: level L taps for 10 x L and costs L gold to reach.
inline std::string playerLevels(int last) {
    std::string csv = "id,level,atk,atk_exponential,gold,gold_exponential\n";
    for (int level = 1; level <= last; ++level)
        csv += std::to_string(level) + "," + std::to_string(level) + "," + std::to_string(10 * level) + ",0," +
               std::to_string(level) + ",0\n";
    return csv;
}
// Skill 1 has two levels (50 and 80 gold), skill 2 one level (30 gold); each has its level-0 row.
inline const char* kPlayerSkills =
    "id,skill_id,level,gold,effect,effect_time,delay_time,name_en,description_en\n"
    "1,1,0,0,0,0,600000,Strike,Hits every enemy\n2,1,1,50,5,0,600000,Strike,Hits every enemy\n"
    "3,1,2,80,6,0,600000,Strike II,Hits harder\n"
    "4,2,0,0,0,30000,60000,Rally,Taps by itself\n5,2,1,30,10,30000,60000,Rally,Taps by itself\n";
// Mission 1 gives 12 relics on a prestige, mission 2 gives 1234567.
inline const char* kLevels = "id,gold,gold_exponential,reset_relic\n1,50,0,12\n2,50,0,1234567\n";
inline const char* kWorlds = "id,background,bgm\n1,bg_1,bgm_1\n";
// The test heroes with English names; hero 1's passive skills unlock at levels 1, 2 and 5 (tiers 1
// to 3), and one more row carries tier 12, which no list shows.
inline std::string heroes() {
    return "id,name_en,resource,anime_name,orbit,bullet_id,bullet_delay,pos_x,pos_y,scale\n"
           "1,Aria,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,1,300,150,600,1\n"
           "2,Bram,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,1,0,350,620,1\n"
           "3,Cora,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,2,0,270,640,1\n";
}
inline const char* kHeroSkills =
    "id,npc_id,level,skill_level,type,effect,description_en\n"
    "11,1,1,1,5,0.1,Hero DPS +10%\n12,1,2,2,3,0.2,Gold +20%\n13,1,5,3,5,0.3,Hero DPS +30%\n"
    "14,1,2,12,5,0.1,Beyond the list\n21,2,1,1,5,0.1,Hero DPS +10%\n";

// The battle world with its real managers (the player at the saved level `playerLevel`, set before
// SetUp), its nodes put into the running scene's layer, the shipped layouts, sheets and dialogs on
// the search path, and the player's levels, skills and missions above. Sounds are recorded.
class MenuTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->addSearchPath(kvlma::test::fixturePath("battle/player_assets").string());
        files->addSearchPath(kvlma::test::fixturePath("battle/enemy_ui").string());
        files->addSearchPath(kvlma::test::sourcePath("assets/default_embedded").string() + "/");
        files->addSearchPath(kvlma::test::sourcePath("assets/default").string() + "/");
        writeMasterData(npctest::heroMasterData()
                            .table("Npcs", heroes())
                            .table("npc_skills", kHeroSkills)
                            .table("players", playerLevels(lastPlayerLevel))
                            .table("player_skills", kPlayerSkills)
                            .table("levels", kLevels)
                            .table("worlds", kWorlds)
                            .table("player_class_effect", "id,effect_1,effect_2\n0,0,0\n1,0,0\n2,0,0\n3,0,0\n"));
        for (Plist sheet : {Plist::PARTS, Plist::PLAYER_THUMB, Plist::HERO_THUMB}) Util::addSpriteFrame(sheet);
        AudioEngine::setCallRecording(true);
        save()->set(Player::LEVEL_KEY, playerLevel);
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer, [this](engine::Node* node, int depth) {
            added.push_back({node, depth});
        });
        gold = world->getGoldManager();
        ASSERT_TRUE(world->getPlayerManager());
        player = world->getPlayerManager()->getPlayer();
        ASSERT_TRUE(player);
    }
    void TearDown() override {
        player.reset();
        gold.reset();
        world.reset();
        World::finalize();
        PlayerSkillManager::getInstance()->unregisterPlayerSkill();
        NpcSkillManager::getInstance()->unregisterAll();
        AudioEngine::setCallRecording(false);
        CharacterTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    // The sound files played since the last call.
    static std::vector<std::string> sounds() {
        std::vector<std::string> files;
        for (const auto& call : AudioEngine::calls())
            if (call.kind == AudioEngine::CallKind::Play) files.push_back(call.file);
        AudioEngine::clearCalls();
        return files;
    }
    // Frames with the wall clock and the cached clock moving along.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock->advanceSeconds(kFrame);
            Util::updateNow();
            engine::Director::getInstance()->stepFrame(kFrame);
        }
    }
    // The centre of a node on the screen.
    static engine::Vec2 centre(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    static void tap(const engine::Node* node) { engine::Input::tap(1, centre(node)); }

    int playerLevel = 1;
    int lastPlayerLevel = 120;
    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    std::shared_ptr<World> world;
    std::shared_ptr<GoldManager> gold;
    std::shared_ptr<Player> player;
    struct Added {
        engine::Node* node;
        int depth;
    };
    std::vector<Added> added;
};

}  // namespace menutest
