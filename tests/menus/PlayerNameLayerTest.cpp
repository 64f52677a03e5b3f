// The rename form over a battle world and the shipped layout: the name it starts with, what OK
// stores and posts, and the close with the opener's callback.
#include "game/menus/PlayerNameLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/battle/Npc.h"
#include "game/core/EventManager.h"
#include "tests/menus/PlayerMenuTestSupport.h"

namespace {

// Each test opens the form with open(), works it through taps and the text field, then reads the
// outcome from three places: the save data, the ids collected in `renamed` and the count in
// `closed`.
class PlayerNameLayerTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The cast to PlayerNameUpdateEvent holds because this handler is registered for that type
        // alone. Ids are kept in the order they were posted, so a test sees a doubled post as well
        // as a missing one.
        EventManager::getInstance()->setEventHandler<PlayerNameUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            renamed.push_back(std::static_pointer_cast<PlayerNameUpdateEvent>(event)->npcId);
        });
    }
    // A null `npc` opens the form for the player, whose id is 0. The last sounds() call throws
    // away what was recorded while opening, so a test's next sounds() holds its own taps only.
    PlayerNameLayer* open(std::shared_ptr<Npc> npc) {
        PlayerNameLayer* form = PlayerNameLayer::create(std::move(npc));
        if (form == nullptr) return nullptr;
        form->closeCallback = [this] { ++closed; };
        layer->addChild(form, Define::ZORDER_DIALOG);
        frames(3);  // unfolded
        sounds();
        return form;
    }
    static engine::Node* root(PlayerNameLayer* form) { return form->getChildren().at(0); }
    static engine::ui::TextField* field(PlayerNameLayer* form) {
        return dynamic_cast<engine::ui::TextField*>(root(form)->getChildByName("form"));
    }
    static std::string prompt(PlayerNameLayer* form) {
        return dynamic_cast<engine::ui::Text*>(root(form)->getChildByName("text"))->getString();
    }
    static void ok(PlayerNameLayer* form) { tap(root(form)->getChildByName("button")); }
    // The fallback "(none)" keeps a name that was never stored apart from one stored as an empty
    // string.
    static std::string stored(int id) {
        return save()->getWithId(SaveKeys::NPC_NAME_, std::string("(none)"), id,
                                 SaveDataManager::READ_CACHED_NO_DEFAULT);
    }
    // Compares pointers only: a form that has gone is freed.
    bool onScreen(const PlayerNameLayer* form) const {
        for (const engine::Node* child : layer->getChildren())
            if (child == form) return true;
        return false;
    }

    std::vector<int> renamed;
    int closed = 0;
};

TEST_F(PlayerNameLayerTest, OkWithoutAChangeStoresNothing) {
    PlayerNameLayer* form = open(nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(field(form)->getString(), "Player");
    EXPECT_EQ(prompt(form), "Please enter your nickname.");
    EXPECT_EQ(stored(0), "(none)") << "opening the form writes no default name";

    ok(form);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/off.wav"});
    EXPECT_TRUE(renamed.empty());
    EXPECT_EQ(stored(0), "(none)");
    EXPECT_EQ(closed, 0) << "the callback waits for the closing animation";
    frames(5);
    EXPECT_FALSE(onScreen(form));
    EXPECT_EQ(closed, 1);
}

TEST_F(PlayerNameLayerTest, RenamingThePlayerStoresTheNameAndPostsIdZero) {
    PlayerNameLayer* form = open(nullptr);
    ASSERT_NE(form, nullptr);
    field(form)->setFocused(true);
    // The text goes in behind the starting name, so "Player" becomes "PlayerKay".
    field(form)->insertText("Kay");
    ok(form);
    ok(form);  // the closing form takes no second OK
    EXPECT_FALSE(field(form)->isFocused()) << "the keyboard closes";
    // One sound for two taps shows that the second tap was ignored. A changed name answers with
    // se/on.wav, an unchanged one with se/off.wav.
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    EXPECT_EQ(stored(0), "PlayerKay");
    EXPECT_EQ(renamed, std::vector<int>{0});
    frames(5);
    EXPECT_EQ(closed, 1);
}

TEST_F(PlayerNameLayerTest, RenamingAHeroStoresItUnderTheHerosId) {
    // Hero 2 is Bram in the test master data, and the same id must turn up in the save key and in
    // the posted event.
    std::shared_ptr<Npc> hero = npctest::makeLoneHero(2);
    ASSERT_TRUE(hero);
    PlayerNameLayer* form = open(hero);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(field(form)->getString(), "Bram") << "the hero's name from the master data";
    EXPECT_EQ(prompt(form), "Please enter the nickname.");
    field(form)->setString("");
    ok(form);
    EXPECT_EQ(stored(2), "") << "an empty name is a name";
    EXPECT_EQ(renamed, std::vector<int>{2});

    // The stored name is what the next form starts with.
    save()->setWithId(SaveKeys::NPC_NAME_, std::string("Brave"), 2);
    // The hero object is the same as before and its master row still says Bram, so "Brave" can
    // only come from the saved name.
    PlayerNameLayer* again = open(hero);
    EXPECT_EQ(field(again)->getString(), "Brave");
}

TEST_F(PlayerNameLayerTest, NothingBelowTheFormCanBeTouched) {
    // The button covers the area from (0, 0) to (540, 960), so the tap at (40, 40) lies inside it.
    // The listener counts every kind of touch event, so even a touch that begins and is then
    // cancelled would fail the test.
    auto* below = engine::ui::Button::create();
    below->setContentSize(engine::Size(540, 960));
    below->setPosition(engine::Vec2(270, 480));
    int pressed = 0;
    below->addTouchEventListener([&](engine::Ref*, engine::ui::Widget::TouchEventType) { ++pressed; });
    layer->addChild(below);
    ASSERT_NE(open(nullptr), nullptr);
    engine::Input::tap(1, engine::Vec2(40, 40));
    EXPECT_EQ(pressed, 0);
}

}  // namespace
