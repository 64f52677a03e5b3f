// The hero skills in force: one list by hero id, summed in that order.
#include "game/battle/NpcSkillManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/battle/Calc.h"
#include "game/core/models/NpcSkillModel.h"
#include "tests/support/NpcTestSupport.h"

namespace {

using kvlma::test::MasterDataFixture;
using NpcSkillManagerTest = battletest::CharacterTest;

std::vector<std::pair<int, int>> idsAndTypes(const std::vector<NpcSkillManager::NpcSkillPair>& pairs) {
    std::vector<std::pair<int, int>> out;
    for (const auto& [type, skill] : pairs) out.emplace_back(skill.id, static_cast<int>(type));
    return out;
}

TEST_F(NpcSkillManagerTest, SkillsOfTheMasterDataListedByHeroIdThenRowOrder) {
    // Hero 3 unlocks a hero-DPS skill at level 1 and a gold skill at level 5; hero 1 a hero-DPS skill
    // at level 1 and a skill of a type no reader knows at level 2.
    writeMasterData(npctest::heroMasterData().table("npc_skills",
                                                    "id,npc_id,level,type,effect\n"
                                                    "31,3,1,5,0.45\n"
                                                    "32,3,5,3,0.2\n"
                                                    "11,1,1,5,0.15\n"
                                                    "12,1,2,9,1\n"));
    // New heroes have 0 HP, so their set-up registers nothing.
    auto hero1 = npctest::makeLoneHero(1), hero2 = npctest::makeLoneHero(2), hero3 = npctest::makeLoneHero(3);
    ASSERT_TRUE(hero1 && hero2 && hero3);
    NpcSkillModel* model = NpcSkillModel::getInstance();
    NpcSkillManager* manager = NpcSkillManager::getInstance();
    EXPECT_TRUE(manager->getSkillEntities().empty());
    manager->registerNpcSkill(*hero3, model->get(3, 4));
    manager->registerNpcSkill(*hero1, model->get(1, 2));
    EXPECT_EQ(idsAndTypes(manager->getSkillEntities()), (std::vector<std::pair<int, int>>{{11, 5}, {12, 9}, {31, 5}}));

    // The single-precision sum runs in hero-id order: 1 + 0.15 + 0.45 truncates to 159 hundredths,
    // where 1 + 0.45 + 0.15 (the order of registration) would give 160.
    NpcLevelEntity level;
    level.dps = 1000;
    EXPECT_EQ(Calc::npcDps(level, manager->getSkillEntities()), 1590);

    // A level change replaces the hero's skills with every skill up to the new level.
    manager->registerNpcSkill(*hero3, model->get(3, 5));
    EXPECT_EQ(idsAndTypes(manager->getSkillEntities()),
              (std::vector<std::pair<int, int>>{{11, 5}, {12, 9}, {31, 5}, {32, 3}}));

    // A death takes the hero's skills away at once; a revival brings them back.
    manager->unregisterNpcSkill(*hero1);
    manager->unregisterNpcSkill(*hero1);
    EXPECT_EQ(idsAndTypes(manager->getSkillEntities()), (std::vector<std::pair<int, int>>{{31, 5}, {32, 3}}));
    EXPECT_EQ(Calc::npcDps(level, manager->getSkillEntities()), 1450);
    manager->registerNpcSkill(*hero1, model->get(1, 2));
    EXPECT_EQ(Calc::npcDps(level, manager->getSkillEntities()), 1590);

    // An empty list keeps an empty entry; a prestige empties everything.
    manager->registerNpcSkill(*hero2, {});
    EXPECT_EQ(manager->getSkillEntities().size(), 4u);
    manager->unregisterAll();
    EXPECT_TRUE(manager->getSkillEntities().empty());
}

TEST_F(NpcSkillManagerTest, TwoHeroesSkillsCountForEveryHero) {
    NpcSkillEntity skill;
    skill.type = NpcSkillManager::NPC_SKILL_NPC_DPS;
    skill.effect = 0.1f;
    writeMasterData(npctest::heroMasterData());
    auto hero1 = npctest::makeLoneHero(1), hero2 = npctest::makeLoneHero(2);
    ASSERT_TRUE(hero1 && hero2);
    NpcSkillManager* manager = NpcSkillManager::getInstance();
    manager->registerNpcSkill(*hero1, {skill});
    manager->registerNpcSkill(*hero2, {skill});
    NpcLevelEntity level;
    level.dps = 500;
    EXPECT_EQ(Calc::npcDps(level, manager->getSkillEntities()), 600);

    // The list is a copy: changing it changes nothing in force.
    auto copy = manager->getSkillEntities();
    copy[0].second.effect = 10;
    EXPECT_EQ(manager->getSkillEntities()[0].second.effect, 0.1f);
}

}  // namespace
