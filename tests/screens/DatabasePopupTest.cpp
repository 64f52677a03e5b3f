// The encyclopedia's paged detail popup over the game's assets (with a controller whose buttons lie
// apart), pressed through the engine's touch input: arrows, page building, closing, and the pages
// the encyclopedia and the help fill.
#include "game/screens/DatabasePopup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/core/models/EnemyEntity.h"
#include "game/core/models/TutorialModel.h"
#include "game/core/models/WorldEntity.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using kvlma::test::stepFrames;

// Entry 5 has plain text that differs by language. Entries 12 and 13 both contain slashes, but
// only 12 is split into parts, which lets a test show that the id decides and not the separator.
const char* kTutorials =
    "id,title,title_en,description,description_en\n"
    "5,パッシブ,Passive,説明5,Text 5\n"
    "12,遺物,Relics,A/B/C/D,A/B/C/D\n"
    "13,短い,Short,only/two,only/two\n";
// Entry 14 comes from its own table and is split at dollar signs. Both language columns hold the
// same text, so the expected parts stay the same when the test changes language.
const char* kBackupHelp =
    "id,title,title_en,description,description_en\n"
    "14,バックアップ,Backup,d0$t1$d1$t2$d2,d0$t1$d1$t2$d2\n";

// Covers the popup in two ways: whole popups in the layer, whose filler only logs page indexes,
// and single cards filled directly, where the content matters and no paging is needed.
class DatabasePopupTest : public worldtest::GameFilesTest {
protected:
    // The fixture path supplies the controller with separated buttons, and the two small tables
    // are written before any test asks for help content.
    void SetUp() override {
        GameFilesTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("screens").string() + "/");
        writeMasterData(
            kvlma::test::MasterDataFixture().table("tutorials", kTutorials).table("help_backup_savedata", kBackupHelp));
    }
    void TearDown() override {
        // Cards are released while the base fixture is still up, before its own tear-down runs.
        for (engine::Node* root : cards) root->release();
        GameFilesTest::TearDown();
    }

    // The popup of `count` pages at `first` in the test layer, opened; every filler call logged.
    DatabasePopup* open(int first, int count) {
        // The filler draws nothing and only records the index, so the log shows when pages are
        // built and in what order. It is never cleared, so a second popup in the same test adds to
        // it.
        DatabasePopup* popup = DatabasePopup::create(
            first, count, [this](engine::Node*, int index) { filled.push_back(index); }, engine::Size(480, 486), 0.0f);
        layer->addChild(popup);
        stepFrames(5);  // the opening fold
        return popup;
    }
    static bool visible(DatabasePopup* popup, const char* button) {
        return popup->getController()->getChildByName(button)->isVisible();
    }
    // Finds the button through the controller on each call. Once closing has begun the controller
    // is null, so this cannot be used for a second tap on a closing popup.
    static void press(DatabasePopup* popup, const char* button) {
        engine::Node* node = popup->getController()->getChildByName(button);
        engine::Input::tap(7, node->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f)));
    }
    // Lists the pages that currently hold a card. Unlike the filler log, it also shows pages that
    // were emptied again.
    static std::vector<int> builtPages(DatabasePopup* popup) {
        std::vector<int> pages;
        for (int i = 0; i < popup->getPageCount(); ++i)
            if (popup->getCard(i) != nullptr) pages.push_back(i);
        return pages;
    }
    // A card filled by one filler call, outside any popup.
    engine::Node* card(const DatabasePopup::PageFiller& filler, int index) {
        // The filler receives only the background node, which belongs to the loaded root. The root
        // is retained and remembered so that the returned body stays valid until tear-down.
        engine::Node* root = engine::LayoutLoader::createNode("lumaform/database_item_popup.csb");
        root->retain();
        cards.push_back(root);
        engine::Node* body = root->getChildByName("background");
        filler(body, index);
        return body;
    }
    // The layout has only an empty place for the title, and the filler adds a sprite or a label
    // there. Null means nothing was added.
    static engine::Node* titleOf(engine::Node* body) {
        const auto& children = body->getChildByName("title_base_position")->getChildren();
        return children.empty() ? nullptr : children.front();
    }
    // Gives null both when the place is empty and when its first child is no label. The place is a
    // parameter because help pages use a different one from the other pages.
    static engine::Label* descriptionOf(engine::Node* body, const char* place) {
        const auto& children = body->getChildByName(place)->getChildren();
        return children.empty() ? nullptr : dynamic_cast<engine::Label*>(children.front());
    }
    static engine::Sprite* imageOf(engine::Node* body) {
        return dynamic_cast<engine::Sprite*>(body->getChildByName("image"));
    }
    // The named child must exist and be a Text, since the result of the cast is used directly.
    static std::string textOf(engine::Node* panel, const char* name) {
        return dynamic_cast<engine::ui::Text*>(panel->getChildByName(name))->getString();
    }
    static engine::SpriteFrame* frame(const std::string& name) {
        return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    std::vector<int> filled;
    std::vector<engine::Node*> cards;  // retained until the end of the test
};

TEST_F(DatabasePopupTest, ArrowsShowOnlyWhereThereIsAPageToTurnTo) {
    struct Case {
        int first, count;
        bool left, right;
    };
    for (const Case& c :
         {Case{0, 1, false, false}, Case{0, 4, false, true}, Case{3, 4, true, false}, Case{1, 4, true, true}}) {
        SCOPED_TRACE(std::to_string(c.first) + " of " + std::to_string(c.count));
        DatabasePopup* popup = open(c.first, c.count);
        EXPECT_EQ(popup->getPageView()->getCurrentPageIndex(), c.first);
        EXPECT_EQ(visible(popup, "left"), c.left);
        EXPECT_EQ(visible(popup, "right"), c.right);
        popup->removeFromParent();
    }
}

TEST_F(DatabasePopupTest, PagingBuildsTheNeighboursAndEmptiesThePagesLeftBehind) {
    DatabasePopup* popup = open(0, 5);
    // Only the current page and its direct neighbours are built. On page 0 there is no left
    // neighbour, so two of the five pages exist at first.
    EXPECT_EQ(filled, (std::vector<int>{0, 1}));
    EXPECT_EQ(builtPages(popup), (std::vector<int>{0, 1}));
    EXPECT_EQ(popup->getController()->getAnchorPoint(), engine::Vec2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(popup->getPageView()->getPositionY(), 50.0f) << "half the controller's height";
    // The controller hangs by its top edge from the lower edge of the page: the page's centre at
    // 50 minus half of 486 gives -193.
    EXPECT_FLOAT_EQ(popup->getController()->getPositionY(), 50.0f - 243.0f);
    EXPECT_EQ(popup->getCard(0)->getContentSize(), engine::Size(480, 486));

    // The tap starts the page turn, and one frame is enough for the new index and the rebuilt
    // neighbours to show.
    press(popup, "right");
    stepFrames(1);
    EXPECT_EQ(popup->getPageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(builtPages(popup), (std::vector<int>{0, 1, 2}));
    press(popup, "right");
    stepFrames(1);
    EXPECT_EQ(builtPages(popup), (std::vector<int>{1, 2, 3})) << "page 0 emptied when page 2 is current";
    press(popup, "right");
    stepFrames(1);
    EXPECT_EQ(builtPages(popup), (std::vector<int>{2, 3, 4}));
    press(popup, "right");
    stepFrames(1);
    EXPECT_EQ(builtPages(popup), (std::vector<int>{3, 4}));
    EXPECT_FALSE(visible(popup, "right")) << "the last page";
    press(popup, "left");
    stepFrames(1);
    EXPECT_EQ(popup->getPageView()->getCurrentPageIndex(), 3);
    // Going back to page 3 makes page 2 a neighbour again. It was emptied when page 4 became
    // current, so it is filled a second time, while pages 3 and 4 were still built and are not.
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 3, 4, 2}));
}

TEST_F(DatabasePopupTest, CloseFadesOutAndRemovesThePopupOrHandsOverToTheCallback) {
    DatabasePopup* popup = open(0, 2);
    // The popup removes itself below, and the retain keeps it valid for the parent checks.
    popup->retain();
    press(popup, "close");
    // These are gone straight after the tap, before any frame has run, so code that runs during
    // closing must expect null from all three.
    EXPECT_EQ(popup->getHolder(), nullptr) << "the fold takes the holder, page view and buttons away";
    EXPECT_EQ(popup->getController(), nullptr);
    EXPECT_EQ(popup->getPageView(), nullptr);
    stepFrames(8);  // 0.27 s: the darkening still fades
    EXPECT_EQ(popup->getParent(), layer);
    // Eight frames plus these three make 11, about 0.37 s, by which time the fade has ended and
    // the popup has left the layer.
    stepFrames(3);
    EXPECT_EQ(popup->getParent(), nullptr);
    popup->release();

    DatabasePopup* second = open(0, 2);
    int calls = 0;
    // Setting the callback changes who removes the popup: it is called once at the end and the
    // popup stays in the layer.
    second->closeCallback = [&] { ++calls; };
    const engine::Node* close = second->getController()->getChildByName("close");
    // The position is worked out beforehand because the first tap takes the button away, and the
    // second tap still needs somewhere to land.
    const engine::Vec2 at = close->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f));
    engine::Input::tap(7, at);
    engine::Input::tap(7, at);  // a second tap while it closes
    stepFrames(12);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second->getParent(), layer) << "the caller removes it";
}

TEST_F(DatabasePopupTest, AnEnemyShowsItsPageOnlyOnceDefeated) {
    // The title frames come from this sheet. Without it the lookups would have no picture to
    // compare with.
    Util::addSpriteFrame(Plist::ENEMY_TEXT);
    DbEnemyEntity slime;
    slime.id = 1;
    slime.database_name = "database/enemy_text/enemy_text_01.png";
    slime.database_image = "database/enemy_img/enemy_img_01.png";
    slime.database_description = "A wobbly creature";
    save()->setWithId("is_killed_enemy_", 1, 1);
    // The copy differs only in its id, for which no defeat is saved. Any difference between the
    // two pages therefore comes from the flag and not from the data.
    DbEnemyEntity unknown = slime;
    unknown.id = 2;
    // The filler is given pointers, and both entities live until the end of the test, longer than
    // the filler.
    const DatabasePopup::PageFiller filler = DatabasePopup::enemyPages({&slime, &unknown});

    engine::Node* known = card(filler, 0);
    auto* title = dynamic_cast<engine::Sprite*>(titleOf(known));
    ASSERT_NE(title, nullptr);
    // The title is checked by its frame in a sheet, the picture further down by the path of its
    // own texture file.
    EXPECT_EQ(title->getSpriteFrame(), frame("database/enemy_text/enemy_text_01.png"));
    EXPECT_EQ(title->getAnchorPoint(), engine::Vec2(0.0f, 0.5f));
    ASSERT_NE(descriptionOf(known, "label_base_position"), nullptr);
    EXPECT_EQ(descriptionOf(known, "label_base_position")->getString(), "A wobbly creature");
    EXPECT_FLOAT_EQ(descriptionOf(known, "label_base_position")->getLineHeight(), 23.0f);
    ASSERT_NE(imageOf(known)->getTexture(), nullptr);
    EXPECT_EQ(imageOf(known)->getTexture()->getPath(),
              engine::FileUtils::getInstance()->fullPathForFilename("database/enemy_img/enemy_img_01.png"));

    engine::Node* hidden = card(filler, 1);
    auto* empty = dynamic_cast<engine::Sprite*>(titleOf(hidden));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSpriteFrame(), frame("database/enemy_text/enemy_detail_img_empty.png"));
    // The hidden page replaces title, text and picture together, though the entity carries real
    // values for all three.
    EXPECT_EQ(descriptionOf(hidden, "label_base_position")->getString(), "？？？");
    EXPECT_EQ(imageOf(hidden)->getTexture()->getPath(),
              engine::FileUtils::getInstance()->fullPathForFilename("database/enemy_img/enemy_detail_empty.png"));
}

TEST_F(DatabasePopupTest, MissionAndSoldierPagesShowTheirTitleTextAndPicture) {
    // Titles and soldier pictures are frames of these three sheets. The mission picture is loaded
    // as a file of its own.
    Util::addSpriteFrame(Plist::MISSION_TEXT);
    Util::addSpriteFrame(Plist::SOLDIER_TEXT);
    Util::addSpriteFrame(Plist::SOLDIER_IMG);
    WorldEntity second;
    second.resource_detail = "database/mission_text/mission_text_002.png";
    second.resource_detail_image = "database/mission_img/mission_img_02.png";
    // The null entry only takes up page 0. Filling page 1 must pick the second entity and leave
    // the first untouched.
    engine::Node* mission = card(DatabasePopup::missionPages({nullptr, &second}), 1);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(titleOf(mission))->getSpriteFrame(), frame(second.resource_detail));
    EXPECT_EQ(imageOf(mission)->getTexture()->getPath(),
              engine::FileUtils::getInstance()->fullPathForFilename(second.resource_detail_image));

    for (int code : {9, 0, 1}) {  // Japanese, English, Traditional Chinese
        SCOPED_TRACE(code);
        save()->setLanguageType(code);
        engine::Node* soldier = card(DatabasePopup::soldierPages(), 2);
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(titleOf(soldier))->getSpriteFrame(),
                  frame("database/solder_text/solder_detail_img2.png"));
        // The descriptions are stored in pairs, two for each class. For class 2 the Japanese text
        // is entry 2 * 2 = 4 and the other entry 5 serves both English and Traditional Chinese.
        EXPECT_EQ(descriptionOf(soldier, "label_base_position")->getString(),
                  Define::DATABASE_SOLDER_DESCRIPTIONS[code == 9 ? 4 : 5]);
        EXPECT_EQ(imageOf(soldier)->getSpriteFrame(), frame("database/solder_img/solder_detail_img2.png"));
    }
}

TEST_F(DatabasePopupTest, HelpPagesShowTheirPictureOrTheirSpecialPanel) {
    // Entry 5: the picture "help/img_help_4.png", enlarged at the help image place, and the text.
    engine::Node* five = card(DatabasePopup::helpPages(), 4);
    ASSERT_NE(imageOf(five)->getTexture(), nullptr);
    EXPECT_EQ(imageOf(five)->getTexture()->getPath(),
              engine::FileUtils::getInstance()->fullPathForFilename("help/img_help_4.png"));
    EXPECT_FLOAT_EQ(imageOf(five)->getScaleX(), 1.25f);
    // No node of this name is left on the page once the picture has been put in its place.
    EXPECT_EQ(five->getChildByName("tutorial_image_base_position"), nullptr);
    // The help text goes to its own place, not to the one the enemy and soldier pages use.
    ASSERT_NE(descriptionOf(five, "tutorial_desc_base_position"), nullptr);
    EXPECT_EQ(descriptionOf(five, "tutorial_desc_base_position")->getHorizontalAlignment(),
              engine::TextHAlignment::Center);
    auto* title = dynamic_cast<engine::Label*>(titleOf(five));
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->getFontSize(), 24.0f);
    EXPECT_EQ(title->getOutlineSize(), 2);

    // Entry 12: the four parts in the relic panel, no picture.
    engine::Node* relics = card(DatabasePopup::helpPages(), 11);
    engine::Node* relicPanel = relics->getChildByName("relic_contents");
    EXPECT_TRUE(relicPanel->isVisible());
    EXPECT_FALSE(imageOf(relics)->isVisible());
    // Joining the four texts in reading order checks each part and its place at once, since a swap
    // would change the string.
    EXPECT_EQ(textOf(relicPanel, "title_1") + textOf(relicPanel, "description_1") + textOf(relicPanel, "title_2") +
                  textOf(relicPanel, "description_2"),
              "ABCD");

    // Entry 13 is no special page: it keeps its picture.
    engine::Node* thirteen = card(DatabasePopup::helpPages(), 12);
    EXPECT_TRUE(imageOf(thirteen)->isVisible());

    // Entry 14: five parts; outside Japanese its lower four texts sit 80 higher.
    engine::Node* layout = engine::LayoutLoader::createNode("lumaform/database_item_popup.csb");
    const float layoutY = layout->getChildByName("background")
                              ->getChildByName("savedata_contents")
                              ->getChildByName("title_1")
                              ->getPositionY();
    for (int code : {9, 0, 1, 19}) {
        SCOPED_TRACE(code);
        // The language is saved before the card is filled, because the shift is applied while
        // filling. A new card is loaded for each code, so one shift cannot add to another.
        save()->setLanguageType(code);
        engine::Node* backup = card(DatabasePopup::helpPages(), 13);
        engine::Node* panel = backup->getChildByName("savedata_contents");
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(imageOf(backup)->isVisible());
        EXPECT_EQ(textOf(panel, "description_0") + textOf(panel, "title_1") + textOf(panel, "description_1") +
                      textOf(panel, "title_2") + textOf(panel, "description_2"),
                  "d0t1d1t2d2");
        // For code 9 the title keeps the layout's height, and for 0, 1 and 19 it sits 80 above it.
        EXPECT_FLOAT_EQ(panel->getChildByName("title_1")->getPositionY(), layoutY + (code == 9 ? 0.0f : 80.0f));
        // The first text is not part of the shift and stays where the layout puts it in every
        // language.
        EXPECT_FLOAT_EQ(panel->getChildByName("description_0")->getPositionY(),
                        layout->getChildByName("background")
                            ->getChildByName("savedata_contents")
                            ->getChildByName("description_0")
                            ->getPositionY());
    }
}

TEST_F(DatabasePopupTest, AHelpTextWithTooFewPartsLeavesTheRestEmpty) {
    // The entity is built by hand and passed straight to setHelpContent, so the tables play no
    // part. Id 12 selects the relic panel, which has room for four parts.
    TutorialEntity shortRelic;
    shortRelic.id = 12;
    shortRelic.title = "Relics";
    shortRelic.description = "only/two";
    engine::Node* body = card([&](engine::Node* page, int) { DatabasePopup::setHelpContent(page, &shortRelic); }, 0);
    engine::Node* panel = body->getChildByName("relic_contents");
    EXPECT_EQ(textOf(panel, "title_1"), "only");
    EXPECT_EQ(textOf(panel, "description_1"), "two");
    // Two parts fill the first title and description. The remaining fields are set to empty text,
    // so nothing from the layout shows through and no missing part is read.
    EXPECT_EQ(textOf(panel, "title_2"), "");
    EXPECT_EQ(textOf(panel, "description_2"), "");
}

}  // namespace
