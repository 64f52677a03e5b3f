// The prestige over a battle world with its own managers, the game's master data and assets: the
// animation, the reset of the run with its records and relics, and the new splash scene.
#include "game/battle/WorldStatePrestige.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "game/battle/Calc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/core/Define.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/scenes/SplashScene.h"
#include "game/widgets/AnimationPopup.h"
#include "tests/support/WorldTestSupport.h"

namespace {

// Counts the prestige start events, which tell apart the waiting part of the sequence from the
// part in which the animation plays.
class WorldStatePrestigeTest : public worldtest::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        EventManager::getInstance()->setEventHandler<PrestigeStartEvent>([this](auto) { ++prestigeEvents; });
    }
    static bool played(const std::string& prefix) {
        const std::vector<std::string> files = playedFiles();
        // Compares from the start of the name and ignores what follows the prefix.
        return std::any_of(files.begin(), files.end(),
                           [&](const std::string& file) { return file.rfind(prefix, 0) == 0; });
    }
    // The splash scene the running scene is built on, or null.
    static SplashScene* runningSplash() {
        engine::Scene* next = engine::Director::getInstance()->getRunningScene();
        if (next == nullptr) return nullptr;
        // The splash scene is a child of the running scene and not the scene itself, so the
        // children are searched by type.
        for (engine::Node* child : next->getChildren())
            if (auto* splash = dynamic_cast<SplashScene*>(child)) return splash;
        return nullptr;
    }
    int prestigeEvents = 0;
};

TEST_F(WorldStatePrestigeTest, PrestigeAtLevel57ResetsTheRunGrantsItsRelicsAndStartsTheSplashScene) {
    // The run to be reset. The calls with an id take the value first and the id second: skill 1 at
    // level 2, skill 3 at level 1, hero 1 at 12 and 3, hero 2 at 4 and 1. All of it must be saved
    // before run(), which builds the heroes and skills from it.
    save()->set("level", 57);
    save()->set("stage", 3);
    save()->set("player_level_", 40);
    save()->setWithId("player_skill_level_", 2, 1);
    save()->setWithId("player_skill_level_", 1, 3);
    save()->setWithId("npc_level_", 12, 1);
    save()->setWithId("npc_hp_level_", 3, 1);
    save()->setWithId("npc_level_", 4, 2);
    save()->setWithId("npc_hp_level_", 1, 2);
    save()->setGold(12345);
    save()->setBackgroundGold(77);
    save()->setRelicCount(100);
    // Set on purpose above what this run reaches (3 + 1 = 4), to show that a higher record is not
    // lowered.
    save()->set("max_total_armor_lv", 50);
    save()->set("diamond_count", World::BigInt(9));
    world->run();
    ASSERT_GT(framesUntil([this] { return stateName() == "WorldStateNormal"; }), -1);
    // Confirms that the saved heroes and skills were really in play, so that their reset below
    // means something.
    ASSERT_EQ(world->getNpcManager()->getNpcs().size(), 2u);
    ASSERT_EQ(PlayerSkillManager::getInstance()->getSkillEntities().size(), 2u);

    world->prestige();
    ASSERT_EQ(stateName(), "WorldStatePrestige");
    EXPECT_FALSE(TimeManager::getInstance()->backKeyAllowed);
    EXPECT_FALSE(TimeManager::getInstance()->isPaused()) << "a prestige pauses nothing";
    AnimationPopup* popup = find<AnimationPopup>();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->getPlayer(), nullptr);
    EXPECT_FALSE(popup->getPlayer()->isPlaying());
    world->prestige();  // a second press changes nothing
    // The same pointer shows that the second press neither replaced the popup nor started the
    // sequence over.
    EXPECT_EQ(find<AnimationPopup>(), popup);

    // Half a second on: the menus are told, the sound and the animation start.
    const int start = framesUntil([this] { return prestigeEvents > 0; });
    // Half a second is 15 frames of 1/30 s.
    EXPECT_NEAR(start, 15, 1);
    EXPECT_TRUE(played("se/prestige"));
    EXPECT_TRUE(popup->getPlayer()->isPlaying());
    EXPECT_EQ(save()->get("level", 1), 57) << "nothing is reset while the animation plays";

    // Two seconds of animation, then the reset.
    const int end = framesUntil([this] { return stateName() == "WorldStateNone"; });
    // Two seconds are 60 frames, counted from the frame in which the animation started.
    EXPECT_NEAR(end, 60, 2);
    // Still one after the whole sequence, although prestige() was called twice.
    EXPECT_EQ(prestigeEvents, 1);
    // The defaults in these reads differ from the expected values on purpose. If the reset removed
    // a key instead of writing it, level would read 0, a skill level -1, and the check would fail.
    EXPECT_EQ(save()->get("level", 0), 1);
    EXPECT_EQ(save()->get("stage", 0), 1);
    EXPECT_EQ(save()->get("is_boss_escape", 1), 0);
    EXPECT_EQ(save()->get("player_level_", 0), 1);
    for (int skill : {1, 3}) {
        EXPECT_EQ(save()->getWithId("player_skill_level_", -1, skill), 0) << skill;
        // The effect's start time is stored apart from the skill's level, so it needs its own
        // reset; otherwise an effect could reach into the new run.
        EXPECT_DOUBLE_EQ(TimeManager::getInstance()->getSkillEffectStartTime(skill), 0.0) << skill;
    }
    for (int hero : {1, 2}) {
        EXPECT_EQ(save()->getWithId("npc_level_", -1, hero), 0) << hero;
        EXPECT_EQ(save()->getWithId("npc_hp_level_", -1, hero), 0) << hero;
    }
    EXPECT_EQ(save()->get("gold", World::BigInt(-1)), 0);
    EXPECT_EQ(save()->get("background_gold", World::BigInt(-1)), 0);
    const LevelEntity* level57 = LevelModel::getInstance()->get(57);
    ASSERT_NE(level57, nullptr);
    // Guards the next check, which would also pass without any grant if the level gave no relics.
    ASSERT_GT(level57->reset_relic, 0);
    // The grant is added to the 100 relics already owned; relics are kept through the reset.
    // Calc::relic is applied here too, so the test does not depend on the amount in the data.
    EXPECT_EQ(save()->getRelicCount(), 100 + Calc::relic(level57->reset_relic));
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES), 1);
    EXPECT_EQ(save()->get("isFirstBoot", 0), 2);
    // The records of the run that ended; a record already higher stays.
    EXPECT_EQ(save()->getMaxPlayerLvSinceStart(), 40);
    // The sum over both heroes, 12 + 4, taken from the levels as they were before the reset set
    // them to 0.
    EXPECT_EQ(save()->getMaxTotalAtkLvSinceStart(), 16);
    EXPECT_EQ(save()->getMaxTotalArmorLvSinceStart(), 50);
    EXPECT_EQ(save()->getMaxMissonSinceStart(), 57);
    // Untouched: the diamonds.
    EXPECT_EQ(save()->get("diamond_count", World::BigInt(0)), 9);
    // What the reset committed is in the file.
    worldtest::FileStore file;
    // Read from the database through a separate store, so a value that was merely held in memory
    // would come back as the default 0.
    EXPECT_EQ(file.get("isFirstBoot", 0, SaveDataManager::READ_DATABASE), 2);

    // The reset ran inside the world's frame; the engine frame that followed replaced the scene.
    EXPECT_NE(runningSplash(), nullptr) << "a new splash scene replaced the running one";
}

TEST_F(WorldStatePrestigeTest, APrestigeDuringABossFightLeavesTheBossFlagAndIsIgnoredBetweenStages) {
    std::vector<bool> bossEnds;
    world->setStartBossStageListener([] {});
    world->setEndBossStageListener([&](bool escaped) { bossEnds.push_back(escaped); });
    save()->set("level", 5);
    // The stage count is also the number of the boss stage, so the battle opens with the wait
    // before the boss.
    save()->set("stage", Define::getStageCount());
    world->run();
    ASSERT_EQ(stateName(), "WorldStateNextStage");
    world->prestige();
    EXPECT_EQ(stateName(), "WorldStateNextStage") << "no prestige in the wait before a group";

    ASSERT_GT(framesUntil([this] { return stateName() == "WorldStateBoss"; }), -1);
    ASSERT_TRUE(world->isInBossStage());
    // The same call that was ignored during the wait is accepted now that the boss is on the
    // field.
    world->prestige();
    EXPECT_EQ(stateName(), "WorldStatePrestige");
    // A prestige takes the fight away without ending it as beaten or escaped, so the flag stays
    // set and code that reads it must not take it for a running fight.
    EXPECT_TRUE(world->isInBossStage());
    EXPECT_TRUE(bossEnds.empty()) << "the end-boss listener is not called";
}

}  // namespace
