// The interactive head-up display over the shipped "lumaform/hud_layer.csb": the skill buttons driven
// by the real skill manager's events (wired as the game scene wires them), the supply button's
// animations and the rewarded-video bonus with its dialogs, the advertisement and the exemption.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/anim/Player.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/core/EventManager.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/online/AdfuriManager.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/Hud.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CustomDialog.h"
#include "tests/scenes/HudTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using hudtest::HudTest;
using hudtest::kFrame;

// Gives "pack/animation" so that one comparison checks both names. The player is dereferenced
// unchecked, so tests assert that it is not null before calling this.
std::string playing(const ss::Player* player) { return player->getPlayPackName() + "/" + player->getPlayAnimeName(); }

// The skill buttons set up by the game scene's own set-up (progress ring "meter" on each button,
// hidden countdown "timer" on each flash node) and the five skill events wired to Hud with the
// test layer as the game scene's layer.
class HudSkillTest : public HudTest {
protected:
    // The base set-up runs first because node(), layer and the bus used below come from it. The
    // buttons are decorated before any handler is registered, so an event cannot reach a button
    // that still lacks its meter or timer.
    void SetUp() override {
        HudTest::SetUp();
        Util::addSpriteFrame(Plist::PARTS);
        // Node names count from 0 to 6 while skill ids count from 1, so skill 2 lives on
        // "skillButton_1". The accessors below do the conversion.
        for (int i = 0; i < 7; ++i) {
            auto* button = node<engine::ui::Button>("skillButton_" + std::to_string(i));
            engine::Node* flash = node("skillButton_flash_" + std::to_string(i));
            // A missing node ends the set-up here, before decorateSkillButton() is handed a null
            // pointer.
            ASSERT_TRUE(button && flash);
            GameScene::decorateSkillButton(button, flash);
        }
        // Each handler captures the fixture and reads layer when the event arrives. The cast down
        // to the event type is unchecked, so the type in the template argument and the one in the
        // cast must stay the same. A mismatch would compile and then read the wrong object.
        EventManager* bus = EventManager::getInstance();
        bus->setEventHandler<PlayerSkillUseEvent>([this](std::shared_ptr<EventBase> e) {
            Hud::playerSkillUsed(*std::static_pointer_cast<PlayerSkillUseEvent>(e), layer);
        });
        bus->setEventHandler<PlayerSkillUsingEvent>([this](std::shared_ptr<EventBase> e) {
            Hud::playerSkillUsing(*std::static_pointer_cast<PlayerSkillUsingEvent>(e), layer);
        });
        bus->setEventHandler<PlayerSkillFinishedEvent>([this](std::shared_ptr<EventBase> e) {
            Hud::playerSkillFinished(*std::static_pointer_cast<PlayerSkillFinishedEvent>(e), layer);
        });
        bus->setEventHandler<PlayerSkillDelayEvent>([this](std::shared_ptr<EventBase> e) {
            Hud::playerSkillDelaying(*std::static_pointer_cast<PlayerSkillDelayEvent>(e), layer);
        });
        bus->setEventHandler<PlayerSkillReadiedEvent>([this](std::shared_ptr<EventBase> e) {
            Hud::playerSkillReadied(*std::static_pointer_cast<PlayerSkillReadiedEvent>(e), layer);
        });
    }

    // The skill in the manager's list at a level (0: listed, not learned).
    static void listSkill(int skillId, int level) {
        // The saved level and the registered record must agree, so both are written from the same
        // arguments. The model's row is dereferenced directly, which means the pair of skill and
        // level has to exist in the master data, level 0 included.
        save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, level, skillId);
        PlayerSkillManager::getInstance()->registerPlayerSkill({*PlayerSkillModel::getInstance()->get(skillId, level)});
    }
    // Takes the skill id, not the index in the node name: button(2) finds "skillButton_1". The
    // other accessors take the same k.
    engine::ui::Button* button(int k) const { return node<engine::ui::Button>("skillButton_" + std::to_string(k - 1)); }
    engine::Node* cover(int k) const { return button(k)->getChildByName("disabled"); }
    // The cast gives null when the child is missing or of another type. The set-up puts a meter on
    // each of the seven buttons, so tests use the result without a check.
    engine::ProgressTimer* meter(int k) const {
        return dynamic_cast<engine::ProgressTimer*>(button(k)->getChildByName("meter"));
    }
    engine::Node* flashNode(int k) const { return node("skillButton_flash_" + std::to_string(k - 1)); }
    NumberingUI* timer(int k) const { return dynamic_cast<NumberingUI*>(flashNode(k)->getChildByName("timer")); }
    // Null means that no flash is running. Tests rely on this to see that a flash was removed, so
    // the cast result is returned as it is.
    ss::Player* flash(int k) const { return dynamic_cast<ss::Player*>(flashNode(k)->getChildByName("flash")); }
    // Battle frames: the engine's frame (the clocks move along), then the skill manager's step.
    void battleFrames(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock has to move before the manager steps, so that the manager measures the
            // time of this frame. Events it sends change the display after the engine's frame, and
            // actions they start get their first step in the next round.
            frames(1);
            PlayerSkillManager::getInstance()->onFrame(kFrame);
        }
    }
};

TEST_F(HudSkillTest, AbsentAndUnlearnedSkillsLeaveTheButtonTransparent) {
    // Skill 3 was never listed by this test, so this is the case without a record: even the meter
    // is hidden. A listed skill at level 0 keeps its meter and gets the cover instead.
    Hud::updateSkillButtonEnabledState(3, layer, true);
    EXPECT_EQ(button(3)->getOpacity(), 0);
    EXPECT_FALSE(meter(3)->isVisible());
    EXPECT_FALSE(cover(3)->isVisible());

    // Listed but at level 0, with a cooldown running: the grey cover, whatever the times say.
    listSkill(2, 0);
    // A start time of now would put a learned skill in the middle of its run. Here it shows that
    // level 0 is decided before the times are looked at.
    TimeManager::getInstance()->setSkillDelayStartTime(2, engine::nowSeconds());
    Hud::updateSkillButtonEnabledState(2, layer, true);
    EXPECT_EQ(button(2)->getOpacity(), 0);
    EXPECT_TRUE(meter(2)->isVisible());
    EXPECT_TRUE(cover(2)->isVisible());
    EXPECT_EQ(cover(2)->getColor(), engine::Color3B(124, 124, 124));
    EXPECT_EQ(cover(2)->getOpacity(), 102);

    // Learned and ready: the button shows, "00:00" fades away.
    listSkill(2, 1);
    // A start time of 0 lies so far back that effect and cooldown are both over, which leaves the
    // ready state.
    TimeManager::getInstance()->setSkillDelayStartTime(2, 0);
    Hud::updateSkillButtonEnabledState(2, layer, false);
    EXPECT_EQ(button(2)->getOpacity(), 255);
    EXPECT_EQ(button(2)->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_FALSE(cover(2)->isVisible());
    EXPECT_FALSE(meter(2)->isReverseDirection());
    EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 0.0f);
    EXPECT_EQ(timer(2)->getNumber(), "00:00");
    // Sixteen frames are a little over half a second at 30 frames a second, enough for the fade to
    // end and hide the label.
    frames(16);
    EXPECT_FALSE(timer(2)->isVisible());
    EXPECT_EQ(timer(2)->getOpacity(), 0);
}

TEST_F(HudSkillTest, AnEffectSkillRunsThroughEffectCooldownAndReady) {
    listSkill(2, 1);
    // The checks below run without a frame in between, so they see what the use event set up at
    // once. That is why the countdown is visible but still at opacity 0.
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(2, false));

    // The effect runs: white button, empty meter, orange countdown fading in, flash and animation.
    EXPECT_EQ(button(2)->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 0.0f);
    EXPECT_TRUE(timer(2)->isVisible());
    EXPECT_EQ(timer(2)->getOpacity(), 0);
    EXPECT_EQ(timer(2)->getColor(), engine::Color3B(255, 132, 0));
    EXPECT_FLOAT_EQ(timer(2)->getScale(), 1.1f);
    ASSERT_NE(flash(2), nullptr);
    // The two animation packs count differently: the button flash uses the skill id minus one, the
    // full effect uses the id itself. Skill 2 therefore plays "btn_skill_1" and "effect_skill_2".
    EXPECT_EQ(playing(flash(2)), "btn_skill_1/eff_0");
    AnimationPopup* popup = AnimationPopup::findByName("effect_skill_2/effect_0");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), Define::ZORDER_SKILL_EFFECT);
    ASSERT_NE(popup->getPlayer(), nullptr);
    EXPECT_EQ(playing(popup->getPlayer()), "effect_skill_2/effect_0");

    // Halfway (15 s and a hair: 14 whole seconds left).
    battleFrames(450);
    EXPECT_EQ(timer(2)->getNumber(), "00:14");
    // The meter shows the part already used: 14 of 30 seconds left is 46.67 percent, so it stands
    // at 53.33. During the cooldown it shows the part left instead and runs reversed.
    EXPECT_NEAR(meter(2)->getPercentage(), 100.0f - 14.0f * 1000.0f / 30000.0f * 100.0f, 1e-3);
    EXPECT_FALSE(meter(2)->isReverseDirection());
    EXPECT_EQ(timer(2)->getOpacity(), 255) << "faded in after 1 s + 2 s";

    // With less than a whole second of effect left it counts as over (frame 871): grey button, full
    // reversed meter, and "00:00" until the opening fade (0.5 s + 2 s) is over.
    battleFrames(421);
    // 450 and 421 frames make 871, or 29.03 s. The 0.97 s left is cut down to 0 whole seconds, and
    // that ends the effect one frame after the 29 s mark.
    EXPECT_EQ(button(2)->getColor(), engine::Color3B(192, 192, 192));
    EXPECT_TRUE(meter(2)->isReverseDirection());
    EXPECT_EQ(timer(2)->getNumber(), "00:00");
    EXPECT_EQ(AnimationPopup::findByName("effect_skill_2/effect_0"), nullptr) << "the effect animation closes";
    EXPECT_EQ(flash(2), nullptr);
    // 70 frames are 2.33 s and the 10 after them make 2.67 s, so the two checks stand on either
    // side of the 2.5 s the opening fade takes.
    battleFrames(70);
    EXPECT_EQ(timer(2)->getNumber(), "00:00") << "2.3 s into the cooldown the opening fade still runs";
    battleFrames(10);
    // 951 frames after the use are 31.7 s. Effect and cooldown together last 60 s from the use,
    // which leaves 28.3 s, shown as 28.
    EXPECT_EQ(timer(2)->getNumber(), "00:28") << "after it the countdown takes over";
    // 31.7 s after the use, 28 whole seconds of the cooldown are left.
    EXPECT_NEAR(meter(2)->getPercentage(), 28.0f * 1000.0f / 30000.0f * 100.0f, 1e-3);

    // Ready again.
    battleFrames(30 * 29);
    // 870 more frames bring the total to 1821, or 60.7 s, past the 60 s of effect and cooldown.
    EXPECT_EQ(button(2)->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_FALSE(meter(2)->isReverseDirection());
    EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 0.0f);
    EXPECT_FALSE(timer(2)->isVisible()) << "\"00:00\" has faded away";
}

TEST_F(HudSkillTest, TheCooldownsOpeningFadeIsShortWhenQuick) {
    listSkill(2, 1);
    // The start time is that of the use, not of the cooldown. After 40 s the 30 s effect is over
    // and 20 s of the cooldown are left.
    TimeManager::getInstance()->setSkillDelayStartTime(2, engine::nowSeconds() - 40);
    struct Case {
        bool quick;
        int framesStillZero;  // the opening fade runs
        int framesCleared;    // its empty text is set
    };
    // Both cases draw the same state on the same button. The first leaves an empty text behind, so
    // the second also shows that the call puts "00:00" back. The slow numbers enclose 2.5 s: 72
    // frames are 2.4 s and 77 are 2.57 s.
    for (const Case& c : {Case{true, 5, 8}, Case{false, 72, 77}}) {
        SCOPED_TRACE(c.quick ? "quick" : "slow");
        Hud::updateSkillButtonEnabledState(2, layer, c.quick);
        EXPECT_EQ(button(2)->getColor(), engine::Color3B(192, 192, 192));
        EXPECT_TRUE(meter(2)->isReverseDirection());
        // The meter starts full although 20 of 30 seconds are left. The state change does not work
        // out the share; the delay events do that frame by frame.
        EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 100.0f);
        EXPECT_TRUE(timer(2)->isVisible());
        // Plain frames are used here, not battleFrames(), so the manager is not stepped. A delay
        // event would write a countdown over the empty text this test waits for.
        frames(c.framesStillZero);
        EXPECT_EQ(timer(2)->getNumber(), "00:00");
        frames(c.framesCleared - c.framesStillZero);
        EXPECT_EQ(timer(2)->getNumber(), "");
    }
}

TEST_F(HudSkillTest, AnInstantSkillFlashesAtOnceAndReadyingItRemovesTheFlash) {
    listSkill(1, 1);
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(1, false));
    ASSERT_NE(flash(1), nullptr);
    EXPECT_EQ(playing(flash(1)), "btn_skill_0/eff_0");
    ASSERT_NE(AnimationPopup::findByName("effect_skill_1/effect_0"), nullptr) << "its effect plays at once";
    // An instant skill has no effect time, so the use alone takes the button to the cooldown grey
    // without a frame. Unlike an effect skill's flash, its flash is still there during the
    // cooldown.
    EXPECT_EQ(button(1)->getColor(), engine::Color3B(192, 192, 192)) << "used and finished: cooling down";
    EXPECT_EQ(timer(1)->getOpacity(), 0);
    EXPECT_EQ(timer(1)->getNumber(), "00:00");

    // The reset has to reach the button without a frame: the flash is already gone in the next
    // check.
    PlayerSkillManager::getInstance()->resetAllSkillCoolTime();
    EXPECT_EQ(flash(1), nullptr);
    EXPECT_EQ(button(1)->getColor(), engine::Color3B(255, 255, 255));
}

TEST_F(HudSkillTest, TheMeterAndCountdownFollowTheFrameEvents) {
    listSkill(2, 1);
    // The events are built by hand around a copy of the model's record, so totals and remaining
    // times can be chosen freely without running the manager.
    const PlayerSkillRecord skill =
        std::make_shared<const PlayerSkillEntity>(*PlayerSkillModel::getInstance()->get(2, 1));
    // The total is in milliseconds and the time left in seconds: 15 * 1000 / 30000 is half, so the
    // used part is 50 percent too.
    Hud::playerSkillUsing(PlayerSkillUsingEvent(skill, 30000, 15), layer);
    EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 50.0f);
    EXPECT_FALSE(meter(2)->isReverseDirection());
    EXPECT_EQ(timer(2)->getNumber(), "00:15");
    // The share divides by the total, so a total of 0 must be skipped. The meter keeps the 50 from
    // the call before.
    Hud::playerSkillUsing(PlayerSkillUsingEvent(skill, 0, 15), layer);
    EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 50.0f) << "a zero total leaves the meter";

    // The delay counts from the effect's start: 15 of its last 30 s left is half.
    timer(2)->setNumber("00:00");
    // The total of 60000 ms includes the 30 s effect, which is taken off first. 15 s left of the
    // remaining 30 s gives 50 percent; measured against the full 60 s it would be 25.
    Hud::playerSkillDelaying(PlayerSkillDelayEvent(skill, 60000, 15), layer);
    EXPECT_FLOAT_EQ(meter(2)->getPercentage(), 50.0f);
    EXPECT_TRUE(meter(2)->isReverseDirection());
    EXPECT_EQ(timer(2)->getNumber(), "00:00") << "left alone during the opening fade";
    // An empty text is the sign that the opening fade is over. From then on the delay event may
    // write the countdown; while "00:00" stands there it must not.
    timer(2)->setNumber("");
    Hud::playerSkillDelaying(PlayerSkillDelayEvent(skill, 60000, 90), layer);
    EXPECT_EQ(timer(2)->getNumber(), "01:30");
}

// The cap applies to the minutes alone and the seconds keep running. 6000 s is 100 minutes, shown
// as "99:00", and 7199 s is 119:59, shown as "99:59". The largest int leaves 7 after division by
// 60, hence "99:07". Negative input gives zero.
TEST(HudTimerText, MinutesAndSecondsCappedAt99Minutes) {
    struct Case {
        int seconds;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "00:00"}, Case{7, "00:07"}, Case{90, "01:30"}, Case{247, "04:07"}, Case{5999, "99:59"},
          Case{6000, "99:00"}, Case{7199, "99:59"}, Case{-3, "00:00"}, Case{2147483647, "99:07"}})
        EXPECT_EQ(Hud::skillTimerText(c.seconds), c.text) << c.seconds;
    // Hours are written without a leading zero, minutes and seconds with two digits. The seconds
    // value of 7 is chosen to show the padding.
    std::tm left{};
    left.tm_hour = 3;
    left.tm_min = 59;
    left.tm_sec = 7;
    EXPECT_EQ(Hud::movieTimeText(left), "3:59:07");
}

// ---- supply button ----

class HudSupplyTest : public HudTest {
protected:
    engine::ui::Button* supplyButton() const { return node<engine::ui::Button>("ui_game_btn_supply"); }
    engine::Sprite* glow() const { return dynamic_cast<engine::Sprite*>(supplyButton()->getChildByName("eff_wait")); }
    // The supply effects the world was asked to show.
    std::vector<std::string> effects() const {
        // Picks the supply effects out of what was added by their depth, 8999. The position is
        // checked on the way, so each call of effects() also tests that. It has to be EXPECT,
        // because ASSERT cannot be used in a function that returns a value.
        std::vector<std::string> found;
        for (const Added& shown : added) {
            if (shown.depth != 8999) continue;
            EXPECT_EQ(shown.position, engine::Vec2(270, 480));
            found.push_back(shown.animation);
        }
        return found;
    }
};

TEST_F(HudSupplyTest, ArrivalFadesTheButtonInAndBlinksTheGlowWhite) {
    // The entropy value picks the variant: 10 leads to "start_03" here and 6 to "finish_06" in the
    // next test, which fits a remainder by seven.
    entropy = 10;  // variant 3
    Hud::appearSupplyButton(supplyButton(), glow());
    EXPECT_EQ(effects(), std::vector<std::string>{"effect_supply_start_0/start_03"});
    EXPECT_EQ(supplyButton()->getOpacity(), 0);
    EXPECT_EQ(glow()->getOpacity(), 0);
    // Hidden by hand to prove that the arrival's own actions make the button visible again. It is
    // still hidden after 15 frames (0.5 s) and shown by 21 frames (0.7 s).
    supplyButton()->setVisible(false);
    frames(15);
    EXPECT_FALSE(supplyButton()->isVisible()) << "the drop lands first";
    frames(6);
    EXPECT_TRUE(supplyButton()->isVisible());
    EXPECT_EQ(supplyButton()->getOpacity(), 255);
    EXPECT_FLOAT_EQ(supplyButton()->getScale(), 1.0f);
    frames(3);
    EXPECT_EQ(glow()->getOpacity(), 255);
    frames(30);
    EXPECT_EQ(glow()->getOpacity(), 0) << "blinking: down in 1 s";
    // The glow first reaches full opacity, but the blinking that follows climbs back to about
    // half, so 128 is expected here and not 255.
    frames(30);
    EXPECT_NEAR(glow()->getOpacity(), 128, 3) << "and back to half in 1 s";
    EXPECT_EQ(glow()->getColor(), engine::Color3B(255, 255, 255));
}

TEST_F(HudSupplyTest, TheWarningTurnsOnlyTheGlowRed) {
    Hud::appearSupplyButton(supplyButton(), glow());
    // 25 frames let the arrival's actions on the button end. Otherwise the check for no running
    // actions below would count them.
    frames(25);
    entropy = 6;
    Hud::alertSupplyButton(supplyButton(), glow());
    EXPECT_EQ(effects().back(), "effect_supply_finish_0/finish_06");
    EXPECT_EQ(glow()->getColor(), engine::Color3B(244, 0, 0));
    EXPECT_EQ(supplyButton()->getNumberOfRunningActions(), 0u);
    // Eight frames are 0.27 s, slightly past the 0.25 s turning point, so the tolerance leaves
    // room for the blink having started down again.
    frames(8);
    EXPECT_NEAR(glow()->getOpacity(), 128, 12) << "up to half in 0.25 s";
    EXPECT_EQ(supplyButton()->getOpacity(), 255);
    EXPECT_TRUE(supplyButton()->isVisible());
    EXPECT_FLOAT_EQ(supplyButton()->getScale(), 1.0f);

    // Gone untaken: the button fades away in 0.2 s, the glow stops as it is.
    Hud::finishSupplyButton(supplyButton(), glow());
    // Stopping the glow must not reset it: the red from the warning is still there once the button
    // is hidden.
    EXPECT_EQ(glow()->getNumberOfRunningActions(), 0u);
    frames(7);
    EXPECT_FALSE(supplyButton()->isVisible());
    EXPECT_EQ(glow()->getColor(), engine::Color3B(244, 0, 0));
}

TEST_F(HudSupplyTest, ATakenDropPopsTheButtonAway) {
    Hud::appearSupplyButton(supplyButton(), glow());
    frames(25);
    Hud::pushSupplyButton(supplyButton(), glow());
    EXPECT_EQ(glow()->getOpacity(), 255);
    // Two frames are 0.067 s, just past the 0.06 s of shrinking. The growth to 1.5 has begun by
    // then, which the tolerance of 0.02 allows for.
    frames(2);
    EXPECT_NEAR(supplyButton()->getScale(), 0.9f, 0.02) << "it first shrinks to 0.9 in 0.06 s";
    frames(14);
    EXPECT_FALSE(supplyButton()->isVisible());
    EXPECT_NEAR(supplyButton()->getScale(), 1.5f, 1e-3);
    EXPECT_EQ(glow()->getOpacity(), 0);
    EXPECT_EQ(effects().size(), 1u) << "only the arrival played an effect";
}

// ---- rewarded-video button ----

class HudVideoTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        activity->setConnectionStatus(1);
        videoButton = node<engine::ui::Button>("ui_game_btn_video_reward");
        ASSERT_NE(videoButton, nullptr);
        // The label starts hidden, and updateMovieRewardButton() adds no flash while it is. A
        // grant has to show it, which expectGranted() checks.
        bonusLabel = NumberingUI::create("0", NUMBER_IMG_ENEMY_HP_TEXT, 12);
        bonusLabel->setVisible(false);
        hud->addChild(bonusLabel);
    }
    std::vector<CustomDialog*> dialogs() const {
        std::vector<CustomDialog*> found;
        // Looks at the layer's direct children alone, in their order. A dialog that has closed is
        // no longer found, so index 0 is the open one when there is a single dialog.
        for (engine::Node* child : layer->getChildren())
            if (auto* dialog = dynamic_cast<CustomDialog*>(child)) found.push_back(dialog);
        return found;
    }
    static std::string description(CustomDialog* dialog) { return dialog->getDescription()->getString(); }
    static std::string inLanguage(const std::array<const char*, 4>& table) {
        // The language number is the index into the four texts. at() throws for a number outside
        // the table instead of reading past it.
        return table.at(static_cast<std::size_t>(Util::getLang()));
    }
    static double bonusStart() { return TimeManager::getInstance()->getTimePoint(TIME_POINT_VIDEO_GOLD); }
    // Taps the button once the dialog has unfolded, where it is on screen.
    void tapAfterOpening(engine::ui::Button* button) {
        ASSERT_NE(button, nullptr);
        frames(3);
        // A node's position is relative to its parent, so the parent does the conversion. The
        // frames before it matter because the dialog is still changing size while it unfolds, and
        // a point taken too early would miss the button.
        engine::Input::tap(1, button->getParent()->convertToWorldSpace(button->getPosition()));
    }
    void expectGranted() {
        EXPECT_NEAR(bonusStart(), Util::now(), 1.0);
        EXPECT_TRUE(GoldManager::isTimeOfWatchingMovieEffect());
        EXPECT_TRUE(bonusLabel->isVisible());
        // The label shows the full four hours because the grant writes it once and the tests do
        // not refresh it before this check.
        EXPECT_EQ(bonusLabel->getNumber(), "4:00:00");
        EXPECT_NE(videoButton->getChildByName("flash"), nullptr);
        // One dialog means that the question has closed and the notice has taken its place. The
        // assertion also protects the index in the next line.
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_EQ(description(dialogs()[0]), inLanguage(Define::ALREADY_WATCH_MOVIE));
        // A second store reads the save file itself, so a bonus start kept in memory but not
        // committed would fail here. The file holds whole seconds, hence the cast of bonusStart().
        worldtest::FileStore file;
        EXPECT_EQ(
            std::chrono::duration_cast<std::chrono::seconds>(file.getTimePoint("time_point_34").time_since_epoch())
                .count(),
            static_cast<long long>(bonusStart()))
            << "committed to the save file";
    }

    engine::ui::Button* videoButton = nullptr;
    NumberingUI* bonusLabel = nullptr;
};

TEST_F(HudVideoTest, WhileTheBonusRunsATapOnlyShowsTheCountdownDialog) {
    // 53 seconds into a bonus of four hours leaves 3:59:07, the text expected of both the label
    // and the dialog.
    TimeManager::getInstance()->setTimePoint(TIME_POINT_VIDEO_GOLD, Util::now() - 53);
    bonusLabel->setVisible(true);
    Hud::updateMovieRewardButton(videoButton, bonusLabel, true);
    EXPECT_EQ(bonusLabel->getNumber(), "3:59:07");

    Hud::movieReward(videoButton, bonusLabel);
    ASSERT_EQ(dialogs().size(), 1u);
    CustomDialog* dialog = dialogs()[0];
    EXPECT_EQ(description(dialog), inLanguage(Define::ALREADY_WATCH_MOVIE));
    auto* countdown = dynamic_cast<NumberingUI*>(dialog->getChildByName("countdown"));
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->getNumberImg(), NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT);
    EXPECT_EQ(countdown->getPosition(), engine::Vec2(270, 424));
    EXPECT_EQ(countdown->getColor(), engine::Color3B(255, 165, 0));
    frames(1);
    EXPECT_EQ(countdown->getNumber(), "3:59:07");
    // The dialog refreshes its countdown by itself, while the label changes when
    // updateMovieRewardButton() is called. The six frames after that call give the dialog time for
    // its next refresh before the two are compared.
    frames(30);
    Hud::updateMovieRewardButton(videoButton, bonusLabel, true);
    frames(6);
    EXPECT_EQ(countdown->getNumber(), bonusLabel->getNumber()) << "in step with the button's label";
    EXPECT_NE(countdown->getNumber(), "3:59:07");

    tapAfterOpening(dialogs()[0]->getOkButton());
    frames(10);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(sdk->calls().empty() ||
                std::find(sdk->calls().begin(), sdk->calls().end(),
                          "playMovieReward(" + kvlma::settings::adMovieRewardAppId() + ")") == sdk->calls().end());
}

TEST_F(HudVideoTest, AWatchedMovieGrantsTheBonusInAFollowingFrame) {
    // Fetching the manager before the frame lets that frame bring the movie. Both dialogs below
    // then offer one that can be played.
    AdfuriManager::getInstance();
    frames(1);  // the SDK has its movie ready
    const double before = bonusStart();

    Hud::movieReward(videoButton, bonusLabel);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(description(dialogs()[0]), inLanguage(Define::SELECT_WATCH_MOVIE));
    tapAfterOpening(dialogs()[0]->getNoButton());
    frames(10);
    EXPECT_TRUE(dialogs().empty());
    // Exact equality is right here: a declined dialog must not write the time point at all.
    EXPECT_EQ(bonusStart(), before) << "declined: nothing granted";

    Hud::movieReward(videoButton, bonusLabel);
    tapAfterOpening(dialogs()[0]->getYesButton());
    frames(40);  // the movie starts, finishes and closes, one SDK call a frame
    EXPECT_NE(std::find(sdk->calls().begin(), sdk->calls().end(),
                        "playMovieReward(" + kvlma::settings::adMovieRewardAppId() + ")"),
              sdk->calls().end());
    expectGranted();
}

TEST_F(HudVideoTest, AnExemptPlayerGetsTheBonusHalfASecondAfterYesWithoutAMovie) {
    // A recorded purchase of this product is what exempts the player from the movie.
    save()->addPurchasedNum(kvlma::settings::packageId() + ".diamond3");
    Hud::movieReward(videoButton, bonusLabel);
    tapAfterOpening(dialogs()[0]->getYesButton());
    // 13 frames are 0.43 s and the 4 after them make 0.57 s, so the grant has to fall between the
    // two checks, around the half second.
    frames(13);
    EXPECT_FALSE(GoldManager::isTimeOfWatchingMovieEffect());
    frames(4);
    expectGranted();
    EXPECT_TRUE(sdk->calls().empty());
}

TEST_F(HudVideoTest, TheButtonKeepsItsFlashWhileTheBonusRunsAndDropsItAfter) {
    TimeManager::getInstance()->setTimePoint(TIME_POINT_VIDEO_GOLD, Util::now() - 10);

    Hud::updateMovieRewardButton(videoButton, bonusLabel, false);
    EXPECT_FALSE(videoButton->isVisible());
    Hud::updateMovieRewardButton(videoButton, bonusLabel, true);
    EXPECT_TRUE(videoButton->isVisible());
    EXPECT_EQ(videoButton->getChildByName("flash"), nullptr) << "nothing while the label is hidden";

    bonusLabel->setVisible(true);
    Hud::updateMovieRewardButton(videoButton, bonusLabel, true);
    auto* flash = dynamic_cast<ss::Player*>(videoButton->getChildByName("flash"));
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(playing(flash), "btn_medal_0/eff_0");
    EXPECT_EQ(flash->getPosition(), engine::Vec2(40, 30));
    EXPECT_EQ(bonusLabel->getNumber(), "3:59:50");
    // 40 frames outlast the opening animation "eff_0", after which the same player is found in
    // "loop". The pointer comparison below shows that the second update did not build a new flash.
    frames(40);
    Hud::updateMovieRewardButton(videoButton, bonusLabel, true);
    ASSERT_EQ(videoButton->getChildByName("flash"), flash) << "one flash, kept";
    EXPECT_EQ(playing(flash), "btn_medal_0/loop");
    EXPECT_TRUE(flash->isPlaying());

    // Four hours on top of the time already passed put the start more than four hours back, so the
    // next update finds the bonus over and clears flash and label.
    advance(4 * 3600);
    Hud::updateMovieRewardButton(videoButton, bonusLabel, true);
    EXPECT_EQ(videoButton->getChildByName("flash"), nullptr);
    EXPECT_FALSE(bonusLabel->isVisible());

    // Without a battle world nothing changes.
    world.reset();
    // The fixture's own reference is dropped first, so that finalizing leaves no world alive. The
    // update then returns early: it is asked to hide the button, and the button stays visible.
    World::finalize();
    Hud::updateMovieRewardButton(videoButton, bonusLabel, false);
    EXPECT_TRUE(videoButton->isVisible());
}

}  // namespace
