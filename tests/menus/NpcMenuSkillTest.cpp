// The hero menu's passive skills: the tier badge, the special look of the level buttons whose
// purchase unlocks a skill, and the notice and animation after a purchase that unlocked one.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/core/models/NpcSkillModel.h"
#include "game/widgets/AnimationPopup.h"
#include "tests/menus/NpcMenuTestSupport.h"

namespace {

using namespace npcmenutest;

// Each test hires its heroes, opens the menu over the real battle world and reads the row nodes
// back by name. Where a purchase matters, it gives gold first and drives the buttons with real
// touches, so price check, level-up, notice and animation run as they do in play. The lookups run
// at every call and so see the state after a purchase. Icons are compared as frame pointers from
// the shared cache, so a match means the very same frame.
class NpcMenuSkillTest : public NpcMenuTest {
protected:
    static engine::SpriteFrame* frame(const std::string& name) {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("parts/" + name);
    }
    // The sprite is dereferenced unchecked, so the row must exist and contain the badge.
    static engine::SpriteFrame* badge(engine::Node* r) {
        return child<engine::Sprite>(r, "npc_skill_level_badge")->getSpriteFrame();
    }
    // Bound to row 1, so a test that reads the notice has to buy for hero 1.
    engine::Node* notice() const { return child(row(1), "npc_skill_get_info"); }
    std::string noticeName() const { return child<engine::ui::Text>(notice(), "npc_skill_name")->getString(); }
    // Counts direct children of the test layer only; an animation nested deeper would not be
    // found.
    int animations() const {
        int count = 0;
        for (engine::Node* node : layer->getChildren())
            if (dynamic_cast<AnimationPopup*>(node) != nullptr) ++count;
        return count;
    }
};

TEST_F(NpcMenuSkillTest, TheBadgeShowsTheHighestUnlockedTierAndBuildingShowsNoNotice) {
    hire(1, 1);
    hire(2, 1);
    hire(3, 2);  // its skill unlocks exactly at level 2
    ASSERT_NE(openMenu(), nullptr);
    // Hero 1 is at level 1 and its first unlock is at level 5, which leaves the tier 0 icon.
    EXPECT_EQ(badge(row(1)), frame("passive_skill_icon_0.png")) << "no skill unlocked yet";
    EXPECT_EQ(badge(row(3)), frame("passive_skill_icon_1.png"));
    // Hero 3 already owns its skill when the row is built; only a purchase may announce one.
    EXPECT_FALSE(child(row(3), "npc_skill_get_info")->isVisible());
    EXPECT_EQ(animations(), 0);
}

TEST_F(NpcMenuSkillTest, ButtonsWhosePurchaseUnlocksASkillLookSpecial) {
    hire(1, 61);  // every skill unlocked
    hire(2, 1);   // the next unlock is 6 levels away
    hire(3, 1);   // the next level unlocks tier 1
    ASSERT_NE(openMenu(), nullptr);
    // Going from level 1 to 2 unlocks tier 1, so all three button states, the text colour and the
    // icon have to change together.
    engine::ui::Button* x1 = button(row(3), "npc_levelup_button");
    EXPECT_EQ(x1->getNormalImage().name(), "parts/ui_common_special_btn.png");
    EXPECT_EQ(x1->getPressedImage().name(), "parts/ui_common_special_btn_on.png");
    EXPECT_EQ(x1->getDisabledImage().name(), "parts/ui_common_special_btn_off.png");
    EXPECT_EQ(child<engine::ui::Text>(x1, "btn_txt")->getTextColor(), engine::Color4B(255, 254, 206, 255));
    auto* icon = child<engine::Sprite>(x1, "skill_icon");
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->getSpriteFrame(), frame("passive_skill_icon_1.png"));

    for (const char* name : {"npc_levelup_button", "npc_level_skip10", "npc_level_skip100"}) {
        engine::ui::Button* plain = button(row(1), name);
        // The skip buttons use an image set of their own, hence the different base name.
        const std::string base = std::string(name) == "npc_levelup_button" ? "ui_common" : "ui_common_more";
        EXPECT_EQ(plain->getNormalImage().name(), "parts/" + base + "_btn.png") << name;
        EXPECT_EQ(child<engine::ui::Text>(plain, "btn_txt")->getTextColor(), engine::Color4B(128, 195, 250, 255));
    }
    EXPECT_FALSE(child<engine::Sprite>(button(row(1), "npc_levelup_button"), "skill_icon")->isVisible());

    // One level takes hero 2 to 2, short of its unlock at 7. Ten levels would reach 11 and pass
    // it, so the skip buttons look special although the hero's last level is 8.
    EXPECT_EQ(button(row(2), "npc_levelup_button")->getNormalImage().name(), "parts/ui_common_btn.png");
    EXPECT_EQ(button(row(2), "npc_level_skip10")->getNormalImage().name(), "parts/ui_common_more_special_btn.png");
    EXPECT_EQ(button(row(2), "npc_level_skip100")->getNormalImage().name(), "parts/ui_common_more_special_btn.png");
}

TEST_F(NpcMenuSkillTest, TheNextTierIconNeverGoesAboveNine) {
    hire(2, 7);  // tier 9 unlocked, tier 10 unlocks at the next level
    ASSERT_NE(openMenu(), nullptr);
    auto* icon = child<engine::Sprite>(button(row(2), "npc_levelup_button"), "skill_icon");
    EXPECT_TRUE(icon->isVisible());
    // The next unlock is tier 10, but the icon number is capped: 10 becomes 9.
    EXPECT_EQ(icon->getSpriteFrame(), frame("passive_skill_icon_9.png"));
}

TEST_F(NpcMenuSkillTest, TenLevelsOverAnUnlockShowItsNoticeForTwoSeconds) {
    std::shared_ptr<Npc> allen = hire(1, 45);
    // Each level costs at most 10 x 55 = 550, so ten of them stay far below this amount.
    gold->addGold(BigInt(1000000));
    ASSERT_NE(openMenu(), nullptr);
    // 0.8 s is 24 frames, long enough to count as a long press instead of a purchase.
    hold(button(row(1), "npc_levelup_button"), 0.8f);
    ASSERT_TRUE(menu->isLevelSkipOpen());
    // Taken right before the tap, so the later comparison sees only what the purchase queued.
    const std::size_t queued = world->uiActionQueue.size();
    tap(button(row(1), "npc_level_skip10"));  // levels 46 to 55: the search covers 55 down to 46
    ASSERT_EQ(allen->getLevel(), 55);
    EXPECT_EQ(world->uiActionQueue.size(), queued + 1) << "the passive-skill tutorial is queued";
    // Of the unlocks at 5, 50 and 60 only 50 lies in 46 to 55, so tier 2 is announced.
    EXPECT_EQ(noticeName(), "Gold II");
    EXPECT_EQ(child<engine::ui::Text>(notice(), "npc_skill_description")->getString(), "Gold +20%");
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_EQ(notice()->getOpacity(), 255);
    EXPECT_EQ(badge(row(1)), frame("passive_skill_icon_2.png"));
    EXPECT_EQ(animations(), 1);
    frames(45);  // 1.5 s: fading
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_LT(notice()->getOpacity(), 255);
    // 45 + 20 frames make about 2.17 s, just past the notice's two seconds.
    frames(20);
    EXPECT_FALSE(notice()->isVisible());
}

TEST_F(NpcMenuSkillTest, OneHundredLevelsOverTwoUnlocksNameTheHigherOne) {
    std::shared_ptr<Npc> allen = hire(1, 6);
    gold->addGold(BigInt(1000000));
    ASSERT_NE(openMenu(), nullptr);
    hold(button(row(1), "npc_levelup_button"), 0.8f);
    ASSERT_TRUE(menu->isLevelSkipOpen());
    frames(5);  // until x100 has slid out
    tap(button(row(1), "npc_level_skip100"));
    ASSERT_EQ(allen->getLevel(), 106);
    // Levels 7 to 106 cover the unlocks at 50 and 60; the notice has room for one and takes the
    // higher tier.
    EXPECT_EQ(noticeName(), "Gold III");
    EXPECT_EQ(badge(row(1)), frame("passive_skill_icon_3.png"));
    EXPECT_EQ(button(row(1), "npc_levelup_button")->getNormalImage().name(), "parts/ui_common_btn.png")
        << "no skill left to unlock";
}

}  // namespace
