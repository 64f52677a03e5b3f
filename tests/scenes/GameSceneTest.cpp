// The battle screen over the build's master data, the shipped head-up display and the loopback game
// server, driven through the real world, the event bus and the engine's touch input: what each
// event changes on the display, one learned skill through the supply drop to its reward, the
// deferred UI-action queue, the scene's entry, the every-third-frame read-outs, the new-level
// tutorials, the boss stage, the prestige round trip, the language change and a missing layout.
#include "game/scenes/GameScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/LoadingBar.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/SupplyManager.h"
#include "game/battle/WorldState.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/Define.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/EnemyEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/core/events/SupplyEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/ShopItemModel.h"
#include "game/core/models/WorldModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/scenes/SplashScene.h"
#include "game/screens/SettingLayer.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "tests/scenes/GameSceneTestSupport.h"
#include "tools/assets/AssetPacker.h"

namespace {

using gamescenetest::GameSceneTest;
using BigInt = boost::multiprecision::cpp_int;
using Names = std::vector<std::string>;

// Filled by position below, so the order of the fields matters.
struct Product {
    std::string name, id, title, price, description;
};

// The beginner pack as the store would report it, so its offer can show.
void knowTheBeginnerPack() {
    ShopItemModel::getInstance()->setEntitys(
        std::vector<Product>{{"diamond8", Define::beginner_item, "Beginner pack", "$0.99", "Diamonds x 1600"}});
}

// The enemies of the current group that still exist.
std::vector<std::shared_ptr<Enemy>> groupOf(World& battle) {
    // The manager's list holds weak pointers, and enemies that are gone are skipped. The returned
    // pointers keep their enemies alive as long as the vector exists, so callers use it briefly.
    // The result can be empty, so a caller that takes front() must know that a group is there.
    std::vector<std::shared_ptr<Enemy>> group;
    for (const auto& weak : battle.getEnemyManager()->getEnemys())
        if (auto enemy = weak.lock()) group.push_back(std::move(enemy));
    return group;
}

// Does nothing when the node is null or not a loading bar; the check of the percentage that
// follows is what fails then.
void setPercent(engine::Node* bar, float percent) {
    if (auto* loading = dynamic_cast<engine::ui::LoadingBar*>(bar)) loading->setPercent(percent);
}

// -1 is no percentage a bar shows, so a missing or different node fails the comparison instead of
// crashing.
float percentOf(engine::Node* bar) {
    auto* loading = dynamic_cast<engine::ui::LoadingBar*>(bar);
    return loading != nullptr ? loading->getPercent() : -1.0f;
}

// A missing sprite or texture gives an empty path, so a check for a file name at its end fails
// cleanly.
std::string textureOf(const engine::Sprite* sprite) {
    if (sprite == nullptr || sprite->getTexture() == nullptr) return "";
    return sprite->getTexture()->getPath();
}

// Hires heroes as the hero menu does: saved levels, spawned when the world runs.
void hire(int id, int level) {
    // Writes the save only, so it has to run before start(); the heroes come from these levels
    // once the world runs.
    SaveDataManager::getInstance()->setWithId("npc_level_", level, id);
    SaveDataManager::getInstance()->setWithId("npc_hp_level_", 1, id);
}

// ---- events on the display ----

TEST_F(GameSceneTest, EachEventChangesWhatTheDisplayShows) {
    // Levels 5 and 3: their sum of 8 is what the hero-level achievement is checked against below.
    hire(1, 5);
    hire(2, 3);
    ASSERT_NE(start(), nullptr);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    // The cases below take front() of the group, so the test stops here if no group appears in
    // time.
    ASSERT_NE(framesUntil([&] { return !groupOf(*battle).empty(); }), -1) << "the first group spawns";
    BigInt spawned = 0;
    for (const auto& enemy : groupOf(*battle)) spawned += enemy->getHp();
    EXPECT_EQ(textOf(hud("enemy_current_hp_text")), Util::cppIntToSymbol(spawned)) << "the world's own spawn";
    frames(3);
    engine::ui::Button* supply = game->getSupplyButton();
    auto* glow = dynamic_cast<engine::Sprite*>(supply->getChildByName("eff_wait"));
    ASSERT_NE(glow, nullptr);

    // The cases share one scene and build on each other: the alert and the taking need the drop
    // before them, and the group with no full HP relies on the hit case having set the others to
    // 0. Reordering them changes what they test. An ASSERT inside a lambda leaves just that
    // lambda, so the check still runs after a failed act.
    const struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    } cases[] = {
        {"a stage discount redraws the stage counter", [] { post<StageDiscountEvent>(3); },
         [&] { EXPECT_EQ(textOf(game->getStageLabel()), "3/10"); }},
        {"a discount past the last normal stage shows it as the last", [] { post<StageDiscountEvent>(12); },
         [&] { EXPECT_EQ(textOf(game->getStageLabel()), "10/10"); }},
        {"a supply drop brings the button in after 0.6 s",
         [&] {
             // 15 frames are 0.5 s, just short of the delay; the 6 after them make 0.7 s, past it.
             post<SupplyDropEvent>();
             frames(15);
             EXPECT_FALSE(supply->isVisible() && supply->getOpacity() > 0) << "not before 0.6 s";
             frames(6);
         },
         [&] {
             EXPECT_TRUE(supply->isVisible());
             EXPECT_EQ(supply->getOpacity(), 255);
             EXPECT_EQ(glow->getColor(), engine::Color3B(255, 255, 255));
         }},
        {"the supply alert turns the glow red and leaves the button", [&] { post<SupplyAlertEvent>(); },
         [&] {
             EXPECT_EQ(glow->getColor(), engine::Color3B(244, 0, 0));
             EXPECT_TRUE(supply->isVisible());
         }},
        {"taking the supply fades the button out",
         [&] {
             post<SupplyGetEvent>();
             frames(18);
         },
         [&] { EXPECT_FALSE(supply->isVisible()); }},
        {"a drop left untaken fades out in 0.2 s",
         [&] {
             post<SupplyDropEvent>();
             frames(21);
             ASSERT_TRUE(supply->isVisible());
             post<SupplyDropEndEvent>();
             // 8 frames are about 0.27 s, a little more than the 0.2 s of the fade.
             frames(8);
         },
         [&] { EXPECT_FALSE(supply->isVisible()); }},
        {"a diamond item slides in the committed diamond count",
         [] {
             store()->setDiamondCount(1234);
             // Without the commit the new count would exist only as an uncommitted change, and the
             // panel is expected to show the committed one.
             store()->confirmSQLite();
             post<DiamondItemGetEvent>();
         },
         [&] { EXPECT_EQ(textOf(hud("slidein_diamond")->getChildByName("num")), "1234"); }},
        {"a relic item slides in the relic count in full",
         [] {
             // 24 digits are beyond 64 bits, so the count has to stay a big integer all the way to
             // the label. Unlike the HP and damage texts, it is not shortened with a symbol.
             store()->setRelicCount(BigInt("123456789012345678901234"));
             post<RelicItemGetEvent>();
         },
         [&] {
             engine::Node* panel = hud("slidein_relic");
             EXPECT_EQ(textOf(panel->getChildByName("num")), "123456789012345678901234");
             // 83 frames are about 2.77 s, past the 2.6 s the whole slide takes, so the panel is
             // back at its resting place.
             frames(83);  // 0.3 s in, 2 s, 0.3 s out
             EXPECT_FLOAT_EQ(panel->getPosition().x, 660.0f);
         }},
        {"a hero level-up raises the hero-level achievement to the heroes' sum",
         [&] {
             // Starting from 0, the value 8 can come only from the event. The 6 read back below is
             // this same achievement by number.
             PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_NPC_LEVELS, 0);
             post<NpcLevelupEvent>(battle->getNpcManager()->getNpcs().front());
         },
         [] { EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(6), 8); }},
        {"a lower sum leaves a higher progress alone",
         [&] {
             // 100 is above the heroes' sum of 8, so writing the sum without comparing would show
             // as a drop.
             PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_NPC_LEVELS, 100);
             post<NpcLevelupEvent>(battle->getNpcManager()->getNpcs().front());
         },
         [] { EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(6), 100); }},
        {"a new group shows its HP and a full bar",
         [&] {
             // Moved away from full first, so that the 100 checked afterwards has to come from the
             // event.
             setPercent(hud("enemy_total_hp"), 5);
             post<EnemyGroupSpawnEvent>(groupOf(*battle));
         },
         [&] {
             BigInt sum = 0;
             for (const auto& enemy : groupOf(*battle)) sum += enemy->getHp();
             EXPECT_EQ(textOf(hud("enemy_current_hp_text")), Util::cppIntToSymbol(sum));
             EXPECT_TRUE(hud("enemy_current_hp_text")->isVisible());
             EXPECT_EQ(percentOf(hud("enemy_total_hp")), 100.0f);
         }},
        {"a hit sets both bars to the share left and flashes the damage bar",
         [&] {
             std::vector<std::shared_ptr<Enemy>> group = groupOf(*battle);
             // A known full HP for each enemy makes the share computable: a group of three has
             // 1200 in total.
             for (const auto& enemy : group) enemy->getEnemyData()->maxHp = 400;
             // The others are emptied first so that the front enemy alone holds what is left. No
             // event is posted by the test here; changing the HP is what has to reach the display.
             for (const auto& enemy : group) enemy->setHp(0);
             group.front()->setHp(100 * static_cast<int>(group.size()) + 3);
         },
         [&] {
             // The division drops the fraction, and the extra 3 HP make sure there is one. One
             // enemy has 103 of 400, which is 25.75 and shows as 25; three have 303 of 1200, which
             // is 25.25 and also shows as 25.
             const int size = static_cast<int>(groupOf(*battle).size());
             const int percent = (100 * size + 3) * 100 / (400 * size);
             EXPECT_EQ(percentOf(hud("enemy_total_hp")), static_cast<float>(percent));
             EXPECT_EQ(percentOf(hud("enemy_total_hp_damage")), static_cast<float>(percent));
             EXPECT_EQ(textOf(hud("enemy_current_hp_text")), Util::cppIntToSymbol(100 * size + 3));
             // Hidden directly after the hit and visible within three frames: the damage bar
             // blinks, so it has to be looked at in both moments.
             EXPECT_FALSE(hud("enemy_total_hp_damage")->isVisible());
             frames(3);
             EXPECT_TRUE(hud("enemy_total_hp_damage")->isVisible());
             EXPECT_TRUE(hud("ui_game_progressbar_enemy_bg_flash")->isVisible());
         }},
        {"a group whose full HP sums to 0 shows 0 % and 0",
         [&] {
             // A full HP of 0 would be the divisor of the share. The display has to give 0 without
             // dividing, and setting the front enemy's HP makes it redraw.
             for (const auto& enemy : groupOf(*battle)) enemy->getEnemyData()->maxHp = 0;
             groupOf(*battle).front()->setHp(0);
         },
         [&] {
             EXPECT_EQ(percentOf(hud("enemy_total_hp")), 0.0f);
             EXPECT_EQ(percentOf(hud("enemy_total_hp_damage")), 0.0f);
             EXPECT_EQ(textOf(hud("enemy_current_hp_text")), "0");
         }},
        {"the boss countdown truncates to the tenth (9.99 s)", [] { post<BossTimerUpdateEvent>(9.99f); },
         [&] {
             // Rounding would show 10.0 here, and 0.1 for the 0.05 s of the next case.
             EXPECT_EQ(textOf(game->getBossTimerLabel()), "9.9");
             EXPECT_TRUE(game->getBossTimerLabel()->isVisible());
             EXPECT_TRUE(hud("ui_game_progressbar_time")->isVisible());
             // The bar uses the exact time rather than the truncated one in the text, as a share
             // of the full boss time.
             EXPECT_NEAR(percentOf(hud("ui_game_progressbar_time")), 9.99f / Define::getBossTime() * 100, 0.01f);
         }},
        {"the boss countdown's last tenth (0.05 s)", [] { post<BossTimerUpdateEvent>(0.05f); },
         [&] { EXPECT_EQ(textOf(game->getBossTimerLabel()), "0.0"); }},
        {"a new world clears the full-screen count, allows the back key and shows its name",
         [&] {
             // Both states are set the wrong way round first, so the event has something to undo.
             TimeManager::getInstance()->addFullscreen(game);
             TimeManager::getInstance()->backKeyAllowed = false;
             post<WorldUpdateEvent>(WorldModel::getInstance()->getByLevel(11));
         },
         [&] {
             EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());
             EXPECT_TRUE(TimeManager::getInstance()->backKeyAllowed);
             const engine::SpriteFrame* frame = game->getWorldNameSprite()->getSpriteFrame();
             ASSERT_NE(frame, nullptr);
             EXPECT_EQ(frame->getName(), WorldModel::getInstance()->getByLevel(11)->resource);
             // Finds the cover by its layer order and type, and gives null once it has been
             // removed.
             auto blackCover = [this] {
                 for (engine::Node* child : game->getChildren())
                     if (child->getLocalZOrder() == Define::ZORDER_FOREGROUND &&
                         dynamic_cast<engine::LayerColor*>(child) != nullptr)
                         return child;
                 // The cast keeps both returns of the lambda at one type; a bare nullptr would not
                 // compile with the deduced return type.
                 return static_cast<engine::Node*>(nullptr);
             };
             ASSERT_NE(blackCover(), nullptr);
             EXPECT_EQ(blackCover()->getOpacity(), 255);
             // 10 frames are 0.33 s, just over the length of the fade.
             frames(10);
             EXPECT_EQ(blackCover(), nullptr) << "the cover fades out in 0.3 s and goes";
         }},
        {"a claimable achievement shows the badge",
         [] {
             store()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS, BigInt("1000000000000"));
             post<AchievementNoticeUpdateEvent>();
         },
         [&] {
             EXPECT_TRUE(game->getHudLayer()
                             ->getChildByName("ui_game_btn_achievement")
                             ->getChildByName("ui_common_exclamation")
                             ->isVisible());
         }},
        {"once nothing is claimable the badge goes",
         [] {
             // Covers the whole range of types, since a single claimable one would keep the badge.
             // The huge tap count from the case before is still stored, so it has to be settled
             // here as well.
             for (int type = PlayerAchievement::FIRST_TYPE; type <= PlayerAchievement::LAST_TYPE; ++type)
                 store()->setAchievementAcquired(type, 1000);
             post<AchievementNoticeUpdateEvent>();
         },
         [&] {
             EXPECT_FALSE(game->getHudLayer()
                              ->getChildByName("ui_game_btn_achievement")
                              ->getChildByName("ui_common_exclamation")
                              ->isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        c.check();
    }
}

// ---- one learned skill, end to end ----

TEST_F(GameSceneTest, ALearnedSkillLeadsThroughItsTutorialAndTheSupplyDropToTheRewardAchievement) {
    // Marks the page as unread, so that learning the skill has a tutorial to queue.
    markShown(TUTORIAL_PLAYER_SKILLS, 0);
    // Video rewards come at once for this player, whatever the supply draws.
    store()->addPurchasedNum(kvlma::settings::packageId() + ".diamond3");
    ASSERT_NE(start(), nullptr);
    frames(30);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    ASSERT_EQ(queued(), 0u);
    // Read before anything happens, because the end of the test checks for exactly one more.
    const BigInt taken = PlayerAchievement::getInstance()->getAchievementProgress(11);

    // Learned as the player menu does it: the level saved, the news posted, then the skill registered.
    store()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, 1);
    post<NewPlayerSkillGetEvent>(1);
    battle->getPlayerManager()->updatePlayerSkills();
    EXPECT_EQ(queued(), 1u) << "the skills tutorial";
    // The full 4 s are set as soon as the skill is registered, and they must not run down while
    // the tutorial is open.
    EXPECT_FLOAT_EQ(battle->getSupplyManager()->getTimer(), 4.0f);
    frames(1);
    EXPECT_EQ(game->getSkillButton(0)->getOpacity(), 255) << "the skill button shows the learned skill";
    EXPECT_FALSE(game->getSkillButton(0)->getChildByName("disabled")->isVisible());

    // The scene runs the tutorial; the supply cycle waits until it was read.
    TimeManager* time = TimeManager::getInstance();
    ASSERT_NE(framesUntil([time] { return time->isPaused(); }, 40), -1);
    frames(4);
    auto* help = scenetest::findInRunningScene<DatabasePopup>();
    ASSERT_NE(help, nullptr);
    // 150 frames are 5 s, longer than the 4 s cycle, so a timer that went on running would have
    // dropped the supply by now.
    frames(150);
    EXPECT_FLOAT_EQ(battle->getSupplyManager()->getTimer(), 4.0f) << "no drop while the page is open";
    tap(help->getController()->getChildByName("close"));
    ASSERT_NE(framesUntil([time] { return !time->isPaused(); }, 30), -1);
    // By the time the page is closed it is stored as read, so it will not be queued again.
    EXPECT_EQ(store()->getWithId(SaveKeys::TUTORIAL_, 0, TUTORIAL_PLAYER_SKILLS), 1);

    // 4 s later the drop comes, and its button 0.6 s after that.
    engine::ui::Button* button = game->getSupplyButton();
    // Visibility alone is not enough: the button can be visible while still fading in. 4 s and 0.6
    // s make 4.6 s, or 138 frames, and the bounds allow a few frames on either side.
    const int wait = framesUntil([button] { return button->isVisible() && button->getOpacity() == 255; }, 200);
    EXPECT_GE(wait, 135);
    EXPECT_LE(wait, 142);
    ASSERT_EQ(battle->getSupplyManager()->getSupplyState(), SupplyManager::STATE_DROPPED);

    // A finger on the button takes the drop and shows its reward.
    engine::Input::tap(5, button->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    // Checked without a frame in between: the touch itself takes the drop.
    EXPECT_EQ(battle->getSupplyManager()->getSupplyState(), SupplyManager::STATE_TAKEN);
    CustomDialog* reward = scenetest::findInRunningScene<CustomDialog>();
    ASSERT_NE(reward, nullptr);
    frames(10);
    // The reward can come with a single OK or with a yes and no, so the button that is shown
    // decides which one to press.
    tap(reward->getOkButton()->isVisible() ? reward->getOkButton() : reward->getYesButton());
    frames(35);
    // The achievement counts the reward once it is given, and the cycle returns to idle, ready for
    // the next drop.
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(11), taken + 1);
    EXPECT_EQ(battle->getSupplyManager()->getSupplyState(), SupplyManager::STATE_IDLE);
}

// ---- the deferred UI-action queue ----

TEST_F(GameSceneTest, TheDeferredQueueRunsOneActionPerFrameAndNoneWhileFullScreenOrPaused) {
    ASSERT_NE(start(), nullptr);
    frames(3);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    ASSERT_EQ(queued(), 0u);
    std::vector<std::string> ran;
    // This action adds another to the queue while it runs, so the queue must cope with growing
    // during a call. The new one goes to the end: a, b, c and not a, c, b.
    battle->uiActionQueue.push_back([&] {
        ran.push_back("a");
        battle->uiActionQueue.push_back([&] { ran.push_back("c"); });
    });
    battle->uiActionQueue.push_back([&] { ran.push_back("b"); });

    TimeManager* time = TimeManager::getInstance();
    time->addFullscreen(game);
    frames(5);
    EXPECT_TRUE(ran.empty()) << "a full-screen layer is open";
    // The full-screen layer is taken away before the pause begins, so each of the two holds the
    // queue back on its own.
    time->removeFullscreen(game);
    time->pause(PAUSE_AD_MOVIE);
    frames(5);
    EXPECT_TRUE(ran.empty()) << "a pause is active";
    EXPECT_EQ(std::string(battle->getStateMachine().getState()->getName()), "WorldStateNormal") << "the battle goes on";
    time->unpause(PAUSE_AD_MOVIE);

    frames(1);
    // Three actions take three frames. Running the whole queue in one frame could open several
    // dialogs on top of each other.
    EXPECT_EQ(ran, (Names{"a"}));
    EXPECT_EQ(queued(), 2u) << "the action queued during the call waits behind b";
    frames(1);
    EXPECT_EQ(ran, (Names{"a", "b"}));
    frames(1);
    EXPECT_EQ(ran, (Names{"a", "b", "c"}));
    EXPECT_EQ(queued(), 0u);
}

// ---- entering the stage ----

TEST_F(GameSceneTest, TheFirstEntryQueuesTheOpeningTutorialInsteadOfOfflineGold) {
    markShown(TUTORIAL_OPENING, 0);
    // The clock goes back an hour, the start of the time away is stored, and the clock returns.
    // This gives 3600 s away without waiting. updateNow() has to follow the first move so that the
    // game's own time agrees with the clock.
    clock->advanceSeconds(-3600);
    Util::updateNow();
    store()->setBackGroundStartTime();
    clock->advanceSeconds(3600);
    const auto away = store()->getBackGroundStartTime();

    ASSERT_NE(start(), nullptr);
    // An unchanged start time shows that the hour was neither paid nor dropped: it is still there
    // for a later entry.
    EXPECT_EQ(store()->getBackGroundStartTime(), away) << "the time away is not processed";
    // drainQueue() runs what is queued and names what each action showed, in order; "-" stands for
    // an action that showed nothing.
    EXPECT_EQ(drainQueue(), (Names{"tutorial 0"})) << "no interstitial either";
}

TEST_F(GameSceneTest, AfterAPrestigeThePrestigeTutorialIsQueued) {
    // One prestige, while the opening tutorial counts as read: the entry then picks number 11.
    store()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, 1);
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(drainQueue(), (Names{"tutorial 11"}));

    // Once read, the next entry processes the time away instead.
    kvlma::test::runSceneWithLayer();
    frames(1);
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(drainQueue(), (Names{"-"})) << "the interstitial's turn (too early in the game to show one)";
}

TEST_F(GameSceneTest, OtherwiseTheTimeAwayBringsOfflineGoldAndAnInterstitialIsReserved) {
    store()->set(SaveKeys::LEVEL, 5);
    clock->advanceSeconds(-3600);
    Util::updateNow();
    store()->setBackGroundStartTime();
    clock->advanceSeconds(3600);
    // Needed again after the clock's second move; otherwise the game would still see the earlier
    // hour and find no time away.
    Util::updateNow();

    ASSERT_NE(start(), nullptr);
    // The stored start moves up to the present, within a second, so the hour just processed is not
    // counted again at the next entry.
    EXPECT_NEAR(std::chrono::duration<double>(store()->getBackGroundStartTime().time_since_epoch()).count(),
                Util::now(), 1.0);
    // The gold is queued ahead of the interstitial, and both wait for their own frame.
    EXPECT_EQ(queued(), 2u);
    EXPECT_EQ(drainQueue(), (Names{"offline gold", "-"}));
}

TEST_F(GameSceneTest, EnteringStartsTheBattleAndTheMenuBarAndEnablesTouchesHalfASecondLater) {
    ASSERT_NE(start(), nullptr);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    MainMenuLayer* menu = nullptr;
    // The menu is found by its type among the scene's children, as its order is what gets checked
    // next.
    for (engine::Node* child : game->getChildren())
        if (auto* found = dynamic_cast<MainMenuLayer*>(child)) menu = found;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getLocalZOrder(), Define::ZORDER_MENU);
    EXPECT_EQ(game->getHudLayer()->getLocalZOrder(), Define::ZORDER_HUD);
    // No event exists on the server in this test, so the button has no reason to show.
    EXPECT_FALSE(game->getRankingButton()->isVisible());
    // What only a boss stage, an escape, a drop or a hit brings up is hidden at rest.
    for (const char* name :
         {"boss_battle_button", "boss_escape_button", "boss_button_flash", "ui_game_btn_supply",
          "ui_game_progressbar_time", "enemy_total_hp_damage", "ui_game_progressbar_enemy_bg_flash"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(hud(name)->isVisible());
    }

    // The pair of checks brackets the half second: still off at 0.47 s, on two frames later at
    // about 0.53 s.
    EXPECT_FALSE(battle->touchEnabled);
    frames(13);  // 0.47 s
    EXPECT_FALSE(battle->touchEnabled);
    frames(2);
    EXPECT_TRUE(battle->touchEnabled);
}

// ---- the frame ----

TEST_F(GameSceneTest, EveryThirdFrameRefreshesTheDamageReadOutsPostsTheTapDamageAndKeepsTheDpsAchievement) {
    // Saved before the start so that the heroes deal damage; the test asserts further down that
    // their total is above 0, as a read-out of 0 would prove little.
    hire(1, 30);
    hire(2, 20);
    std::vector<BigInt> posted;
    ASSERT_NE(start(), nullptr);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    // The returned id is needed to take the handler off again at the end: it writes into a local
    // vector that is gone after the test.
    const std::uint64_t listening =
        EventManager::getInstance()->setEventHandler<PlayerDmgEvent>([&posted](std::shared_ptr<EventBase> event) {
            posted.push_back(std::static_pointer_cast<PlayerDmgEvent>(event)->dmg);
        });
    // Reset after the start, so the value found later was written by the frames below.
    PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_DPS, 0);

    // Any 9 frames in a row hold three refreshes, wherever the scene's frame counter stands at
    // this point.
    frames(9);
    EXPECT_EQ(posted.size(), 3u);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), battle->getPlayerDmg());
    ASSERT_NE(game->getDmgLabel(), nullptr);
    ASSERT_NE(game->getDpsLabel(), nullptr);
    ASSERT_NE(game->getAtkLabel(), nullptr);
    EXPECT_EQ(textOf(game->getDmgLabel()), Util::cppIntToSymbol(battle->getPlayerDmg()));
    EXPECT_EQ(textOf(game->getAtkLabel()), Util::cppIntToSymbol(battle->getNpcTotalDps()));
    EXPECT_EQ(game->getAtkLabel()->getPosition(), hud("atk_base_position")->getPosition());
    ASSERT_GT(battle->getNpcTotalDps(), 0);
    // Number 4 is the DPS achievement set to 0 above; it has risen to the heroes' total.
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(4), battle->getNpcTotalDps());

    // Ten times 2^100 is far above what these heroes reach, so a plain overwrite would lower it
    // and be noticed.
    PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_DPS, BigInt("10") << 100);
    const BigInt heroesBefore = battle->getNpcTotalDps();
    // One more level changes the heroes' total, and three frames are sure to contain a refresh
    // that has to pick it up.
    battle->getNpcManager()->getNpcs().front().lock()->appendLevel(1);
    frames(3);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(4), BigInt("10") << 100) << "never lowered";
    ASSERT_NE(battle->getNpcTotalDps(), heroesBefore);
    EXPECT_EQ(textOf(game->getAtkLabel()), Util::cppIntToSymbol(battle->getNpcTotalDps())) << "a changed amount shows";
    EventManager::getInstance()->removeEventHandler<PlayerDmgEvent>(listening);
}

TEST_F(GameSceneTest, NewLevelsQueueTheVideoTutorialTheReviewRequestAndTheBeginnerOffer) {
    // The offer depends on a known shop item, so without this the cases expecting "tutorial 32"
    // could not be met.
    knowTheBeginnerPack();
    ASSERT_NE(start(), nullptr);
    frames(3);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    // Clears what entering the stage has queued, so it does not mix with the result of the first
    // case.
    drainQueue();
    // The levels lie around the limits. Without a prestige 40 brings nothing, 45 brings number 33
    // and 51 adds 32. After a prestige 10 brings nothing, 11 brings 34 and 21 adds 9 and 32, so
    // number 32 comes earlier there: level 21 without a prestige gives just 9. The names are
    // listed in the order in which they must be queued.
    const struct Case {
        int prestiges;
        int level;
        bool videoTutorialShown;
        Names shown;
    } cases[] = {
        {0, 40, true, {}},
        {0, 45, true, {"tutorial 33"}},
        {0, 51, true, {"tutorial 33", "tutorial 32"}},
        {0, 21, false, {"tutorial 9"}},
        {1, 10, false, {}},
        {1, 11, false, {"tutorial 34"}},
        {1, 21, false, {"tutorial 9", "tutorial 34", "tutorial 32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.prestiges);
        store()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, c.prestiges);
        // One scene serves all the cases, so pages read in an earlier case are marked unread
        // again.
        for (int type : {TUTORIAL_BEGINNER, TUTORIAL_RATING, TUTORIAL_RATING_PRESTIGE}) markShown(type, 0);
        markShown(TUTORIAL_VIDEO_BONUS, c.videoTutorialShown ? 1 : 0);
        store()->set(SaveKeys::LEVEL, c.level);
        store()->set(SaveKeys::STAGE, 1);
        // Called directly after writing level and stage, which spares playing up to them.
        battle->stageUpdated();
        EXPECT_EQ(drainQueue(), c.shown);
        // Shown once, never queued again.
        battle->stageUpdated();
        // Level and stage are the same as before, so an empty queue shows that the pages now count
        // as read.
        EXPECT_EQ(queued(), 0u);
    }
    EXPECT_TRUE(game->getVideoRewardButton()->isVisible()) << "the video button comes with its tutorial";
}

TEST_F(GameSceneTest, TheBossStageRunsItsSoundAndButtonsAndReachingItNormallyHidesTheEscapeButtons) {
    // The save stands on the boss stage itself. The escape flag must be 0 here, as a stored escape
    // would bring up the revenge button instead of the fight.
    store()->set(SaveKeys::LEVEL, 10);
    store()->set(SaveKeys::STAGE, Define::getStageCount());
    store()->set(SaveKeys::IS_BOSS_ESCAPE, 0);
    const LevelEntity* level = LevelModel::getInstance()->get(10);
    ASSERT_NE(level, nullptr);
    // The check of the background below needs a level with a boss picture of its own, so the test
    // stops if the data names none.
    ASSERT_NE(level->boss_bg_resource, "NULL");
    ASSERT_NE(start(), nullptr);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    engine::Node* battleButton = hud("boss_battle_button");
    engine::Node* escapeButton = hud("boss_escape_button");
    engine::Node* flash = hud("boss_button_flash");
    // Drops the sounds of the entry, so the list below begins with the boss stage.
    started();

    ASSERT_NE(framesUntil([&] { return battle->isInBossStage(); }), -1);
    // -1 means that no boss loop is running.
    EXPECT_NE(game->getBossLoopSeId(), -1);
    const Names sounds = started();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), level->se_boss_loop + "(loop)"), sounds.end());
    EXPECT_TRUE(escapeButton->isVisible());
    EXPECT_FALSE(battleButton->isVisible());
    EXPECT_FALSE(game->getStageLabel()->isVisible());
    // Only the end of the path is compared, because the directory in front depends on the search
    // paths.
    EXPECT_EQ(textureOf(game->getBackground()).ends_with(level->boss_bg_resource), true)
        << textureOf(game->getBackground());
    frames(5);
    EXPECT_TRUE(game->getBossTimerLabel()->isVisible());

    // Escape: the loop stops, the blinking revenge button comes, the world's picture returns.
    const int loop = game->getBossLoopSeId();
    frames(15);
    tap(escapeButton);
    EXPECT_FALSE(battle->isInBossStage());
    const std::vector<int> stopped = stoppedIds();
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), loop), stopped.end());
    EXPECT_EQ(game->getBossLoopSeId(), -1);
    EXPECT_FALSE(escapeButton->isVisible());
    EXPECT_TRUE(battleButton->isVisible());
    EXPECT_TRUE(flash->isVisible());
    EXPECT_FALSE(game->getBossTimerLabel()->isVisible());
    EXPECT_FALSE(hud("ui_game_progressbar_time")->isVisible());
    EXPECT_TRUE(textureOf(game->getBackground()).ends_with(WorldModel::getInstance()->getByLevel(10)->background));
    frames(10);
    EXPECT_TRUE(battleButton->isVisible()) << "the stage before the boss keeps the revenge button";
    // The flash blinks by opacity, so being visible alone would not show that it can be seen.
    EXPECT_NE(flash->getOpacity(), 0);

    // Revenge: the boss stage is reached normally, which hides every boss button.
    ASSERT_NE(
        framesUntil([&] { return std::string(battle->getStateMachine().getState()->getName()) == "WorldStateNormal"; }),
        -1);
    // Emptied again, so the loop found after the revenge cannot be the one from the first fight.
    started();
    tap(battleButton);
    // The display changes with the tap itself, before any further frame; the boss stage follows
    // some frames later.
    EXPECT_TRUE(game->getStageLabel()->isVisible());
    EXPECT_FALSE(battleButton->isVisible());
    EXPECT_FALSE(escapeButton->isVisible());
    EXPECT_FALSE(flash->isVisible());
    ASSERT_NE(framesUntil([&] { return battle->isInBossStage(); }), -1);
    const Names again = started();
    EXPECT_NE(std::find(again.begin(), again.end(), level->se_boss_loop + "(loop)"), again.end());
}

TEST_F(GameSceneTest, AnEarlierEscapeShowsTheBlinkingRevengeButtonAtSetUp) {
    // The flag and the stage before the boss together are the save as an escape leaves it.
    store()->set(SaveKeys::IS_BOSS_ESCAPE, 1);
    store()->set(SaveKeys::STAGE, Define::getStageCount() - 1);
    ASSERT_NE(start(), nullptr);
    EXPECT_TRUE(hud("boss_battle_button")->isVisible());
    EXPECT_TRUE(hud("boss_button_flash")->isVisible());
    EXPECT_FALSE(hud("boss_escape_button")->isVisible());
    // The stage counter stays hidden while the revenge button is offered.
    EXPECT_FALSE(game->getStageLabel()->isVisible());
}

// ---- leaving ----

TEST_F(GameSceneTest, APrestigeLeadsThroughTheSplashToANewGameSceneWithoutTheOldOnesHandlers) {
    // The way back leads through the splash, so before the prestige an empty catalog is written
    // and the asset address is pointed at the loopback server.
    assets::writeCatalog({}, tempPath() / "assets" / "catalog.json");
    kvlma::settings::overrideAssetServerUrl(server->assetBaseUrl());
    ASSERT_NE(start(), nullptr);
    frames(20);
    std::shared_ptr<World> battle = world();
    ASSERT_TRUE(battle);
    // Weak on purpose, and the test's own strong pointer is released right after the prestige.
    // Holding on to it would keep the old battle alive and the check for its end could never pass.
    const std::weak_ptr<World> oldWorld = battle;
    battle->prestige();
    battle.reset();
    ASSERT_NE(framesUntil([] { return scenetest::findInRunningScene<SplashScene>() != nullptr; }, 900), -1);
    // The pointer belongs to the scene that has just gone; it is set again once the new scene
    // runs.
    game = nullptr;
    EXPECT_TRUE(oldWorld.expired()) << "the old battle went with its scene";
    EXPECT_TRUE(World::getInstance().expired());
    EXPECT_EQ(store()->get(SaveKeys::IS_FIRST_BOOT, -1), 2);
    // Between two game scenes there may be no bus at all, so it is tested before use. The events
    // are ones the old scene listened to, and a handler left behind would be called on a destroyed
    // object.
    if (EventManager* bus = EventManager::getInstance()) {
        bus->sendEvent(std::make_shared<StageDiscountEvent>(4));
        bus->sendEvent(std::make_shared<EnemyStatusUpdateEvent>(std::weak_ptr<Enemy>()));
    }

    // Straight on to the battle this time (the class selection has its own tests).
    store()->set(SaveKeys::IS_FIRST_BOOT, 1);
    ASSERT_NE(framesUntil([] { return GameScene::getRunning() != nullptr; }, 900), -1);
    game = GameScene::getRunning();
    frames(3);
    ASSERT_TRUE(world());
    EXPECT_EQ(EventManager::getInstance() != nullptr, true);

    // Events only the old scene handled reach nothing of it (the address sanitizer would see it).
    post<StageDiscountEvent>(4);
    post<BossTimerUpdateEvent>(3.0f);
    post<BackgroundEvent>();
    post<NewPlayerSkillGetEvent>(2);
    frames(3);
    // The new scene shows the posted values, so its own handlers are in place and the events did
    // get through.
    EXPECT_EQ(textOf(game->getStageLabel()), "4/10");
    EXPECT_EQ(textOf(game->getBossTimerLabel()), "3.0");
    // The override lives outside this test's objects, so it is taken back for the tests that
    // follow.
    kvlma::settings::overrideAssetServerUrl("");
}

// A game scene made while the old one still runs (it goes at the frame's boundary) keeps its own
// battle: the old scene's end takes neither the new world nor the new bus with it.
// The menus, dialogs and the hero skill information look their thumbnails up in sheets that the
// battle screen has loaded by the time they open.
TEST_F(GameSceneTest, TheThumbnailSheetsAreLoadedWithTheBattleScreen) {
    ASSERT_NE(start(), nullptr);
    // One picture stands for each sheet, and the lookup gives null if its sheet is not loaded. No
    // further frame is run, so the loading has to be part of the start.
    for (const char* frame : {"player_thumb/player_thumb_0.png", "hero_thumb/hero_thumb_0.png",
                              "artifacts_thumb/artifacts_thumb_1.png", "kvl_thumb/kvl_thumb_1.png"})
        EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame), nullptr) << frame;
}

TEST_F(GameSceneTest, AGameSceneReplacedByANewOneLeavesItsBattleToTheNewOne) {
    ASSERT_NE(start(), nullptr);
    frames(3);
    // Weak, so that the test does not keep the old battle alive itself.
    const std::weak_ptr<World> oldWorld = world();
    // createScene() builds the new scene and battle at once, while the old scene goes at the next
    // frame. Until then both exist, which is the overlap this test is about.
    engine::Director::getInstance()->replaceScene(GameScene::createScene());
    EXPECT_NE(world(), oldWorld.lock()) << "the new scene took the battle over";
    frames(1);
    EXPECT_TRUE(oldWorld.expired()) << "the old battle went with the old scene";
    game = GameScene::getRunning();
    ASSERT_NE(game, nullptr);
    // The old scene's teardown runs after the new battle was made, so it must end just its own and
    // not whichever one is current.
    ASSERT_TRUE(world()) << "the old scene's end left the new battle alone";
    ASSERT_NE(EventManager::getInstance(), nullptr);
    frames(3);
    post<StageDiscountEvent>(4);
    EXPECT_EQ(textOf(game->getStageLabel()), "4/10");
}

TEST_F(GameSceneTest, ANewLanguageStoresThePlayingTimeCommitsAndEndsTheGame) {
    ASSERT_NE(start(), nullptr);
    frames(20);
    clock->advanceSeconds(100);  // played without frames: only the kill task stores it
    tap(hud("ui_game_btn_setting"));
    ASSERT_NE(framesUntil([] { return scenetest::findInRunningScene<SettingLayer>() != nullptr; }, 30), -1);
    SettingLayer* screen = scenetest::findInRunningScene<SettingLayer>();
    frames(3);
    scenetest::spreadWidgets(screen->getWindow());
    scenetest::tapOn(Util::findChildByName(screen->getWindow(), "lang_button_jp"));
    frames(1);
    scenetest::tapOn(Util::findChildByName(screen->getLayout(), "footer_close_button"));
    frames(5);
    auto* question = scenetest::findInRunningScene<CommonTwinButtonDialog>();
    ASSERT_NE(question, nullptr);
    frames(5);
    scenetest::tapOn(question->getYesButton());

    engine::Director* director = engine::Director::getInstance();
    // 8 frames are about 0.27 s, short of the 0.3 s delay; the end then has to come within 3 more
    // frames.
    frames(8);
    EXPECT_FALSE(director->isEndRequested());
    EXPECT_NE(framesUntil([director] { return director->isEndRequested(); }, 3), -1) << "0.3 s after the yes";
    // Read from what is committed, because the game is about to end and a change left in memory
    // would be lost.
    EXPECT_EQ(committedInt(SaveKeys::LANGUAGE_TYPE), "9");
    const auto played = committedInt(SaveKeys::TOTAL_PLAYING_TIME);
    ASSERT_TRUE(played.has_value());
    // The clock jumped 100 s without a frame, so at least that much must have been added on the
    // way out.
    EXPECT_GE(std::stoi(*played), 100);
    // Frames no longer run, so no scene change can take the battle down: the test does, as the
    // runner's exit would.
    World::finalize();
}

TEST_F(GameSceneTest, KillTaskWithoutABattleOnlyCommitsAndEnds) {
    ASSERT_NE(start(), nullptr);
    // The battle is taken away first, so killTask() finds none and must skip whatever it does with
    // one.
    World::finalize();
    // Written but not committed here; finding 7 in the committed data proves that killTask() did
    // the commit.
    store()->set(SaveKeys::LEVEL, 7);
    game->killTask();
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
    EXPECT_EQ(committedInt(SaveKeys::LEVEL), "7");
}

// ---- a layout that cannot be found ----

TEST_F(GameSceneTest, WithoutTheLayoutThereIsNoSceneAndNothingOfItStays) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string assets = kvlma::test::sourcePath("assets").string();
    // Leaves just the embedded defaults on the search path, where the battle screen's layout is
    // not found.
    files->setSearchPaths({assets + "/default_embedded/"});
    // A plain scene runs before the attempt, so there is something to compare with: it must still
    // be running afterwards, with nothing added to its layer.
    engine::Layer* layer = kvlma::test::runSceneWithLayer();
    frames(1);
    engine::Scene* before = engine::Director::getInstance()->getRunningScene();

    EXPECT_EQ(GameScene::createScene(), nullptr);
    // Building the scene can fail after its battle was made, so the failure path has to take the
    // battle down too.
    EXPECT_TRUE(World::getInstance().expired()) << "no battle is left behind";
    frames(3);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), before);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    // Nothing of the half-built scene hears the bus or the server any more.
    if (EventManager* bus = EventManager::getInstance()) {
        bus->sendEvent(std::make_shared<BackgroundEvent>());
        bus->sendEvent(std::make_shared<StageDiscountEvent>(2));
        bus->sendEvent(std::make_shared<AchievementNoticeUpdateEvent>());
    }
    // Gives a score sent by a leftover handler the time to reach the server; counting at once
    // could miss it.
    settle();
    frames(3);
    EXPECT_EQ(count(apitest::Endpoint::RankingScore), 0u);
}

}  // namespace
