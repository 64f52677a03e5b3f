// The hero skill information popup over a battle world and the shipped layouts: the hero's
// figures, picture and name, the skill list with the locked tiers half transparent, the rename
// from the popup and the close.
#include "game/menus/NpcSkillInfoLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/battle/Npc.h"
#include "game/core/EventManager.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "tests/menus/PlayerMenuTestSupport.h"

namespace {

// Opens the skill popup for a hero on the test layer, lets it run a few frames and then reads its
// nodes or taps its buttons. The figures, the name and the skill entries all sit under the first
// child of the scroll view's inner container, while the close button hangs on the background node
// outside it. Renames reach the popup as an event carrying an id, after the new name has been
// saved. The last test runs the popup and the rename form through the same open and close steps,
// because both share one back-key flag with the dialogs.
class NpcSkillInfoLayerTest : public menutest::MenuTest {
protected:
    // A null from create is passed on before anything is added to the layer, so callers assert on
    // the result. The three frames let the popup run before a test reads or taps it.
    NpcSkillInfoLayer* open(const std::shared_ptr<Npc>& npc) {
        NpcSkillInfoLayer* popup = NpcSkillInfoLayer::create(npc);
        if (popup == nullptr) return nullptr;
        layer->addChild(popup, Define::ZORDER_DIALOG);
        frames(3);
        return popup;
    }
    // Relies on the inner container having its content node as first child; the other lookups
    // start from here.
    static engine::Node* content(NpcSkillInfoLayer* popup) {
        return popup->getScrollView()->getInnerContainer()->getChildren().at(0);
    }
    static engine::Node* frame(NpcSkillInfoLayer* popup) { return content(popup)->getChildByName("npc_frame"); }
    // A missing label gives "(none)", which fails the comparison with a readable value instead of
    // crashing on a null pointer.
    static std::string number(engine::Node* parent, const std::string& name) {
        auto* label = dynamic_cast<NumberingUI*>(parent->getChildByName(name));
        return label != nullptr ? label->getNumber() : "(none)";
    }
    static std::string name(NpcSkillInfoLayer* popup) {
        return dynamic_cast<engine::ui::Text*>(frame(popup)->getChildByName("npc_name"))->getString();
    }
};

TEST_F(NpcSkillInfoLayerTest, ShowsTheHerosFiguresAndItsSkillsLockedOrNot) {
    // Hero 1 at level 2 with armour level 1, which is what the attack of 200 and the armour of
    // 1.00k below follow from.
    std::shared_ptr<Npc> hero = npctest::makeLoneHero(1, 2, 1);
    ASSERT_TRUE(hero);
    NpcSkillInfoLayer* popup = open(hero);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    EXPECT_EQ(popup->getScrollView()->getContentSize(), engine::Size(420, 420));
    engine::Node* npcFrame = frame(popup);
    EXPECT_EQ(number(npcFrame, "atk"), "200");
    EXPECT_EQ(number(npcFrame, "atk_level"), "2");
    EXPECT_EQ(number(npcFrame, "armor"), "1.00k");
    EXPECT_EQ(number(npcFrame, "armor_level"), "1");
    EXPECT_EQ(name(popup), "Aria");
    auto* thumb = dynamic_cast<engine::Sprite*>(npcFrame->getChildByName("npc_thumb"));
    EXPECT_EQ(thumb->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_thumb/hero_thumb_0.png"))
        << "hero 1 shows picture 0";

    // One expected list entry: opacity 255 for an unlocked skill, 128 (about half) for a locked
    // one.
    struct Tier {
        int tier;
        std::string description;
        int opacity;
    };
    // At level 2 the hero has the first two tiers, while the third is still locked. Its
    // description is shown all the same; only the opacity tells them apart.
    for (const Tier& t :
         std::vector<Tier>{{1, "Hero DPS +10%", 255}, {2, "Gold +20%", 255}, {3, "Hero DPS +30%", 128}}) {
        SCOPED_TRACE(t.tier);
        engine::Node* entry = content(popup)->getChildByName("passive_skill_list_" + std::to_string(t.tier));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(dynamic_cast<engine::ui::Text*>(entry->getChildByName("description_" + std::to_string(t.tier)))
                      ->getString(),
                  t.description);
        EXPECT_EQ(entry->getOpacity(), t.opacity);
    }
    // Tier 12 has no place in the list; the tiers the hero has no skill for stay as laid out.
    engine::Node* fourth = content(popup)->getChildByName("passive_skill_list_4");
    // An entry without a skill is not treated as locked, or it would be at 128.
    EXPECT_EQ(fourth->getOpacity(), 255);
}

TEST_F(NpcSkillInfoLayerTest, TheNameFollowsARenameOfThisHeroOnly) {
    std::shared_ptr<Npc> hero = npctest::makeLoneHero(1);
    NpcSkillInfoLayer* popup = open(hero);
    ASSERT_NE(popup, nullptr);
    tap(frame(popup)->getChildByName("edit_btn"));
    // Checked first because back() on an empty list is undefined.
    ASSERT_FALSE(added.empty());
    auto* form = dynamic_cast<PlayerNameLayer*>(added.back().node);
    ASSERT_NE(form, nullptr);
    // One above the 15000 at which the player menu opens the same form, so it lies over the popup.
    EXPECT_EQ(added.back().depth, 15001);
    frames(3);
    auto* field = dynamic_cast<engine::ui::TextField*>(form->getChildren().at(0)->getChildByName("form"));
    field->setString("Ace");
    tap(form->getChildren().at(0)->getChildByName("button"));
    // No frame runs between the tap and this check: the form's button has to save the name and
    // post the event within the tap itself.
    EXPECT_EQ(name(popup), "Ace");

    // Id 0 is the player. The name is really saved and the event really sent, so the popup keeps
    // "Ace" only if it compares the event's id with its own hero.
    save()->setWithId(SaveKeys::NPC_NAME_, std::string("Kay"), 0);
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(0));
    EXPECT_EQ(name(popup), "Ace");
}

TEST_F(NpcSkillInfoLayerTest, TheCloseButtonFoldsThePopupAway) {
    NpcSkillInfoLayer* popup = open(npctest::makeLoneHero(1));
    ASSERT_NE(popup, nullptr);
    // Drops the opening sound, so the list below holds only what closing plays.
    sounds();
    engine::Node* background = popup->getChildren().at(0)->getChildByName("background");
    tap(background->getChildByName("close_btn"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/off.wav"});
    // Gives the closing animation time to end and remove the node.
    frames(5);
    // Only the pointer value is compared; the popup may already be freed and must not be
    // dereferenced from here on.
    for (const engine::Node* child : layer->getChildren()) EXPECT_NE(child, popup) << "removed (and freed)";
    // The popup's name handler went with it.
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(1));
    // The event above would call into the freed popup if its handler were still registered; an id
    // of 0 means none is.
    EXPECT_EQ(NpcSkillInfoLayer::nameUpdateEventId.id(), 0u);
}

TEST_F(NpcSkillInfoLayerTest, AHeroThatIsGoneGetsNoPopup) {
    std::weak_ptr<Npc> gone;
    {
        // The inner block holds the only strong reference the test has, so leaving it expires the
        // weak pointer that create then receives.
        std::shared_ptr<Npc> hero = npctest::makeLoneHero(1);
        gone = hero;
    }
    EXPECT_EQ(NpcSkillInfoLayer::create(gone), nullptr);
}

// The two modal windows of the hero menu that are not dialogs keep the quit question away while
// they are open, also with dialogs over or under them.
TEST_F(NpcSkillInfoLayerTest, ThePopupAndTheRenameFormKeepTheBackKeyBlockedWhileOpen) {
    TimeManager* time = TimeManager::getInstance();
    // Kept for the whole test, since a window cannot be created for a hero that is gone.
    std::shared_ptr<Npc> hero = npctest::makeLoneHero(1);
    // Lets one sequence serve both window types. The lambdas capture nothing and so convert to
    // plain function pointers, and their explicit Node* return type hides the different classes.
    struct Window {
        const char* name;
        engine::Node* (*open)(const std::shared_ptr<Npc>&);
        // Taps the window's own button instead of removing the node, so the normal closing path
        // has to release the back key.
        void (*close)(engine::Node*);
    };
    const Window windows[] = {
        {"hero skill information",
         [](const std::shared_ptr<Npc>& npc) -> engine::Node* { return NpcSkillInfoLayer::create(npc); },
         [](engine::Node* popup) {
             tap(popup->getChildren().at(0)->getChildByName("background")->getChildByName("close_btn"));
         }},
        {"rename form", [](const std::shared_ptr<Npc>& npc) -> engine::Node* { return PlayerNameLayer::create(npc); },
         [](engine::Node* form) { tap(form->getChildren().at(0)->getChildByName("button")); }},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        // Starts each round from a known state, whatever the previous window left in the flag.
        time->backKeyAllowed = true;
        auto show = [&](int depth) {
            engine::Node* node = window.open(hero);
            layer->addChild(node, depth);
            frames(3);
            return node;
        };

        // Alone: blocked while open, allowed once it closes.
        engine::Node* alone = show(Define::ZORDER_DIALOG);
        EXPECT_FALSE(time->backKeyAllowed);
        window.close(alone);
        // The key is released by the tap itself, before the closing animation has run.
        EXPECT_TRUE(time->backKeyAllowed);
        // Lets the closed window leave the layer, so the next stage starts with nothing open.
        frames(6);

        // A dialog closing over it does not allow the back key; the window closing then does.
        engine::Node* under = show(Define::ZORDER_DIALOG);
        CommonDialog* over = CommonDialog::create("over");
        frames(3);
        over->remove();
        // Window and dialog both block the key. Closing one of the two leaves one, so simply
        // setting the flag to true on every close would fail here.
        EXPECT_FALSE(time->backKeyAllowed) << "the window is still open";
        frames(6);
        window.close(under);
        EXPECT_TRUE(time->backKeyAllowed);
        frames(6);

        // The window closing over a dialog still open leaves the back key blocked.
        CommonDialog* below = CommonDialog::create("below");
        frames(3);
        // One depth above the dialogs, so the tap on its button reaches the window and not the
        // dialog beneath it.
        engine::Node* above = show(Define::ZORDER_DIALOG + 1);
        window.close(above);
        // The same rule in the other order: this time the window goes first and the dialog still
        // blocks.
        EXPECT_FALSE(time->backKeyAllowed) << "the dialog is still open";
        frames(6);
        below->remove();
        EXPECT_TRUE(time->backKeyAllowed);
        frames(6);
    }

    // The rename form over the popup: closing the form leaves the popup holding the back key.
    NpcSkillInfoLayer* popup = open(hero);
    tap(frame(popup)->getChildByName("edit_btn"));
    frames(3);
    // The form is the node the edit button has just added, hence the last one recorded.
    auto* form = dynamic_cast<PlayerNameLayer*>(added.back().node);
    ASSERT_NE(form, nullptr);
    tap(form->getChildren().at(0)->getChildByName("button"));
    EXPECT_FALSE(time->backKeyAllowed) << "the popup is still open";
    // The form must be gone before the next tap, or it could take the touch meant for the popup's
    // close button.
    frames(6);
    tap(popup->getChildren().at(0)->getChildByName("background")->getChildByName("close_btn"));
    EXPECT_TRUE(time->backKeyAllowed);
}

}  // namespace
