// The enemy manager: the group draw, the preview, spawning, tap targeting, the frame step and the
// detection of a beaten group.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "engine/input/Touch.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/SaveDataManager.h"
#include "tests/support/EnemyTestSupport.h"

namespace {

using enemytest::stateName;

// The first seed whose generator's first outputs satisfy the test.
std::uint32_t seedWhere(const std::function<bool(std::mt19937&)>& test) {
    // The search has no upper bound, so the condition must be one that some seed can meet. A fresh
    // generator per seed lets the condition read the same outputs, first one first, that a manager
    // built from that seed will draw.
    for (std::uint32_t seed = 1;; ++seed) {
        std::mt19937 rng(seed);
        if (test(rng)) return seed;
    }
}

std::vector<int> slotIds(const std::vector<EnemyGroupContentEntity>& contents) {
    std::vector<int> ids;
    for (const auto& row : contents) ids.push_back(row.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

class EnemyManagerTest : public enemytest::EnemyTest {
protected:
    // A manager whose group generator starts from the seed, attached to the world.
    std::shared_ptr<EnemyManager> seeded(std::uint32_t seed) {
        // The seed is taken while the manager is constructed, so the fixed source is installed
        // just around the construction. Left in place, it would answer later random requests with
        // the same number too.
        engine::setRandomSource([seed]() { return seed; });
        auto made = std::make_shared<EnemyManager>();
        engine::setRandomSource({});
        made->setDamagableHeroes([](std::vector<std::weak_ptr<CharacterBase>>& none) {
            none.clear();
            return true;
        });
        // The new manager replaces the former one both in the world and in the fixture's manager
        // member, which fieldSlots reads. After a second call fieldSlots therefore reports the
        // field of the second manager.
        world->attachManagers({nullptr, nullptr, heroes, made, nullptr});
        manager = made;
        return made;
    }
    std::vector<int> fieldSlots() {
        std::vector<EnemyGroupContentEntity> rows;
        for (const auto& enemy : manager->getEnemys()) rows.push_back(enemy.lock()->getEnemyData()->content);
        return slotIds(rows);
    }
};

TEST_F(EnemyManagerTest, ABonusGroupNeedsADrawRemainderAbove97) {
    // The ratio is the threshold a bonus draw has to exceed, not the chance itself. The comparison
    // is exact, so the expected value is written as a float subtraction; 0.97f could differ in the
    // last bit.
    EXPECT_EQ(manager->getBonusEnemyRatio(), 1.0f - 0.03f);
    struct Case {
        std::uint32_t remainder;
        EnemyGroupKind kind;
    };
    const Case cases[] = {{97, EnemyGroupKind::NORMAL},
                          {98, EnemyGroupKind::BONUS},
                          {99, EnemyGroupKind::BONUS},
                          {0, EnemyGroupKind::NORMAL}};
    for (const Case& c : cases) {
        auto made = seeded(seedWhere([&](std::mt19937& rng) { return rng() % 100 == c.remainder; }));
        const EnemyGroupContents group = made->getEnemyGroupContentsEntities(1, false);
        EXPECT_EQ(group.kind, c.kind) << c.remainder;
        if (c.kind == EnemyGroupKind::BONUS) {
            EXPECT_EQ(slotIds(group.contents), std::vector<int>{5});
        }
    }
    // Artifacts 23 raise the chance.
    ArtifactEntity chance;
    // The manager was built before this artifact is registered, so the ratio is worked out at the
    // time of the call. The effect joins the base chance before the subtraction: 1 - (0.05 + 0.03)
    // = 0.92.
    chance.artifact_id = 23;
    chance.level = 1;
    chance.effect = 0.05f;
    PlayerArtifact::getInstance()->registerArtifact(chance, false);
    EXPECT_EQ(manager->getBonusEnemyRatio(), 1.0f - (0.05f + 0.03f));
}

TEST_F(EnemyManagerTest, TheIndexDrawPicksOneOrdinaryGroupPerHundred) {
    struct Case {
        std::uint32_t remainder;  // of the second draw, by 200 (two ordinary groups)
        std::vector<int> slots;
    };
    // Two ordinary groups span 200 remainders: 0 to 99 give the first (slots 1 and 2), 100 to 199
    // the second (slot 3). The cases sit on both ends of the two spans.
    const Case cases[] = {{0, {1, 2}}, {99, {1, 2}}, {100, {3}}, {199, {3}}};
    for (const Case& c : cases) {
        // The operands run left to right, so the first output serves as the bonus draw and the
        // second as the index draw. The first must stay below 98, or the bonus group would be
        // chosen instead.
        const std::uint32_t seed =
            seedWhere([&](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 == c.remainder; });
        auto made = seeded(seed);
        const EnemyGroupContents group = made->getEnemyGroupContentsEntities(1, false);
        EXPECT_EQ(group.kind, EnemyGroupKind::NORMAL);
        EXPECT_EQ(slotIds(group.contents), c.slots) << c.remainder;
    }
}

TEST_F(EnemyManagerTest, TheBossGroupTakesNoDraw) {
    const std::uint32_t seed = 1234;
    // This manager makes an ordinary draw at once, while the other one with the same seed is asked
    // for the boss group first. Had the boss request used up an output, the ordinary draw after it
    // would start further along the sequence.
    auto reference = seeded(seed)->getEnemyGroupContentsEntities(1, false);
    auto made = seeded(seed);
    const EnemyGroupContents boss = made->getEnemyGroupContentsEntities(1, true);
    EXPECT_EQ(boss.kind, EnemyGroupKind::BOSS);
    EXPECT_EQ(slotIds(boss.contents), std::vector<int>{4});
    const EnemyGroupContents next = made->getEnemyGroupContentsEntities(1, false);
    EXPECT_EQ(slotIds(next.contents), slotIds(reference.contents));
    EXPECT_EQ(next.kind, reference.kind);
}

TEST_F(EnemyManagerTest, ThePreviewShowsExactlyTheGroupTheNextSpawnBrings) {
    auto* save = SaveDataManager::getInstance();
    // The loop below does not write the saved stage: its own counter just counts rounds. Stage 3
    // keeps the boss rules out of these previews.
    save->set("stage", 3);
    // Seeds giving a bonus group and each ordinary group first.
    const std::uint32_t seeds[] = {seedWhere([](std::mt19937& rng) { return rng() % 100 >= 98; }),
                                   seedWhere([](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 < 100; }),
                                   seedWhere([](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 >= 100; })};
    for (std::uint32_t seed : seeds) {
        auto made = seeded(seed);
        for (int stage = 0; stage < 8; ++stage) {
            const EnemyGroupContents preview = made->getNextEnemyGroupContentsEntities();
            // Asking again before the spawn has to return the group already drawn. If a repeated
            // preview took fresh outputs, the group shown and the group spawned could differ.
            for (int again = 0; again < 3; ++again) {
                const EnemyGroupContents repeated = made->getNextEnemyGroupContentsEntities();
                EXPECT_EQ(slotIds(repeated.contents), slotIds(preview.contents));
                EXPECT_EQ(repeated.kind, preview.kind);
            }
            made->spawnEnemyGroup(false);
            EXPECT_EQ(fieldSlots(), slotIds(preview.contents)) << "seed " << seed << " stage " << stage;
            for (const auto& enemy : made->getEnemys())
                EXPECT_EQ(enemy.lock()->getEnemyData()->isBonus, preview.kind == EnemyGroupKind::BONUS);
        }
    }

    // Before the boss stage the preview is the boss group, unless the boss was escaped; past the last
    // stage it is empty.
    const std::uint32_t bonusSeed = seeds[0];
    // With this seed the ordinary draw gives a bonus group, so its kind can't be confused with the
    // boss kind when the escape flag switches the preview from one to the other.
    auto made = seeded(bonusSeed);
    save->set("stage", 10);
    EnemyGroupContents preview = made->getNextEnemyGroupContentsEntities();
    EXPECT_EQ(preview.kind, EnemyGroupKind::BOSS);
    EXPECT_EQ(slotIds(preview.contents), std::vector<int>{4});
    save->set("is_boss_escape", 1);
    preview = made->getNextEnemyGroupContentsEntities();
    EXPECT_EQ(preview.kind, EnemyGroupKind::BONUS) << "an escaped boss: the ordinary draw";
    // The escape flag is still set here, yet the kind is BOSS again and the contents are empty.
    // Whether a group follows has to be read from the contents, not from the kind.
    save->set("stage", 11);
    preview = made->getNextEnemyGroupContentsEntities();
    EXPECT_EQ(preview.kind, EnemyGroupKind::BOSS);
    EXPECT_TRUE(preview.contents.empty());
}

TEST_F(EnemyManagerTest, SpawningPlacesTheGroupSortedByHeightAndStartsItsAppearance) {
    std::vector<std::vector<std::shared_ptr<Enemy>>> spawned;
    EventManager::getInstance()->setEventHandler<EnemyGroupSpawnEvent>([&](std::shared_ptr<EventBase> e) {
        spawned.push_back(std::static_pointer_cast<EnemyGroupSpawnEvent>(e)->enemies);
    });
    auto made = seeded(seedWhere([](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 < 100; }));
    made->spawnEnemyGroup(false);
    EXPECT_FALSE(made->isBossBattle());
    const auto field = made->getEnemys();
    ASSERT_EQ(field.size(), 2u);
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    auto low = field[0].lock();
    auto high = field[1].lock();
    EXPECT_EQ(low->getEnemyData()->content.id, 2) << "y 250 before y 300";
    EXPECT_EQ(high->getEnemyData()->content.id, 1);
    EXPECT_EQ(low->getPosition(), engine::Vec2(350.0f, 250.0f));
    EXPECT_EQ(low->getAnchorPoint(), engine::Vec2(0.5f, 0.0f));
    // The depth falls as y rises: y 250 gives height - 350 and y 300 gives height - 400. The enemy
    // standing lower on the screen is thus drawn in front of the one behind it.
    EXPECT_EQ(low->getLocalZOrder(), static_cast<int>(height - 250.0f - 100.0f));
    EXPECT_EQ(high->getLocalZOrder(), static_cast<int>(height - 300.0f - 100.0f));
    EXPECT_EQ(low->getParent(), layer);
    EXPECT_EQ(stateName(low->getStateMachine().getState()), "Appear");
    EXPECT_EQ(made->getAliveEnemys().size(), 2u);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::shared_ptr<Enemy>>{low, high}));

    // The boss group replaces the field; the enemies that were there go with their references.
    std::weak_ptr<Enemy> gone = low;
    // The locals and the event list are owners of the enemies. They have to let go before the boss
    // spawns, or the weak reference could not expire whatever the manager does.
    low.reset();
    high.reset();
    spawned.clear();
    made->spawnEnemyGroup(true);
    EXPECT_TRUE(made->isBossBattle());
    EXPECT_TRUE(gone.expired());
    ASSERT_EQ(made->getEnemys().size(), 1u);
    auto boss = made->getEnemys()[0].lock();
    EXPECT_EQ(boss->getEnemyData()->content.id, 4);
    EXPECT_EQ(boss->getScale(), 1.5f);
    EXPECT_FALSE(boss->getEnemyData()->isBonus);
}

TEST_F(EnemyManagerTest, ATapSelectsTheFirstEnemyWhoseSquareHoldsIt) {
    std::vector<std::shared_ptr<Enemy>> targeted;
    auto made = seeded(seedWhere([](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 < 100; }));
    made->setPlayerTargeting([&](std::weak_ptr<Enemy> enemy) {
        targeted.push_back(enemy.lock());
        return true;
    });
    made->spawnEnemyGroup(false);
    auto low = made->getEnemys()[0].lock();   // hit point (350, 310)
    auto high = made->getEnemys()[1].lock();  // hit point (150, 360)
    ASSERT_EQ(*high->getHitPosition(), engine::Vec2(150.0f, 360.0f));
    struct Case {
        engine::Vec2 at;
        std::shared_ptr<Enemy> expected;
    };
    // The square reaches 50 to either side of the hit point and includes its edges. For the hit
    // point (150, 360), x 200 and y 410 still count while 200.5 and 410.5 miss; for (350, 310), y
    // 260 lies exactly on the lower edge.
    const Case cases[] = {
        {{200.0f, 360.0f}, high},    {{100.0f, 410.0f}, high}, {{200.5f, 360.0f}, nullptr},
        {{150.0f, 410.5f}, nullptr}, {{350.0f, 260.0f}, low},  {{20.0f, 20.0f}, nullptr},
    };
    for (const Case& c : cases) {
        targeted.clear();
        engine::Touch touch(1, c.at);
        EXPECT_EQ(made->onTouchBegan(&touch), c.expected != nullptr) << c.at.x << "," << c.at.y;
        if (c.expected) {
            ASSERT_EQ(targeted.size(), 1u);
            EXPECT_EQ(targeted[0], c.expected);
        } else {
            EXPECT_TRUE(targeted.empty());
        }
    }
    // Overlapping squares: the enemy lower on the screen, first in the list, wins.
    high->setPosition(330.0f, 300.0f);  // hit point (330, 360), overlapping (350, 310)
    targeted.clear();
    // The tap is 10 across and 20 up from the hit point of low, and 10 across and 30 down from
    // that of high. Both squares hold it, so the order of the list decides.
    engine::Touch both(2, engine::Vec2(340.0f, 330.0f));
    EXPECT_TRUE(made->onTouchBegan(&both));
    ASSERT_EQ(targeted.size(), 1u);
    EXPECT_EQ(targeted[0], low);

    // Without a player manager nothing is targeted.
    made->setPlayerTargeting({});
    EXPECT_FALSE(made->onTouchBegan(&both));
}

TEST_F(EnemyManagerTest, AGroupIsBeatenOnceNoEnemyIsAliveAndItsDyingEnemiesLiveOnUntilTheirAnimationEnds) {
    EXPECT_FALSE(manager->isEnemyGroupAllDied()) << "never spawned";
    int dieEvents = 0;
    EventManager::getInstance()->setEventHandler<EnemyDieEvent>([&](std::shared_ptr<EventBase>) { ++dieEvents; });
    auto* achievement = PlayerAchievement::getInstance();
    auto* save = SaveDataManager::getInstance();
    auto made = seeded(seedWhere([](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 < 100; }));
    made->spawnEnemyGroup(false);
    EXPECT_FALSE(made->isEnemyGroupAllDied());
    auto first = made->getEnemys()[0].lock();
    first->die();
    EXPECT_EQ(dieEvents, 1);
    EXPECT_EQ(made->getAliveEnemys().size(), 1u);
    EXPECT_FALSE(made->isEnemyGroupAllDied());

    // Killing all reaches only the enemy still alive.
    save->setWithId("is_killed_enemy_", 0, 2);
    save->setWithId("is_killed_enemy_", 0, 1);
    // The marks were cleared and the counter is read after the first death, so a second mark on
    // enemy 2 would show and the rise of exactly one belongs to the other enemy.
    const auto killsBefore = achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED);
    made->killingAllEnemys();
    EXPECT_EQ(achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED), killsBefore + 1);
    EXPECT_EQ(dieEvents, 2);
    EXPECT_EQ(save->getWithId("is_killed_enemy_", 0, 2), 0) << "the dying enemy 2 is not marked again";
    EXPECT_EQ(save->getWithId("is_killed_enemy_", 0, 1), 1);
    EXPECT_TRUE(made->getAliveEnemys().empty());

    EXPECT_TRUE(made->isEnemyGroupAllDied());
    // The weak copies let the test watch the enemies after the list is cleared. The local first is
    // dropped as well, because as an owner it would keep its enemy from expiring at the end.
    std::vector<std::weak_ptr<Enemy>> group = made->getEnemys();
    first.reset();
    made->removeAllEnemys();  // the next stage clears the field
    EXPECT_TRUE(made->getEnemys().empty());
    EXPECT_FALSE(made->isEnemyGroupAllDied());
    for (const auto& enemy : group) EXPECT_FALSE(enemy.expired()) << "kept while its death animation plays";
    stepFrames(8);  // "dead_0": 12 frames at 60 per second
    for (const auto& enemy : group) EXPECT_TRUE(enemy.lock()->isNone());
    // This query also releases enemies whose death animation is over. They can still be locked
    // just before it and are gone after it, so the isNone check has to come first.
    EXPECT_FALSE(made->isEnemyGroupAllDied());
    for (const auto& enemy : group) EXPECT_TRUE(enemy.expired()) << "released by the purge";
}

TEST_F(EnemyManagerTest, EnemiesAttackARandomDamagableHeroAsSoonAsOneCanBeHit) {
    auto made = seeded(seedWhere([](std::mt19937& rng) { return rng() % 100 < 98 && rng() % 200 >= 100; }));
    // The two answers mean different things: false stands for no hero manager, and the enemies are
    // not stepped. True with an empty list has them stepped with no one to attack.
    made->setDamagableHeroes([this](std::vector<std::weak_ptr<CharacterBase>>& damagable) {
        if (!heroesPresent) return false;
        damagable.clear();
        for (const auto& hero : heroes->heroes)
            if (hero->waiting) damagable.push_back(hero);
        return true;
    });
    made->spawnEnemyGroup(false);  // one enemy 1: interval 2 s, 100-ms bullet delay
    auto enemy = made->getEnemys()[0].lock();
    const float dt = 1.0f / 30.0f;

    // Without a hero manager the enemies are not stepped at all.
    heroesPresent = false;
    made->onFrame(dt);
    EXPECT_EQ(enemy->getAttackTimer(), 0.0f);
    heroesPresent = true;

    // No hero can be hit for 4 s (longer than any first wait): no attack.
    for (auto& hero : heroes->heroes) hero->waiting = false;
    // Both calls are needed: onFrame runs the manager's attack timing, while stepFrames runs the
    // engine that carries the appearance to its end. The 120 frames of 1/30 s make up the 4 s.
    for (int frame = 0; frame < 120; ++frame) {
        made->onFrame(dt);
        stepFrames(1);
    }
    EXPECT_EQ(stateName(enemy->getStateMachine().getState()), "Wait");
    EXPECT_GT(enemy->getAttackTimer(), enemy->getNextAttackTime());

    // The first frame a hero can be hit, the enemy attacks; the device's draw picks hero 1 of 2.
    for (auto& hero : heroes->heroes) hero->waiting = true;
    // The value is set this late so that earlier draws, such as the appearing delay, can't use it
    // up. With two heroes, 3 leaves remainder 1, the second hero in the list.
    engine::setRandomSequence({3});
    made->onFrame(dt);
    EXPECT_EQ(stateName(enemy->getStateMachine().getState()), "Attacked");
    EXPECT_EQ(enemy->getAttackTimer(), 0.0f);
    // The hit comes after the bullet delay and the flight, so the loop waits for it. The bound of
    // 90 frames, 3 s, ends the wait if no hit comes.
    for (int frame = 0; frame < 90 && heroes->heroes[1]->damages.empty(); ++frame) {
        made->onFrame(dt);
        stepFrames(1);
    }
    ASSERT_EQ(heroes->heroes[1]->damages.size(), 1u);
    EXPECT_EQ(heroes->heroes[1]->damages[0].amount, 10);
    EXPECT_TRUE(heroes->heroes[0]->damages.empty());
}

}  // namespace
