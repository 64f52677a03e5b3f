// The mission-clear sequence over a battle world with its own managers, the game's master data and
// assets, stepped as the game scene steps it: fanfare, ending, next-mission screen and the way back
// into the battle through the screen's start button.
#include "game/battle/WorldStateNextWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/Gold.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/Define.h"
#include "game/core/PauseType.h"
#include "game/core/SoundManager.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/WorldEntity.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/support/WorldTestSupport.h"

namespace {

// Both events land in one list in the order they are sent, so a single comparison checks which
// were sent and which came first.
class WorldStateNextWorldTest : public worldtest::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        EventManager::getInstance()->setEventHandler<MissionClearEvent>([this](auto) { events.push_back("clear"); });
        EventManager::getInstance()->setEventHandler<WorldUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            // A world update without a world is recorded as "world 0", so it fails the comparison
            // with a readable entry instead of dereferencing null.
            const WorldEntity* shown = std::static_pointer_cast<WorldUpdateEvent>(event)->world;
            events.push_back("world " + std::to_string(shown ? shown->id : 0));
        });
    }

    // The boss of `level` (the last of a world) was beaten: the battle starts at the next level.
    void beatBossOf(int level) {
        // The save has to be written before run(), which picks the opening state from it. One past
        // the stage count means the boss is already beaten, so level 10 with a boss at stage 11 is
        // saved as stage 12 and carried over to level 11, stage 1.
        save()->set("level", level);
        save()->set("stage", Define::getStageCount() + 1);
        world->run();
        // Drops what the start itself reported, so that newWorlds later holds just what the
        // sequence announces.
        newWorlds.clear();
    }
    // Null as soon as another state is installed, so the result may be dereferenced only while the
    // mission-clear sequence is current.
    std::shared_ptr<WorldStateNextWorld> state() {
        return std::dynamic_pointer_cast<WorldStateNextWorld>(world->getStateMachine().getState());
    }
    static bool played(const std::string& prefix) {
        const std::vector<std::string> files = playedFiles();
        // rfind with position 0 can match only at the start, which makes this a starts-with test:
        // "se/prestige" is found whatever ending the played file's name has.
        return std::any_of(files.begin(), files.end(),
                           [&](const std::string& file) { return file.rfind(prefix, 0) == 0; });
    }
    static boost::multiprecision::cpp_int worldsReached() {
        return PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS);
    }
    // Looked up afresh on each call and not cached, since the screen appears late and removes
    // itself; it is null before and after.
    NextMissionInfoLayer* screen() { return find<NextMissionInfoLayer>(); }
    // The player taps the start button once the transition has gone.
    void pressStart() {
        // A failed ASSERT leaves just this helper, not the test that called it, so the caller's
        // own checks still run afterwards.
        ASSERT_GT(framesUntil([this] { return find<TransitionPopup>() == nullptr; }), -1);
        engine::ui::Button* start = screen()->getNextButton();
        // The tap is sent through the input system at the button's place in world coordinates
        // rather than by calling the button, so a button that cannot be reached fails the next
        // check.
        engine::Input::tap(41, start->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f)));
        ASSERT_TRUE(screen()->isStarted()) << "the tap reached the start button";
    }

    std::vector<std::string> events;
};

TEST_F(WorldStateNextWorldTest, ClearingWorldOneShowsTheNextMissionScreenAndItsButtonResumesTheBattle) {
    // Level 10 is the last of world 1. The save moves on to level 11 straight away, while the
    // sequence that shows it has yet to run.
    beatBossOf(10);
    ASSERT_EQ(stateName(), "WorldStateNextWorld");
    EXPECT_EQ(save()->get("level", 1), 11);
    EXPECT_EQ(save()->get("stage", 1), 1);
    EXPECT_FALSE(TimeManager::getInstance()->backKeyAllowed);
    EXPECT_FALSE(TimeManager::getInstance()->isPaused()) << "the fanfare waits for the game scene's frame";
    ASSERT_EQ(world->uiActionQueue.size(), 1u);
    // Coins still on the field.
    world->getGoldManager()->spawnGold(300, 3, engine::Vec2(270.0f, 500.0f), Gold::GOLD, false, 0.0f);
    // Makes sure there is something to collect; without it the later check for an empty field
    // would prove nothing.
    ASSERT_EQ(world->getGoldManager()->getCoins().size(), 3u);

    frame();  // the queued fanfare runs
    EXPECT_TRUE(TimeManager::getInstance()->isPaused());
    EXPECT_EQ(events, (std::vector<std::string>{"clear"}));
    // The progress holds the number of the world reached, not a count of worlds cleared: clearing
    // world 1 gives 2.
    EXPECT_EQ(worldsReached(), 2) << "world 2 reached";
    EXPECT_FALSE(state()->getHasEnding());
    AnimationPopup* fanfare = state()->getFanfarePopup();
    ASSERT_NE(fanfare, nullptr);
    ASSERT_NE(fanfare->getPlayer(), nullptr);
    EXPECT_EQ(fanfare->getPlayer()->getPlayAnimeName(), "clear");
    ASSERT_NE(state()->getCover(), nullptr);
    // The cover is already in place when the fanfare starts, but fully transparent.
    EXPECT_EQ(state()->getCover()->getOpacity(), 0);
    EXPECT_EQ(depths[state()->getCover()], Define::ZORDER_FOREGROUND);

    // One second on the fanfare plays with the mission-complete sound.
    const int soundFrame = framesUntil([] { return played("se/missioncomplete"); });
    // One second is 30 frames of 1/30 s, and one frame has already been run above, which leaves
    // 29.
    EXPECT_NEAR(soundFrame, 29, 1);
    EXPECT_FALSE(played("se/prestige"));
    EXPECT_TRUE(fanfare->getPlayer()->isPlaying());
    EXPECT_TRUE(world->getGoldManager()->getCoins().empty()) << "every coin is collected during the sequence";
    // The two amounts agree once no coin is left whose gold is still to be shown.
    EXPECT_EQ(world->getGoldManager()->getShownGold(), world->getGoldManager()->getTrueGold());

    // The fanfare lasts two seconds; then the next-mission screen comes up behind a transition.
    const int screenFrame = framesUntil([this] { return screen() != nullptr; });
    // The fanfare's two seconds are 60 frames; the further four, give or take two, are the steps
    // around it.
    EXPECT_NEAR(screenFrame, 60 + 4, 2);
    EXPECT_EQ(depths[screen()], Define::ZORDER_FULLSCREEN + 99);
    ASSERT_NE(screen()->getWorld(), nullptr);
    EXPECT_EQ(screen()->getWorld()->id, 2);
    EXPECT_EQ(SoundManager::getInstance()->getBgmName(), NextMissionInfoLayer::kMusic);
    EXPECT_EQ(state()->getFanfarePopup(), nullptr);
    EXPECT_EQ(state()->getCover(), nullptr) << "no ending: the cover goes with the screen's arrival";
    EXPECT_TRUE(TimeManager::getInstance()->isPaused());

    // The screen stays until its button is pressed.
    for (int i = 0; i < 90; ++i) frame();
    // The 90 frames are three seconds, longer than the fanfare itself, so a screen that closed by
    // a timer of that length would be caught here.
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(stateName(), "WorldStateNextWorld");
    EXPECT_TRUE(TimeManager::getInstance()->backKeyAllowed) << "the transition allowed the back key again";

    pressStart();
    ASSERT_GT(framesUntil([this] { return stateName() != "WorldStateNextWorld"; }), -1);
    EXPECT_EQ(stateName(), "WorldStateNextStage");
    EXPECT_FALSE(TimeManager::getInstance()->isPaused());
    // The world update comes with the hand-over after the button, not with the change of the save:
    // the level was already 11 when the list held "clear" alone.
    EXPECT_EQ(events, (std::vector<std::string>{"clear", "world 2"}));
    EXPECT_EQ(newWorlds, (std::vector<std::string>{"background/bg_02.png bgm/world_02"}));
    frame();
    EXPECT_EQ(screen(), nullptr) << "the screen removed itself";
    // Two frames add up to about 0.067 s, so the wait of 0.08 s needs a third; the limit of five
    // leaves little slack for a longer wait.
    ASSERT_GT(framesUntil([this] { return stateName() == "WorldStateNormal"; }, 5), -1) << "after the 0.08-s wait";
    EXPECT_EQ(save()->get("level", 1), 11);
    EXPECT_EQ(save()->get("stage", 1), 1);
    EXPECT_FALSE(world->getEnemyManager()->getAliveEnemys().empty());
}

TEST_F(WorldStateNextWorldTest, AWorldOfClearTypeOneEndsWithThePrestigeSoundAndTheEnding) {
    beatBossOf(250);  // world 25 is cleared into world 26
    frame();
    ASSERT_TRUE(state()->getHasEnding());
    ASSERT_GT(framesUntil([] { return played("se/prestige"); }), -1);
    EXPECT_FALSE(played("se/missioncomplete"));

    ASSERT_GT(framesUntil([this] { return state()->getEndingPopup() != nullptr; }), -1);
    AnimationPopup* ending = state()->getEndingPopup();
    // The test keeps its own reference because it asks the popup for its parent after the state
    // has let go of it. Without it the node could be gone by then; release() below gives the
    // reference back.
    ending->retain();
    // The next-mission screen is added at 99 above the same base, so the ending lies over it.
    EXPECT_EQ(ending->getLocalZOrder(), Define::ZORDER_FULLSCREEN + 101);
    EXPECT_EQ(ending->getParent(), layer);
    EXPECT_EQ(ending->getPlayer()->getPlayAnimeName(), "clear");
    EXPECT_EQ(SoundManager::getInstance()->getBgmName(), "bgm/ending");
    EXPECT_EQ(state()->getCover(), nullptr) << "the ending takes the cover away";
    EXPECT_EQ(screen(), nullptr);

    // The ending plays for three seconds, then the screen of world 26.
    const int screenFrame = framesUntil([this] { return screen() != nullptr; });
    // Three seconds are 90 frames, and three more are allowed for the change to the screen.
    EXPECT_NEAR(screenFrame, 90 + 3, 2);
    EXPECT_EQ(ending->getParent(), nullptr);
    ending->release();
    EXPECT_EQ(state()->getEndingPopup(), nullptr);
    EXPECT_EQ(screen()->getWorld()->id, 26);
}

TEST_F(WorldStateNextWorldTest, TheWorldsReachedProgressOnlyRises) {
    // Clearing world 1 would report 2, as in the first test. A stored 5 is higher and has to
    // survive.
    PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS, 5);
    beatBossOf(10);
    frame();
    EXPECT_EQ(worldsReached(), 5);
}

TEST_F(WorldStateNextWorldTest, LeavingTheScreenAfterTheStateWasReplacedDoesNothing) {
    beatBossOf(10);
    ASSERT_GT(framesUntil([this] { return screen() != nullptr; }), -1);
    // The screen is already up and outlives the state that opened it, so its start button now
    // reports to a state that is no longer installed.
    world->getStateMachine().setState(std::make_shared<WorldStateNone>());
    pressStart();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(screen(), nullptr) << "the screen still ends";
    EXPECT_EQ(stateName(), "WorldStateNone");
    EXPECT_TRUE(TimeManager::getInstance()->isPaused()) << "nothing resumed the battle";
    // There is no "world 2" entry: the announcement belongs to the hand-over, which does not take
    // place.
    EXPECT_EQ(events, (std::vector<std::string>{"clear"}));
}

}  // namespace
