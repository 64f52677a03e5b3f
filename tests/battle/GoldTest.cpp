/*
 * Drives the gold manager inside a battle world and follows its drops from the spawn, through
 * landing and touch, to their arrival at the counter. Two gold figures run side by side: the true
 * gold, credited at the drop, and the shown gold, which grows as coins arrive. Balances are
 * written to the save store before attach() creates the manager, which starts from them; frames()
 * then advances the engine's actions and the manager together. The diamond tests compare the
 * manager's working copies with the saved counts, which decide whether a spend goes through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "tests/support/CharacterTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NpcTestSupport.h"

namespace {

using BigInt = GoldManager::BigInt;
using engine::Vec2;
using kvlma::test::LogCapture;

// A battle world whose layer is the test scene's layer, the coin pictures in the frame cache and a
// gold manager attached to the world. The gold manager is not run, so its coin generator keeps the
// standard seed and the coin scatter is known.
class GoldTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        for (const char* name : {"gold.png", "gold2.png", "diamond_1_icon.png", "diamond_0_icon.png"})
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::create(nullptr, engine::Rect(0.0f, 0.0f, 40.0f, 40.0f)),
                std::string("parts/") + name);
        Util::seedRandom(11);
        Util::updateNow();
        world = battletest::startWorldOn(layer);
        // The listener itself takes the node out of its parent. The position is read first,
        // because detaching the node may drop the last reference to it.
        world->setNodeRemovedListener([this](engine::Node* node) {
            removedAt.push_back(node->getPosition());
            node->removeFromParent();
        });
        EventManager::getInstance()->setEventHandler<GoldUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            goldEvents.push_back(std::static_pointer_cast<GoldUpdateEvent>(event)->gold);
        });
    }
    void TearDown() override {
        gold.reset();
        world.reset();
        // Runs after the fixture has let go of its own manager and world. It must bear a second
        // call, since the test without a world has already finalized it by the time this runs.
        World::finalize();
        CharacterTest::TearDown();
    }

    // Creates and attaches the manager once the save store holds the test's balances.
    void attach() {
        // Calling this again replaces the manager with a fresh one whose coin generator starts
        // over; the edge table relies on that.
        gold = GoldManager::create();
        world->attachManagers({gold, nullptr, nullptr, nullptr, nullptr});
    }
    // Battle frames: the engine's actions and the gold manager's own frame.
    void frames(int count) {
        // The two halves are separate on purpose: actions move the coins, while the manager's
        // frame ages them, saves the gold and finishes collections. A test can call stepFrames()
        // alone to run only the first half.
        for (int i = 0; i < count; ++i) {
            stepFrames(1);
            gold->onFrame(1.0f / 30.0f);
        }
    }
    bool touchAt(const Vec2& point) {
        auto* touch = new engine::Touch(1, point);
        const bool taken = gold->onTouchBegan(touch);
        touch->release();
        return taken;
    }
    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    // The total is stored as a count of its own and not worked out from the other two, so a
    // consistent store needs total = bought + free.
    void setDiamonds(int bought, int free, int total) {
        save()->setPurchasedDiamondCount(bought);
        save()->setFreeDiamondCount(free);
        save()->setDiamondCount(total);
        save()->confirmSQLite();
    }

    std::shared_ptr<World> world;
    std::shared_ptr<GoldManager> gold;
    // Where each node was when the world reported its removal, in order of removal.
    std::vector<Vec2> removedAt;
    std::vector<BigInt> goldEvents;
};

TEST_F(GoldTest, CoinsScatterFromTheManagersGeneratorAndBounceBackFromTheEdges) {
    attach();
    gold->spawnGold(30, 3, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    gold->spawnGold(1, 1, Vec2(10.0f, 700.0f), Gold::GOLD, false, 0.0f);
    gold->spawnGold(1, 1, Vec2(530.0f, 700.0f), Gold::GOLD, false, 0.0f);
    ASSERT_EQ(gold->getCoins().size(), 5u);
    frames(40);  // the longest wait (0.099 s) and both jumps are over
    std::vector<Vec2> landed;
    for (const auto& coin : gold->getCoins()) landed.push_back(coin->getPosition());
    // Each coin takes two draws, the first for x: the draw mod 320, minus 160. From the standard
    // seed the three coins dropped at x = 270 get the offsets -68, 14 and -116, which gives 202,
    // 284 and 154. An extra draw anywhere before them would shift all of these positions.
    EXPECT_EQ(landed[0], Vec2(202.0f, 462.0f));
    EXPECT_EQ(landed[1], Vec2(284.0f, 465.0f));
    EXPECT_EQ(landed[2], Vec2(154.0f, 439.0f));
    // Drops at the edges are reflected back onto the field.
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_GE(landed[i].x, 32.0f) << i;
        EXPECT_LE(landed[i].x, 508.0f) << i;
    }
    // 30 + 1 + 1 is credited at the drop, while nothing has been collected yet, so the counter
    // still shows 0.
    EXPECT_EQ(gold->getTrueGold(), 32);
    EXPECT_EQ(gold->getShownGold(), 0);
    // A coin lower on the screen gets a higher order and is drawn in front of those behind it.
    for (const auto& coin : gold->getCoins())
        EXPECT_EQ(coin->getLocalZOrder(), static_cast<int>(960 - coin->getPositionY()));
}

TEST_F(GoldTest, EdgeReflectionTable) {
    // The generator's draws are fixed by the seed: find the ones that give the table's offsets.
    struct Case {
        float dropX;
        int offset;
        float expected;
    };
    // Landing points outside 32..508 are mirrored at the limit they cross: 10 - 160 = -150 becomes
    // 64 + 150 = 214, and 530 + 159 = 689 becomes 1016 - 689 = 327. The last row stays inside and
    // is left alone.
    const Case cases[] = {{10.0f, -160, 214.0f}, {530.0f, 159, 327.0f}, {270.0f, 0, 270.0f}};
    for (const Case& c : cases) {
        attach();
        // Advance a copy of the standard generator to an output with the wanted offset, then draw the
        // same number of pairs through the manager.
        std::mt19937 probe;
        int pairs = 0;
        // The condition consumes the x draw of a pair and the body the other draw, so pairs counts
        // the whole coins that come before the wanted one. The cast to int comes before the
        // subtraction, since the draws are unsigned and would wrap below zero.
        while (static_cast<int>(probe() % 320) - 160 != c.offset) {
            probe();
            ++pairs;
        }
        // Each of these single coins uses up one pair of draws, which brings the manager's
        // generator to the same point as the probe.
        for (int i = 0; i < pairs; ++i) gold->spawnGold(1, 1, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
        gold->spawnGold(1, 1, Vec2(c.dropX, 700.0f), Gold::GOLD, false, 0.0f);
        frames(40);
        EXPECT_EQ(gold->getCoins().back()->getPositionX(), c.expected) << c.dropX;
    }
}

TEST_F(GoldTest, DroppedGoldIsTrueAtOnceAndShownAsTheCoinsArriveAtTheCounter) {
    save()->setGold(100);
    attach();
    // 5 gold over 10 coins would be less than 1 each, and a coin is worth at least 1. The true
    // gold grows by 5, but the coins together add 10 to the shown gold, so the two figures end at
    // 105 and 110.
    gold->spawnGold(5, 10, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    EXPECT_EQ(gold->getTrueGold(), 105);
    EXPECT_EQ(gold->getShownGold(), 100);
    frames(40);

    const Vec2 first = gold->getCoins().front()->getPosition();
    // Both axes are 53 away, about 75 in a straight line, so this hit shows that each axis is
    // compared on its own.
    EXPECT_TRUE(touchAt(first + Vec2(53.0f, -53.0f)));
    EXPECT_TRUE(gold->getCoins().front()->touched);
    EXPECT_GE(gold->getCoinSoundWindow(), 0.1f);
    EXPECT_LE(gold->getCoinSoundWindow(), 0.5f + 1e-6f) << "a swipe leaves at most 0.5 s of coin sounds";
    EXPECT_FALSE(touchAt(Vec2(first.x + 54.0f, 200.0f))) << "far from every coin";

    gold->correctAll();
    for (const auto& coin : gold->getCoins()) EXPECT_TRUE(coin->touched);
    // 31 frames are 1.03 s, just past the end of the flight.
    frames(31);  // the 1-s flight
    EXPECT_TRUE(gold->getCoins().empty());
    EXPECT_EQ(gold->getShownGold(), 110) << "ten coins worth 1 each";
    ASSERT_EQ(removedAt.size(), 10u);
    for (const Vec2& at : removedAt) EXPECT_EQ(at, Vec2(179.0f, 848.0f));
    ASSERT_FALSE(goldEvents.empty());
    EXPECT_EQ(goldEvents.back(), 110);
    EXPECT_GT(gold->getCollectWindow(), 0.0f);

    // Saved at the manager's frame: the true gold, the max gold and achievement 1 from the shown gold.
    EXPECT_EQ(save()->getGold(), 105);
    EXPECT_EQ(save()->getMaxGoldSinceStart(), 105);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(1), 110);
}

TEST_F(GoldTest, TouchSquareLowCoinsAndSelfCollection) {
    attach();
    gold->spawnGold(2, 2, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    frames(40);
    auto low = gold->getCoins().front();
    auto high = gold->getCoins().back();
    low->setPosition(100.0f, 320.0f);
    high->setPosition(400.0f, 600.0f);
    EXPECT_FALSE(touchAt(Vec2(100.0f, 320.0f))) << "resting at y 320: untouchable";
    EXPECT_FALSE(touchAt(Vec2(454.0f, 600.0f))) << "exactly 54 away";
    EXPECT_FALSE(touchAt(Vec2(400.0f, 546.0f))) << "exactly 54 away";
    EXPECT_FALSE(high->touched);
    // 53.5 and 46 away are both under the limit of 54, although the straight distance is about 71.
    // The limit itself is excluded, as the two misses above show.
    EXPECT_TRUE(touchAt(Vec2(453.5f, 646.0f)));
    EXPECT_TRUE(high->touched);

    // The untouched coin ages only in the manager's frame and is collected after 5 s.
    for (int i = 0; i < 100; ++i) stepFrames(1);
    EXPECT_FALSE(low->touched);
    // With the 40 manager frames before the touches this makes 145, or 4.83 s; the 100 engine
    // steps do not count. Ten more frames bring the age to 5.17 s, past the limit.
    frames(105);  // 145 manager frames
    EXPECT_FALSE(low->touched);
    frames(10);
    EXPECT_TRUE(low->touched);
    frames(31);
    EXPECT_TRUE(gold->getCoins().empty());
    EXPECT_EQ(gold->getShownGold(), 2);
}

TEST_F(GoldTest, ACountBelowOneDropsOneCoinAndSaysSo) {
    attach();
    LogCapture log;
    // The price of a coin is the amount divided by the count, so a count of 0 has to be raised to
    // 1 first; that single coin then carries all 7.
    gold->spawnGold(7, 0, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    EXPECT_TRUE(log.contains("dropping one"));
    ASSERT_EQ(gold->getCoins().size(), 1u);
    EXPECT_EQ(gold->getCoins().front()->getPrice(), 7);
    EXPECT_EQ(gold->getTrueGold(), 7);
    // Here the amount decides: zero or less drops no coin, whatever count is asked for.
    gold->spawnGold(0, 3, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    gold->spawnGold(-5, 3, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    EXPECT_EQ(gold->getCoins().size(), 1u) << "nothing to drop";
}

TEST_F(GoldTest, BonusGoldFollowsTheHeroSkillsAndTheVideoEffect) {
    attach();
    struct Case {
        float skillEffect;
        bool video;
        int expected;
    };
    // The bonuses are added, not multiplied: 1 + 0.5 + 0.2 gives 1700, where 1.5 * 1.2 would give
    // 1800. The total factor is cut to a whole percentage, so a skill of 0.05 gives 104 percent,
    // hence 1040.
    const Case cases[] = {{0.5f, true, 1700}, {0.05f, false, 1040}, {0.0f, false, 1000}, {0.0f, true, 1200}};
    writeMasterData(npctest::heroMasterData());
    std::shared_ptr<Npc> hero = npctest::makeLoneHero(1);
    ASSERT_TRUE(hero);
    for (const Case& c : cases) {
        NpcSkillEntity skill;
        skill.type = NpcSkillManager::NPC_SKILL_GOLD;
        skill.effect = c.skillEffect;
        // Registering again for the same hero must replace the earlier effect; if effects piled
        // up, the two cases with 0.0 would come out too high.
        NpcSkillManager::getInstance()->registerNpcSkill(*hero, {skill});
        TimeManager::getInstance()->setTimePoint(TIME_POINT_VIDEO_GOLD, c.video ? Util::now() - 100.0 : -1.0);
        const BigInt before = gold->getTrueGold();
        gold->spawnGold(1000, 10, Vec2(270.0f, 700.0f), Gold::GOLD, true, 0.0f);
        EXPECT_EQ(gold->getTrueGold() - before, c.expected) << c.skillEffect << " " << c.video;
        EXPECT_EQ(gold->getCoins().back()->getPrice(), c.expected / 10);
    }
    NpcSkillManager::getInstance()->unregisterAll();
    const BigInt before = gold->getTrueGold();
    // The video effect of the last case is still running here, so the plain 1000 shows that the
    // missing flag switches that bonus off too.
    gold->spawnGold(1000, 10, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    EXPECT_EQ(gold->getTrueGold() - before, 1000) << "no bonus flag: the amount as it is";
}

TEST_F(GoldTest, VideoEffectNeedsOneWholeSecondLeft) {
    TimeManager* time = TimeManager::getInstance();
    EXPECT_FALSE(GoldManager::isTimeOfWatchingMovieEffect());
    // The effect lasts 14400 s, four hours. The time left is counted in whole seconds, so 0.9 s
    // left counts as 0 and the effect is over, while 1.0 s still counts.
    time->setTimePoint(TIME_POINT_VIDEO_GOLD, Util::now() - (14400.0 - 0.9));
    EXPECT_FALSE(GoldManager::isTimeOfWatchingMovieEffect());
    time->setTimePoint(TIME_POINT_VIDEO_GOLD, Util::now() - (14400.0 - 1.0));
    EXPECT_TRUE(GoldManager::isTimeOfWatchingMovieEffect());
    // 3661 s have passed and 10739 s are left: 2 h, 58 min and 59 s.
    time->setTimePoint(TIME_POINT_VIDEO_GOLD, Util::now() - 3600.0 - 61.0);
    const std::tm left = GoldManager::getTimeForFinishingMovieEffect();
    EXPECT_EQ(left.tm_hour, 2);
    EXPECT_EQ(left.tm_min, 58);
    EXPECT_EQ(left.tm_sec, 59);
}

TEST_F(GoldTest, DiamondsAreSpentFreeFirstFromTheSavedCounts) {
    setDiamonds(10, 3, 13);
    attach();
    EXPECT_EQ(gold->getDiamond(), 13);
    // The 3 free diamonds go first and the other 2 come from the bought ones: 10 - 2 = 8.
    EXPECT_TRUE(gold->useDiamond(5));
    EXPECT_EQ(save()->getFreeDiamondCount(), 0);
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 8);
    EXPECT_EQ(save()->getDiamondCount(true), 8);
    EXPECT_EQ(gold->getFreeDiamonds(), 0);
    EXPECT_EQ(gold->getPurchasedDiamonds(), 8);
    // The diamond log row waits in the request queue with the counts before the spend.
    const auto row = save()->getFirstRequestQueue();
    ASSERT_TRUE(row.has_value());
    const auto& param = std::get<2>(*row);
    EXPECT_EQ(param.at("type"), "4");
    EXPECT_EQ(param.at("before_pay"), "10");
    EXPECT_EQ(param.at("before_free"), "3");

    EXPECT_TRUE(gold->useDiamond(8));
    EXPECT_EQ(gold->getDiamond(), 0);
    EXPECT_FALSE(gold->useDiamond(1));
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 0);
    EXPECT_EQ(save()->getDiamondCount(true), 0);
}

TEST_F(GoldTest, DiamondCreditsRefreshTheWorkingCopiesAndSpendingNeverOverdraws) {
    setDiamonds(2, 1, 3);
    attach();
    gold->giveDiamond(4);
    gold->purchaseDiamond(10);
    EXPECT_EQ(gold->getFreeDiamonds(), 5);
    EXPECT_EQ(gold->getPurchasedDiamonds(), 12);
    EXPECT_EQ(save()->getDiamondCount(true), 17);

    // Another screen spent saved diamonds behind the manager's back: the decision follows the saved
    // counts, so the bought count cannot go negative.
    save()->setPurchasedDiamondCount(0);
    save()->setDiamondCount(5);
    save()->confirmSQLite();
    // The working copies still say 17, but the store now holds 5 free and 0 bought, so 6 is
    // refused and no count changes. The refusal also reloads the copies.
    EXPECT_FALSE(gold->useDiamond(6));
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 0);
    EXPECT_EQ(gold->getDiamond(), 5) << "working copies refreshed";
    EXPECT_TRUE(gold->useDiamond(5));
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 0);
    EXPECT_EQ(save()->getFreeDiamondCount(), 0);

    LogCapture log;
    // Bought and free are both 0 by now, so a stored total of 9 disagrees with their sum; the
    // check reports false and logs both numbers.
    save()->setDiamondCount(9);
    EXPECT_FALSE(GoldManager::inspectDiamond());
    EXPECT_TRUE(log.contains("All:9 vs Sum:0"));
}

TEST_F(GoldTest, TrueGoldNeverGoesBelowNothing) {
    save()->setGold(50);
    attach();
    // The true gold stops at 0, while the update event carries the plain difference, 50 - 80 =
    // -30. The saved value follows at the manager's next frame.
    gold->useGold(80);
    EXPECT_EQ(gold->getTrueGold(), 0);
    EXPECT_EQ(goldEvents.back(), -30);
    frames(1);
    EXPECT_EQ(save()->getGold(), 0);
}

TEST_F(GoldTest, CorrectAllDiaAndRelicCollectsTheItemsAndLeavesTheCoins) {
    setDiamonds(0, 0, 0);
    save()->setRelicCount(0);
    attach();
    int diamondItems = 0, relicItems = 0;
    EventManager::getInstance()->setEventHandler<DiamondItemGetEvent>(
        [&](std::shared_ptr<EventBase>) { ++diamondItems; });
    EventManager::getInstance()->setEventHandler<RelicItemGetEvent>([&](std::shared_ptr<EventBase>) { ++relicItems; });
    // The diamonds are credited here. The items dropped next only present them, so collecting them
    // must not add another 4.
    gold->giveDiamond(4);
    gold->spawnGold(4, 2, Vec2(270.0f, 700.0f), Gold::DIAMOND, true, 0.0f);
    gold->spawnGold(3, 1, Vec2(270.0f, 700.0f), Gold::RELIC, true, 0.0f);
    gold->spawnGold(9, 1, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    EXPECT_EQ(gold->getTrueGold(), 9) << "diamonds and relics credit no gold";
    frames(10);

    gold->correctAllDiaAndRelic();
    // Two frames are enough: these items go straight away, without the one-second flight of the
    // coins. One event is posted per item and not per unit, hence 2 for the diamonds and 1 for the
    // relics worth 3.
    frames(2);
    EXPECT_EQ(diamondItems, 2);
    EXPECT_EQ(relicItems, 1);
    EXPECT_EQ(gold->getRelics(), 3);
    EXPECT_EQ(gold->getFreeDiamonds(), 4) << "the grant is counted once";
    ASSERT_EQ(gold->getCoins().size(), 1u);
    EXPECT_EQ(gold->getCoins().front()->getExtension(), Gold::GOLD);
    EXPECT_FALSE(gold->getCoins().front()->touched);
}

TEST_F(GoldTest, NothingHappensWithoutTheWorld) {
    attach();
    // The fixture's reference and World's own state both have to go before the world is really
    // gone. The manager outlives it, and its drop, touch and frame calls must then return without
    // crediting or taking anything.
    world.reset();
    World::finalize();
    gold->spawnGold(10, 1, Vec2(270.0f, 700.0f), Gold::GOLD, false, 0.0f);
    EXPECT_EQ(gold->getTrueGold(), 0);
    EXPECT_FALSE(touchAt(Vec2(270.0f, 700.0f)));
    gold->onFrame(1.0f);
}

}  // namespace
