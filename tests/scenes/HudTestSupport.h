#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/widgets/NumberingUI.h"
#include "platform/DesktopAdSdk.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/NpcTestSupport.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/SearchPaths.h"

namespace hudtest {

constexpr float kFrame = 1.0f / 30.0f;

// Level 1's boss group 13 stands at the centre (pos_x 270); level 2's boss group 15 has two slots
// mirrored about the centre and one placed outside the design width. Level 2 is the last level.
inline const char* kLevels =
    "id,enemy_group_id_1,enemy_group_id_2,enemy_group_id_boss,bonus_enemy_group_id,hp,hp_exponential,atk,"
    "atk_exponential,gold,gold_exponential\n"
    "1,11,12,13,14,200,0,10,0,50,0\n"
    "2,11,12,15,14,200,0,10,0,50,0\n";
inline std::string enemyGroups() { return std::string(enemytest::kEnemyGroups) + "15\n"; }
inline std::string groupContents() {
    return std::string(enemytest::kGroupContents) +
           "6,15,1,NULL,150,300,1,1,1,1,1\n"
           "7,15,1,NULL,390,300,1,1,1,1,1\n"
           "8,15,1,NULL,-300,300,1,1,1,1,1\n";
}
// Skill 1 (instant) and skill 2 (30 s effect, 60 s delay counted from the use), each with its
// unlearned level-0 row; the effect files are the shipped ones.
inline const char* kPlayerSkills =
    "id,skill_id,level,effect,effect_time,delay_time,resource,effect_anime_name,se_skill\n"
    "1,1,0,0,0,600000,spritestudio/effect_skill/effect_skill_1.ssbp,effect_skill_1/effect_0,se/skill_1.wav\n"
    "2,1,1,5,0,600000,spritestudio/effect_skill/effect_skill_1.ssbp,effect_skill_1/effect_0,se/skill_1.wav\n"
    "27,2,0,0,30000,60000,spritestudio/effect_skill/effect_skill_2.ssbp,effect_skill_2/effect_0,se/skill_2.wav\n"
    "28,2,1,6,30000,60000,spritestudio/effect_skill/effect_skill_2.ssbp,effect_skill_2/effect_0,se/skill_2.wav\n";
inline const char* kWorlds = "id,resource,background,bgm\n1,ui/mission/mission_001.png,bg_1,bgm_1\n";
// Artifact 18 shortens a level by two stages.
inline const char* kArtifacts = "id,artifact_id,level,effect\n1,18,1,-2\n";

// The battle world with its real managers on the test scene's layer, the shipped head-up display
// "lumaform/hud_layer.csb" on that layer (the game scene's layer, as far as Hud is concerned), the
// shipped assets and dialogs on the search path, the desktop advertisement SDK and Java activity.
// The random device answers `entropy`.
class HudTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->addSearchPath(kvlma::test::fixturePath("battle/enemy_ui").string());
        kvlma::test::addAssetSearchPaths(kvlma::test::Lumaform::Without);
        writeMasterData(npctest::heroMasterData()
                            .table("levels", kLevels)
                            .table("enemy_groups", enemyGroups())
                            .table("enemy_group_contents", groupContents())
                            .table("player_skills", kPlayerSkills)
                            .table("worlds", kWorlds)
                            .table("artifacts", kArtifacts));
        engine::setRandomSource([this] { return entropy; });
        TimeManager::getInstance()->init();
        Util::seedRandom(11);
        Util::updateNow();
        world = battletest::startWorldOn(layer, [this](engine::Node* node, int depth) {
            auto* player = dynamic_cast<ss::Player*>(node);
            added.push_back({depth, node->getPosition(),
                             player ? player->getPlayPackName() + "/" + player->getPlayAnimeName() : ""});
        });
        hud = engine::LayoutLoader::createNode("lumaform/hud_layer.csb");
        ASSERT_NE(hud, nullptr);
        layer->addChild(hud, Define::ZORDER_HUD);
    }
    void TearDown() override {
        world.reset();
        World::finalize();
        PlayerSkillManager::getInstance()->unregisterPlayerSkill();
        engine::setRandomSource({});
        CharacterTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    template <typename T = engine::Node>
    T* node(const std::string& name) const {
        return dynamic_cast<T*>(hud->getChildByName(name));
    }
    // Moves the wall clock and the cached clock together, without a frame.
    void advance(double seconds) {
        clock->advanceSeconds(seconds);
        Util::updateNow();
    }
    // Frames of the engine with the wall clock and the cached clock moving along.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock->advanceSeconds(kFrame);
            Util::updateNow();
            engine::Director::getInstance()->stepFrame(kFrame);
        }
    }

    std::uint32_t entropy = 0;
    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    const std::shared_ptr<platform::DesktopAdSdk>& sdk = phone.adSdk;
    std::shared_ptr<World> world;
    engine::Node* hud = nullptr;
    // What the world was asked to show, as it was when it was added (nodes may go by themselves).
    struct Added {
        int depth;
        engine::Vec2 position;
        std::string animation;  // pack/animation of an animation player
    };
    std::vector<Added> added;
};

}  // namespace hudtest
