// The encyclopedia window on the game's own data and assets, pressed through the engine's touch
// input: its tabs, the rows of each list and the detail popup each opens, the help window without
// tabs, the screen views it reports and its closing.
#include "game/screens/DatabaseLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/PageView.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/Define.h"
#include "game/core/models/EnemyEntity.h"
#include "game/core/models/EnemyModel.h"
#include "game/core/models/TutorialModel.h"
#include "game/screens/DatabasePopup.h"
#include "game/widgets/MyScrollView.h"
#include "platform/DesktopAnalyticsPlugin.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using kvlma::test::stepFrames;

// Opens the window in the test layer, drives it with taps and drags at world positions, and reads
// the result from its child nodes, the played sounds and the analytics log. The list is a child
// that is replaced when the tab changes, and a pressed row adds a detail popup beside it, so the
// helpers look both up afresh on each call. Closing goes through a transition that takes several
// frames. Tests that look at the window afterwards therefore retain it first and step frames
// before checking that it is gone.
class DatabaseLayerTest : public worldtest::GameFilesTest {
protected:
    // The window is added at the full-screen depth and given one frame before any test touches it.
    DatabaseLayer* open(const std::vector<DatabaseType>& types, bool withTabs) {
        DatabaseLayer* window = DatabaseLayer::create(types, withTabs);
        layer->addChild(window, Define::ZORDER_FULLSCREEN);
        stepFrames(1);
        return window;
    }
    // Gives null when the current content is not a list of rows. The pointer is only good until
    // the next tab change.
    static DatabaseInnerLayer* content(DatabaseLayer* window) {
        return dynamic_cast<DatabaseInnerLayer*>(window->getContent());
    }
    // The title is the first child placed at the row's title position: a sprite in the mission,
    // soldier and enemy lists, a label in the help list. Callers cast it to the kind they expect.
    // A row index past the end throws.
    static engine::Node* rowTitle(DatabaseLayer* window, std::size_t row) {
        const auto& titles = content(window)->getRows().at(row)->getChildByName("title_base_position")->getChildren();
        return titles.empty() ? nullptr : titles.front();
    }
    // The button's anchor point in world coordinates, which is what a tap needs. It moves with the
    // list, so it has to be read after any scrolling.
    static engine::Vec2 rowButton(DatabaseLayer* window, std::size_t row) {
        return content(window)->getRows().at(row)->getChildByName("button")->convertToWorldSpaceAR(engine::Vec2(0, 0));
    }
    // Looks at direct children only and returns the first popup, or null when none is open, which
    // tests also use to show that nothing opened.
    static DatabasePopup* popupOf(DatabaseLayer* window) {
        for (engine::Node* child : window->getChildren())
            if (auto* popup = dynamic_cast<DatabasePopup*>(child)) return popup;
        return nullptr;
    }
    static void tap(engine::Node* node) { engine::Input::tap(5, node->convertToWorldSpaceAR(engine::Vec2(0, 0))); }
    // Matches any played file whose name contains the text and counts from the start of the test,
    // so callers compare with a count taken earlier.
    int clicks(const std::string& file) const {
        int count = 0;
        for (const std::string& played : playedFiles())
            if (played.find(file) != std::string::npos) ++count;
        return count;
    }
    // Keeps only the screen views, in the order they were logged, so a test can compare the whole
    // history at once.
    std::vector<std::string> screens() const {
        std::vector<std::string> logged;
        for (const std::string& call : analytics->calls())
            if (call.rfind("logScreen(", 0) == 0) logged.push_back(call);
        return logged;
    }
    static engine::SpriteFrame* frame(const std::string& name) {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // A reference and not a copy, so it follows whatever plugin the phone holds at the moment of
    // the call.
    const std::shared_ptr<platform::DesktopAnalyticsPlugin>& analytics = phone.analytics;
};

TEST_F(DatabaseLayerTest, TheMissionListShowsTheWorldsReachedAtMost89) {
    struct Case {
        int reached;
        std::size_t rows;
    };
    // Progress 0 still lists one world, 3 lists three, and 120 is capped at 89 rows.
    for (const Case& c : {Case{0, 1}, Case{3, 3}, Case{120, 89}}) {
        SCOPED_TRACE(c.reached);
        // Progress must be stored before the window opens, because the rows are built from it.
        PlayerAchievement::getInstance()->setAchievementProgress(2, c.reached);
        DatabaseLayer* window = open({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
        ASSERT_NE(content(window), nullptr);
        ASSERT_EQ(content(window)->getRows().size(), c.rows);
        EXPECT_EQ(window->worlds.size(), c.rows);
        // Comparing the last row with the last world ties the order of the rows to the order of
        // the world list.
        auto* title = dynamic_cast<engine::Sprite*>(rowTitle(window, c.rows - 1));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getSpriteFrame(), frame(window->worlds.back()->resource_detail));

        // The last row opens the popup at its page, of as many pages as rows.
        if (c.rows > 8) window->list->jumpToBottom();
        stepFrames(1);
        engine::Input::tap(5, rowButton(window, c.rows - 1));
        DatabasePopup* popup = popupOf(window);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getPageCount(), static_cast<int>(c.rows));
        // Page indexes start at 0: row 89 opens page 88 of 89.
        EXPECT_EQ(popup->getPageView()->getCurrentPageIndex(), static_cast<int>(c.rows) - 1);
        // Each case opens its own window in the same layer, so the old one must go before the next
        // case taps.
        window->removeFromParent();
    }
}

TEST_F(DatabaseLayerTest, MissionPagesAreTallerInTheOtherLanguages) {
    for (int code : {9, 0}) {  // Japanese, English
        SCOPED_TRACE(code);
        save()->setLanguageType(code);
        DatabaseLayer* window = open({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
        engine::Input::tap(5, rowButton(window, 0));
        ASSERT_NE(popupOf(window), nullptr);
        // The width stays 480, while the height is 486 for code 9 and 514 for code 0.
        EXPECT_EQ(popupOf(window)->getPageSize(), engine::Size(480, code == 9 ? 486 : 514));
        window->removeFromParent();
    }
}

TEST_F(DatabaseLayerTest, TabsSwitchTheListAndTheCurrentTabChangesNothing) {
    DatabaseLayer* window = open({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
    ASSERT_EQ(window->tabs.size(), 3u);
    for (engine::ui::CheckBox* tab : window->tabs) EXPECT_TRUE(tab->isVisible());
    EXPECT_TRUE(window->getLayout()->getChildByName("scrollbar_bg")->isVisible());
    EXPECT_EQ(window->listSize, engine::Size(484, 740));

    // Taken before the first tab press, so that sounds played while opening do not count.
    const int before = clicks("se/on");
    tap(window->tabs[1]);
    EXPECT_EQ(clicks("se/on"), before + 1);
    ASSERT_NE(content(window), nullptr);
    ASSERT_EQ(content(window)->getRows().size(), 4u) << "the four soldier classes";
    // Row index 2 is the third class, and the picture names also count from 0.
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(rowTitle(window, 2))->getSpriteFrame(),
              frame("database/solder_text/solder_detail_img2.png"));
    EXPECT_FALSE(window->tabs[0]->isSelected());
    EXPECT_TRUE(window->tabs[1]->isSelected());
    // Counts every list under the window, since a forgotten old list would still be a child even
    // though the current content points to the new one.
    int lists = 0;
    for (engine::Node* child : window->getChildren())
        if (dynamic_cast<DatabaseInnerLayer*>(child) != nullptr) ++lists;
    EXPECT_EQ(lists, 1) << "one list at a time";

    DatabaseInnerLayer* soldiers = content(window);
    tap(window->tabs[1]);
    EXPECT_EQ(clicks("se/on"), before + 1) << "no click on the current tab";
    // The same pointer shows that the list was kept, not built again with equal rows, so a scroll
    // position would survive the tap.
    EXPECT_EQ(content(window), soldiers);
    EXPECT_TRUE(window->tabs[1]->isSelected());

    engine::Input::tap(5, rowButton(window, 3));
    ASSERT_NE(popupOf(window), nullptr);
    EXPECT_EQ(popupOf(window)->getPageCount(), 4);
    EXPECT_EQ(popupOf(window)->getPageSize(), engine::Size(480, 486));
}

TEST_F(DatabaseLayerTest, EnemiesAreNamedOnlyOnceDefeated) {
    const std::vector<const DbEnemyEntity*> enemies = EnemyModel::getInstance()->getEnemyDatabaseEntities();
    ASSERT_GE(enemies.size(), 2u);
    // The flag is saved under the enemy's own id, not its row index. Only row 1 is marked, which
    // leaves row 0 as the undefeated case.
    save()->setWithId("is_killed_enemy_", 1, enemies[1]->id);
    DatabaseLayer* window = open({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
    tap(window->tabs[2]);
    ASSERT_EQ(content(window)->getRows().size(), enemies.size());
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(rowTitle(window, 0))->getSpriteFrame(),
              frame("database/enemy_text/enemy_detail_img_empty.png"));
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(rowTitle(window, 1))->getSpriteFrame(), frame(enemies[1]->database_name));
    engine::Input::tap(5, rowButton(window, 1));
    ASSERT_NE(popupOf(window), nullptr);
    EXPECT_EQ(popupOf(window)->getPageCount(), static_cast<int>(enemies.size()));
    EXPECT_EQ(popupOf(window)->getPageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(popupOf(window)->getPageSize(), engine::Size(480, 580));
}

TEST_F(DatabaseLayerTest, ADragThatStartsOnARowScrollsAndOpensNothing) {
    // 40 worlds make the list longer than its view, without which there would be nothing to
    // scroll.
    PlayerAchievement::getInstance()->setAchievementProgress(2, 40);
    DatabaseLayer* window = open({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
    const engine::Vec2 start = rowButton(window, 1);
    const float before = window->list->getInnerContainerPosition().y;
    engine::Input::touchBegan(6, start);
    // Each move is measured from the start point, giving 15, 30 and so on up to 90 upwards. The
    // touch ends where the last move left it.
    for (int step = 1; step <= 6; ++step) engine::Input::touchMoved(6, start + engine::Vec2(0, 15.0f * step));
    engine::Input::touchEnded(6, start + engine::Vec2(0, 90.0f));
    stepFrames(2);
    // Dragging upwards raises the inner container, so its y grows as lower rows come into view.
    EXPECT_GT(window->list->getInnerContainerPosition().y, before) << "the list scrolled";
    EXPECT_EQ(popupOf(window), nullptr);
}

TEST_F(DatabaseLayerTest, TheTabbedWindowReportsItsScreenAndClosesThroughATransition) {
    DatabaseLayer* window = open({DATABASE_MISSION, DATABASE_SOLDIER, DATABASE_ENEMY}, true);
    EXPECT_EQ(screens(), std::vector<std::string>{"logScreen(Database)"});
    // The window is removed during the frames stepped below, and the retain keeps it valid for the
    // parent check.
    window->retain();
    tap(window->getLayout()->getChildByName("footer_close_button"));
    // The return to the game scene is logged by the tap itself, before any frame of the transition
    // has run.
    EXPECT_EQ(screens(), (std::vector<std::string>{"logScreen(Database)", "logScreen(GameScene)"}));
    stepFrames(8);
    EXPECT_EQ(window->getParent(), nullptr) << "removed inside the transition";
    // A frame lookup that now gives null proves that the soldier sheet left the shared cache along
    // with the window.
    EXPECT_EQ(frame("database/solder_text/solder_detail_img0.png"), nullptr) << "its sheets unloaded";
    window->release();
}

TEST_F(DatabaseLayerTest, TheHelpWindowListsEveryHelpPageWithoutTabsAndHandsBackOnClose) {
    // Help ids run from 1 without gaps, and the first id that gives null ends the count. The
    // expected number thus follows the game's data.
    int count = 0;
    while (TutorialModel::getInstance()->get(count + 1) != nullptr) ++count;
    ASSERT_GT(count, 1);

    DatabaseLayer* window = open({DATABASE_HELP}, false);
    EXPECT_TRUE(screens().empty()) << "the settings report their own screen";
    for (engine::ui::CheckBox* tab : window->tabs) EXPECT_FALSE(tab->isVisible());
    EXPECT_TRUE(window->tabs.empty());
    engine::Node* longBar = window->getLayout()->getChildByName("scrollbar_bg_long");
    EXPECT_TRUE(longBar->isVisible());
    EXPECT_FALSE(window->getLayout()->getChildByName("scrollbar_bg")->isVisible());
    // Without tabs the list takes the height of the long scroll bar instead of the fixed 740.
    EXPECT_EQ(window->listSize, engine::Size(484, longBar->getContentSize().height));
    EXPECT_EQ(window->scrollThumb, longBar->getChildByName("scrollbar"));

    ASSERT_EQ(content(window)->getRows().size(), static_cast<std::size_t>(count));
    auto* title = dynamic_cast<engine::Label*>(rowTitle(window, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), TutorialModel::getInstance()->get(1)->title);
    engine::Input::tap(5, rowButton(window, 0));
    ASSERT_NE(popupOf(window), nullptr);
    EXPECT_EQ(popupOf(window)->getPageCount(), count);
    EXPECT_EQ(popupOf(window)->getPageSize(), engine::Size(480, 720));
    // The popup is taken away so that the close taps below reach the window's own buttons.
    popupOf(window)->removeFromParent();

    int handedBack = 0;
    // The callback checks the parent while it runs, which fixes the order: hand back first, remove
    // afterwards.
    window->closeCallback = [&handedBack, window] {
        EXPECT_NE(window->getParent(), nullptr) << "the callback runs before the window goes";
        ++handedBack;
    };
    window->retain();
    tap(window->getLayout()->getChildByName("header_close_button"));
    // Header and footer buttons share one closing state, so a tap on the second cannot run the
    // callback again.
    tap(window->getLayout()->getChildByName("footer_close_button"));  // during the transition: nothing more
    stepFrames(8);
    EXPECT_EQ(handedBack, 1);
    EXPECT_EQ(window->getParent(), nullptr);
    EXPECT_TRUE(screens().empty());
    window->release();
}

}  // namespace
