// Supply drops: the cycle at 1/30-s frames, the weighted draw, every reward kind, the video offers
// through the desktop advertisement SDK, and the faults around taking one drop twice or a reward
// that arrives after its battle is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/Supply.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/core/events/SupplyEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/online/AdfuriManager.h"
#include "tests/support/SupplyTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using BigInt = SupplyManager::BigInt;
using platform::DesktopAdSdk;
using supplytest::kFrame;
using supplytest::kNo;
using supplytest::kOk;
using supplytest::kYes;
using supplytest::scriptRandom;

// The first draw of each kind's range of the weighted draw (weights 9,9,9,9,9,7,9,11,8,6,8,1).
constexpr std::uint32_t kFirstDrawOf[12] = {0, 9, 18, 27, 36, 45, 52, 61, 72, 80, 86, 94};

// Frames until a timer of `seconds`, lowered by one frame each frame, falls below 0.
int framesToRunOut(float seconds) {
    // Repeats the subtraction instead of dividing, so that float rounding builds up as it does in
    // a timer lowered frame by frame. A timer at exactly 0 still needs one more frame.
    int frames = 0;
    do {
        seconds -= kFrame;
        ++frames;
    } while (seconds >= 0.0f);
    return frames;
}

BigInt supplies() {
    return PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_SUPPLIES);
}

class SupplyTest : public supplytest::SupplyTest {
protected:
    void SetUp() override {
        supplytest::SupplyTest::SetUp();
        // The names given here are the strings that the tests compare. Calling take() on the log
        // also empties it, so each check sees only what was sent since the previous one.
        events.watch<SupplyDropEvent>("Drop")
            .watch<SupplyAlertEvent>("Alert")
            .watch<SupplyGetEvent>("Get")
            .watch<SupplyDropEndEvent>("End")
            .watch<PlayerSkillUseEvent>("Skill");
    }

    // Offers a drop, takes it with the draw giving `kind` and waits for the dialog to open.
    void take(int kind) {
        offerDrop();
        // 95 is the sum of the twelve weights. Kind 7, for example, is scripted with 61, the first
        // value after the weights of kinds 0 to 6. Skill kinds need their skill learned and kind
        // 11 needs a prestige, otherwise the draw is substituted.
        scriptRandom({{95, kFirstDrawOf[kind]}});
        supply->onSupplyButtonTouched();
        frames(2);
    }
    // Closes every dialog left open.
    void closeDialogs() {
        for (CommonDialog* dialog : dialogs()) dialog->remove();
        // Removal is not immediate: the dialogs need a few frames to finish closing.
        frames(6);
    }
    // The state after a drop has been granted, declined or lost: idle, with the full 100 s to the
    // next drop rather than the random first wait.
    void expectWaitingAgain() {
        EXPECT_EQ(supply->getSupplyState(), SupplyManager::STATE_IDLE);
        EXPECT_EQ(supply->getTimer(), 100.0f);
    }

    battletest::EventLog events;
};

TEST_F(SupplyTest, TheWorldBuildsItsSupplyManagerAndStartsItWithItsOthers) {
    ASSERT_TRUE(supply);
    EXPECT_EQ(world->getManagers().supply, supply);
    engine::setRandomSequence({1234});
    world->run();
    // 1234 % 50 is 34, so the first wait is 84 s.
    EXPECT_EQ(supply->getTimer(), 50.0f + 1234 % 50);
    // Another manager in the slot (a test's) leaves the typed getter empty.
    std::vector<std::string> log;
    world->attachManagers({gold, nullptr, nullptr, nullptr, std::make_shared<worldtest::RecordingManager>("s", &log)});
    EXPECT_FALSE(world->getSupplyManager());
}

TEST_F(SupplyTest, TheFirstDropComesAfterFiftyToNinetyNineWholeSeconds) {
    // The wait is 50 plus the draw modulo 50: 49 gives the longest wait, 50 wraps back to 50 s,
    // and the largest 32-bit draw leaves 45, hence 95 s.
    const std::pair<std::uint32_t, float> cases[] = {{0, 50.0f}, {49, 99.0f}, {50, 50.0f}, {4294967295u, 95.0f}};
    for (const auto& [r, timer] : cases) {
        engine::setRandomSequence({r});
        supply->run();
        EXPECT_EQ(supply->getTimer(), timer) << r;
    }
}

TEST_F(SupplyTest, ACycleOfTwoHundredSecondsAtThirtyFramesASecond) {
    engine::setRandomSequence({49});  // the first drop after 99 s
    supply->run();
    std::vector<std::pair<int, std::string>> seen;
    // 7000 frames are about 233 s. Two full rounds end near 99 + 10 + 5 + 100 + 10 + 5 = 229 s, so
    // the run covers both and stops long before a third drop.
    for (int frame = 1; frame <= 7000; ++frame) {
        supply->onFrame(kFrame);
        for (const std::string& event : events.take()) seen.emplace_back(frame, event);
    }
    // Each leg is counted from its own start value, because the timer is set afresh at each event
    // and does not carry over the remainder below 0.
    const int drop = framesToRunOut(99.0f);
    const int alert = drop + framesToRunOut(10.0f);
    const int end = alert + framesToRunOut(5.0f);
    const int next = end + framesToRunOut(100.0f);
    const int nextAlert = next + framesToRunOut(10.0f);
    const int nextEnd = nextAlert + framesToRunOut(5.0f);
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<int, std::string>>{
            {drop, "Drop"}, {alert, "Alert"}, {end, "End"}, {next, "Drop"}, {nextAlert, "Alert"}, {nextEnd, "End"}}));
    // In seconds: a drop at 99 s stays 10 s, alerts 5 s and the next one comes 100 s after it left.
    EXPECT_NEAR(drop * kFrame, 99.0f, 0.05f);
    EXPECT_NEAR((alert - drop) * kFrame, 10.0f, 0.05f);
    EXPECT_NEAR((end - alert) * kFrame, 5.0f, 0.05f);
    EXPECT_NEAR((next - end) * kFrame, 100.0f, 0.05f);
}

TEST_F(SupplyTest, TheCycleStandsStillAtTheLastLevelAndBeforeTheSkillsTutorial) {
    // Each gate is undone at the end of its round, so only one of them holds the cycle at a time.
    const std::vector<std::pair<std::string, std::function<void()>>> gates = {
        {"tutorial 10 not shown", [] { save()->setWithId(SaveKeys::TUTORIAL_, 0, 10); }},
        {"last level", [] { save()->set(SaveKeys::LEVEL, 2); }},
    };
    for (const auto& [name, gate] : gates) {
        gate();
        supply->setTimer(1.0f);
        // 6000 frames are 200 s, far beyond the 1 s left on the timer, so a cycle that was not
        // held would have sent events.
        for (int frame = 0; frame < 6000; ++frame) supply->onFrame(kFrame);
        EXPECT_TRUE(events.take().empty()) << name;
        EXPECT_EQ(supply->getTimer(), 1.0f) << name;
        save()->setWithId(SaveKeys::TUTORIAL_, 1, 10);
        save()->set(SaveKeys::LEVEL, 1);
    }
}

TEST_F(SupplyTest, TheWeightedDrawWithItsSubstitutions) {
    struct Case {
        std::uint32_t t;
        bool skillsLearned;
        std::int64_t m;  // the second draw of an unlearned skill, -1 when none is made
        bool prestiged;
        int kind;
    };
    const Case cases[] = {
        {0, true, -1, false, 0},  {8, true, -1, false, 0},  {9, true, -1, false, 1},   {44, true, -1, false, 4},
        {45, true, -1, false, 5}, {51, true, -1, false, 5}, {52, true, -1, false, 6},  {60, true, -1, false, 6},
        {61, true, -1, false, 7}, {71, true, -1, false, 7}, {72, true, -1, false, 8},  {79, true, -1, false, 8},
        {80, true, -1, false, 9}, {85, true, -1, false, 9}, {86, true, -1, false, 10}, {93, true, -1, false, 10},
        {94, true, -1, true, 11}, {94, true, -1, false, 9},  // no relic before the first prestige
        {0, false, 10, false, 7}, {0, false, 11, false, 8}, {60, false, 18, false, 8}, {61, false, -1, false, 7},
    };
    for (const Case& c : cases) {
        // Kinds 0 to 6 stand for skills 1 to 7. With the skills at level 0, a draw that lands on
        // one of these kinds is replaced by kind 7 or 8.
        for (int skill = 1; skill <= 7; ++skill)
            save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, c.skillsLearned ? 1 : 0, skill);
        save()->setWithId(SaveKeys::ACHIEVEMENT_COUNT_, BigInt(c.prestiged ? 1 : 0),
                          PlayerAchievement::ACHIEVEMENT_PRESTIGES);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> draws = {{95, c.t}};
        // The second draw is out of 19, the weights 11 and 8 of kinds 7 and 8 together: 0 to 10
        // gives kind 7 and 11 to 18 gives kind 8. Kind 7 drawn directly needs no second draw.
        if (c.m >= 0) draws.emplace_back(19, static_cast<std::uint32_t>(c.m));
        scriptRandom(draws);
        EXPECT_EQ(Supply::getAppearingSupply(), c.kind) << "t " << c.t << " m " << c.m;
    }
}

TEST_F(SupplyTest, AmountsAndMessages) {
    EXPECT_EQ(SupplyManager::getRewardNum(7), 250);  // level gold 5 times 50
    // Ten times the amount of kind 7.
    EXPECT_EQ(SupplyManager::getRewardNum(8), 2500);
    EXPECT_EQ(SupplyManager::getRewardNum(9), 2);
    EXPECT_EQ(SupplyManager::getRewardNum(10), 10);
    EXPECT_EQ(SupplyManager::getRewardNum(11), 1);
    // Kind 3 starts a skill, so it has no amount.
    EXPECT_EQ(SupplyManager::getRewardNum(3), 0);
    EXPECT_EQ(SupplyManager::getSupplyMessage(7, 1234), "1.23k medals dropped!");
    EXPECT_EQ(SupplyManager::getSupplyMessage(10, 10), "Do you want to watch a video \nto acquire 10 diamonds?");
}

TEST_F(SupplyTest, TheDropRewardsOfGoldDiamondsAndRelicsAreGrantedByTheOkButton) {
    // Without a prestige the relic draw in the last case would turn into kind 9.
    save()->setWithId(SaveKeys::ACHIEVEMENT_COUNT_, BigInt(1), PlayerAchievement::ACHIEVEMENT_PRESTIGES);
    struct Case {
        int kind;
        BigInt gold, freeDiamonds, relics;
        std::size_t coins;
        BigInt coinPrice;
        std::string message;
    };
    const Case cases[] = {
        {7, 250, 0, 0, 10, 25, "250 medals dropped!"},
        {9, 0, 2, 0, 1, 2, "2 diamonds dropped!"},
        {11, 0, 0, 1, 1, 1, "\"I'll lend you a hand to cause a miracle!\""},
    };
    for (const Case& c : cases) {
        // Rewards add up over the rounds, so each case is measured against the values just before
        // its drop.
        const BigInt gold0 = gold->getTrueGold(), free0 = save()->getFreeDiamondCount(),
                     relics0 = save()->getRelicCount();
        const BigInt taken0 = supplies();
        const std::size_t coins0 = gold->getCoins().size();
        take(c.kind);
        EXPECT_EQ(events.take(), (std::vector<std::string>{"Drop", "Get"})) << c.kind;
        EXPECT_EQ(supply->getSupplyState(), SupplyManager::STATE_TAKEN);
        EXPECT_EQ(dialogTexts(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(gold->getTrueGold(), gold0) << "nothing before the ok button";
        tap(kOk);
        EXPECT_EQ(gold->getTrueGold() - gold0, c.gold) << c.kind;
        EXPECT_EQ(save()->getFreeDiamondCount() - free0, c.freeDiamonds) << c.kind;
        EXPECT_EQ(save()->getRelicCount() - relics0, c.relics) << c.kind;
        // The 250 gold is shown as 10 coins worth 25 each, while diamonds and relics fly as a
        // single coin carrying the whole amount. The assert also guards the back() call below.
        ASSERT_EQ(gold->getCoins().size() - coins0, c.coins) << c.kind;
        EXPECT_EQ(gold->getCoins().back()->getPrice(), c.coinPrice) << c.kind;
        EXPECT_EQ(supplies() - taken0, 1) << c.kind;
        expectWaitingAgain();
        frames(6);
        EXPECT_TRUE(dialogs().empty()) << "the ok button closes the dialog";
    }
}

TEST_F(SupplyTest, SkillRewardsStartTheirSkillEvenWhileItCoolsDown) {
    std::vector<PlayerSkillEntity> entities;
    for (int id = 1; id <= 7; ++id) {
        PlayerSkillEntity entity;
        entity.skill_id = id;
        entity.level = 1;
        entity.effect = 1.5f;
        // Times are in milliseconds: after the 2 s advance the 1 s effect has ended, but about 58
        // s of the cooldown remain.
        entity.effect_time = 1000;
        entity.delay_time = 60000;
        entities.push_back(entity);
        // The skill must be learned, or the draw for its kind would be replaced by gold.
        save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, id);
    }
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    skills->registerPlayerSkill(entities);
    for (int kind = 0; kind <= 6; ++kind) {
        const int id = kind + 1;
        ASSERT_TRUE(skills->useSkill(id, false));
        clock->advanceSeconds(2.0);  // the effect is over, the cooldown runs
        ASSERT_FALSE(skills->useSkill(id, false)) << id;
        // Discards the events from using the skill directly, so that the list below holds only
        // what the drop caused.
        events.take();
        take(kind);
        tap(kOk);
        EXPECT_EQ(events.take(), (std::vector<std::string>{"Drop", "Get", "Skill(" + std::to_string(id) + ")"}));
        // The effect had run out before the drop, so time left here can only come from the reward
        // starting it again.
        EXPECT_GT(skills->getPlayerSkill(id)->getTimeLeft(), 0) << id;
        EXPECT_GT(skills->getPlayerSkill(id)->getDelayTimeLeft(), 0) << id;
        expectWaitingAgain();
        frames(6);
    }
    EXPECT_EQ(supplies(), 7);
}

TEST_F(SupplyTest, VideoOffersPayOnlyForAMovieWatchedToItsEnd) {
    const std::string appId = kvlma::settings::adMovieRewardAppId();
    const std::string failed = "Couldn't finish video playback.";
    const std::string notReady = "Please wait a moment until \nthe video is ready.";
    using Events = std::vector<DesktopAdSdk::Event>;
    using E = DesktopAdSdk::Event;
    struct Case {
        std::string name;
        int kind;
        std::function<void()> prepare;
        BigInt gold, freeDiamonds;
        std::vector<std::string> dialogs;  // shown once the movie is over
    };
    // Builds a prepare step that sets which events the SDK answers with when the movie is played.
    // The list is captured by value because the step runs later, inside the loop.
    auto script = [this, appId](Events e) {
        return [this, appId, e] { sdk->scriptPlay(DesktopAdSdk::Channel::MovieReward, appId, e); };
    };
    const std::vector<Case> cases = {
        {"gold paid", 8, [] {}, 2500, 0, {}},
        {"diamonds paid", 10, [] {}, 0, 10, {}},
        {"fails before it starts", 8, script({E::Fail}), 0, 0, {notReady}},
        {"closed early", 10, script({E::Start, E::Close}), 0, 0, {failed}},
        {"fails while it plays", 8, script({E::Start, E::Fail, E::Close}), 0, 0, {failed}},
        {"never answers", 8, script({}), 0, 0, {notReady}},
        {"offline", 8, [this] { activity->setConnectionStatus(0); }, 0, 0, {failed}},
        {"not prepared",
         10,
         [this, appId] { sdk->setPrepared(DesktopAdSdk::Channel::MovieReward, appId, false); },
         0,
         0,
         {notReady}},
    };
    AdfuriManager::getInstance();
    frames(1);  // the SDK has its first movie ready
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what an earlier case may have changed, the connection and the prepared movie.
        // This has to come before prepare, or it would wipe out the fault of the current case.
        activity->setConnectionStatus(1);
        sdk->setPrepared(DesktopAdSdk::Channel::MovieReward, appId, true);
        frames(1);
        c.prepare();
        const BigInt gold0 = gold->getTrueGold(), free0 = save()->getFreeDiamondCount(), taken0 = supplies();
        take(c.kind);
        ASSERT_EQ(dialogs().size(), 1u);
        tap(kYes);
        // Long enough for the play timeout to expire in the case that never answers, with ten
        // frames to spare. The other cases are over well before that.
        frames(static_cast<int>((0.3f + AdfuriManager::kPlayAnswerTimeout) / kFrame) + 10);
        EXPECT_EQ(gold->getTrueGold() - gold0, c.gold);
        EXPECT_EQ(save()->getFreeDiamondCount() - free0, c.freeDiamonds);
        // An unpaid offer does not count as a supply taken, even though its drop is used up.
        EXPECT_EQ(supplies() - taken0, c.gold + c.freeDiamonds > 0 ? 1 : 0);
        EXPECT_EQ(dialogTexts(), c.dialogs);
        expectWaitingAgain();
        // Whatever the outcome, the game must not stay paused or behind the blocker.
        EXPECT_FALSE(TimeManager::getInstance()->isPaused());
        EXPECT_EQ(AdfuriManager::getInstance()->getBlocker(), nullptr);
        // The failure messages are still open here, and the next round expects exactly one dialog.
        closeDialogs();
    }
}

TEST_F(SupplyTest, DecliningTheVideoGrantsNothingAndStartsTheCycleOver) {
    AdfuriManager::getInstance();
    frames(1);
    // Starting the manager may already have reached the SDK, so the number of calls is compared
    // instead of expecting an empty list.
    const std::size_t sdkCalls = sdk->calls().size();
    take(8);
    tap(kNo);
    // One second, well past the point at which an accepted offer would have asked for its movie.
    frames(30);
    expectWaitingAgain();
    EXPECT_EQ(gold->getTrueGold(), 0);
    EXPECT_EQ(supplies(), 0);
    EXPECT_EQ(sdk->calls().size(), sdkCalls) << "no movie asked for";
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(SupplyTest, OneDropIsTakenAndGrantedOnce) {
    take(7);
    // Gives a second take a valid draw, so that if one were accepted it would show up as another
    // "Get".
    scriptRandom({{95, kFirstDrawOf[7]}});
    supply->onSupplyButtonTouched();  // a second tap while the button fades out
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Drop", "Get"}));
    EXPECT_EQ(dialogs().size(), 1u);
    tap(kOk);
    tap(kOk);              // the closing dialog takes no second tap
    supply->getSupply(7);  // nor is a drop already granted granted again
    EXPECT_EQ(gold->getTrueGold(), 250);
    EXPECT_EQ(supplies(), 1);
    frames(6);

    // A tap after the drop left takes nothing either.
    offerDrop();
    // Runs through the 10 s on the field and the 5 s alert, so the drop leaves on the last frame
    // of the loop.
    for (int frame = 0; frame < framesToRunOut(10.0f) + framesToRunOut(5.0f); ++frame) supply->onFrame(kFrame);
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Drop", "Alert", "End"}));
    supply->onSupplyButtonTouched();
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(supply->getSupplyState(), SupplyManager::STATE_IDLE);
}

TEST_F(SupplyTest, AMissionClearThatClosesTheRewardDialogStartsTheCycleOver) {
    // One kind with an ok button and one with a video offer, as both dialogs have to return the
    // cycle to waiting when they are closed from outside.
    for (int kind : {7, 8}) {
        take(kind);
        EventManager::getInstance()->sendEvent(std::make_shared<MissionClearEvent>());
        // Checked before a frame has passed: the cycle starts over with the event itself, not when
        // the dialog has finished closing.
        expectWaitingAgain();
        tap(kind == 7 ? kOk : kYes);  // the dialog is closing: its buttons are dead
        frames(6);
        EXPECT_TRUE(dialogs().empty()) << kind;
        EXPECT_EQ(gold->getTrueGold(), 0) << kind;
        EXPECT_EQ(supplies(), 0) << kind;
    }
    // A dialog answered before the mission clear is not touched by it.
    take(7);
    tap(kOk);
    EventManager::getInstance()->sendEvent(std::make_shared<MissionClearEvent>());
    // The reward was granted by the tap, so the event neither takes it back nor pays it twice.
    EXPECT_EQ(gold->getTrueGold(), 250);
    expectWaitingAgain();
}

TEST_F(SupplyTest, AVideoRewardAfterItsBattleIsGoneGrantsNothing) {
    const std::vector<std::pair<std::string, std::function<void()>>> endings = {
        {"world finalised",
         [this] {
             // The fixture's own references go first, since they would otherwise keep the managers
             // and the world alive past finalize.
             supply.reset();
             gold.reset();
             world.reset();
             World::finalize();
         }},
        {"supply manager replaced",
         [this] {
             world->attachManagers({gold, nullptr, nullptr, nullptr, std::make_shared<SupplyManager>()});
         }},
    };
    exempt();  // the reward comes at once, its grant in the following frame
    for (const auto& [name, ending] : endings) {
        SCOPED_TRACE(name);
        // The first ending leaves no world behind, so the next round builds one and fetches its
        // managers again.
        if (!World::getInstance().lock()) {
            world = battletest::startWorldOn(layer);
            gold = world->getGoldManager();
            supply = world->getSupplyManager();
        }
        take(8);
        tap(kYes);
        // Keeps the manager alive beyond its battle. The reward therefore finds an existing object
        // and must still be refused, because that manager no longer belongs to the current world.
        std::shared_ptr<SupplyManager> taken = supply;
        ending();
        frames(3);
        // Read from the save because after the first ending there is no gold manager left to ask.
        EXPECT_EQ(save()->get(SaveKeys::GOLD, BigInt(0)), 0);
        EXPECT_EQ(supplies(), 0);
        if (taken) {
            // The late reward does not reset the old manager either; it stays as the tap left it.
            EXPECT_EQ(taken->getSupplyState(), SupplyManager::STATE_TAKEN);
        }
        if (std::shared_ptr<World> now = World::getInstance().lock()) {
            EXPECT_EQ(now->getGoldManager()->getTrueGold(), 0);
            // The replacement must not be affected by a reward meant for its predecessor.
            EXPECT_EQ(now->getSupplyManager()->getSupplyState(), SupplyManager::STATE_IDLE);
        }
        closeDialogs();
    }
}

TEST_F(SupplyTest, AMovieWhoseWorldEndsWhileItPlaysGrantsNothing) {
    AdfuriManager::getInstance();
    frames(1);
    take(8);
    tap(kYes);
    frames(11);  // the movie was asked for and has started
    // Makes sure the movie really was requested; without this the checks for zero gold below would
    // pass even if nothing had been played.
    EXPECT_NE(std::find(sdk->calls().begin(), sdk->calls().end(),
                        "playMovieReward(" + kvlma::settings::adMovieRewardAppId() + ")"),
              sdk->calls().end());
    supply.reset();
    gold.reset();
    world.reset();
    World::finalize();
    frames(10);  // it finishes and closes
    EXPECT_EQ(save()->get(SaveKeys::GOLD, BigInt(0)), 0);
    EXPECT_EQ(supplies(), 0);
}

TEST_F(SupplyTest, AnExemptPlayerGetsTheVideoRewardWithoutAMovie) {
    exempt();
    take(8);
    tap(kYes);
    // The reward does not pass through the advertisement manager at all, which is also why the
    // game is not paused.
    EXPECT_FALSE(AdfuriManager::getInstance()->isInitialized());
    EXPECT_FALSE(TimeManager::getInstance()->isPaused());
    EXPECT_EQ(gold->getTrueGold(), 0) << "granted in the following frame";
    frames(1);
    EXPECT_EQ(gold->getTrueGold(), 2500);
    EXPECT_EQ(supplies(), 1);
    EXPECT_TRUE(sdk->calls().empty());
    expectWaitingAgain();
}

TEST_F(SupplyTest, AnExemptButBannedPlayerWatchesTheMovieFirst) {
    exempt();
    // The ban cancels the exemption, so the manager is initialised and the offer goes through a
    // real movie.
    save()->setBanned(true);
    EXPECT_TRUE(AdfuriManager::getInstance()->isInitialized());
    frames(1);
    take(8);
    tap(kYes);
    EXPECT_TRUE(TimeManager::getInstance()->isPaused());
    frames(2);
    // Without the ban the reward would have arrived after one frame; after two there is still
    // nothing, because the movie has to end first.
    EXPECT_EQ(gold->getTrueGold(), 0);
    frames(20);
    EXPECT_EQ(gold->getTrueGold(), 2500);
    // The pause that began with the tap is lifted once the movie is over and the reward is paid.
    EXPECT_FALSE(TimeManager::getInstance()->isPaused());
    expectWaitingAgain();
}

}  // namespace
