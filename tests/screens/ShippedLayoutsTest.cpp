// Every shipped layout on the screen that loads it: each visible, touch-enabled widget a player can
// tap lies inside the 540 x 960 design area, and a touch on its centre reaches it, not another
// touch-enabled widget drawn above it. Worked out from the scene graph (node transforms, content
// sizes, draw order), not from pixels.
//
// Draw order is the renderer's: children below z 0 first, then the node, then the other children,
// each set by local z and then arrival; invisible subtrees are skipped. A widget inside a clipping
// ancestor (a list) counts only with the part the clipping leaves visible; a widget scrolled out of
// sight entirely is not on the screen. A widget under a modal window at that moment is not a fault:
// when a node drawn above it blocks a touch at its centre (a swallowing listener that is not a
// widget's own, the way the screens block what lies beneath them, asked whether it claims a touch
// there) or a touch-taking widget above it spans the whole design area, the widget is hidden under
// that modal. A disabled widget takes no touches, so only its place is checked, not what covers it.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "game/menus/MainMenuLayer.h"
#include "game/menus/NpcSkillInfoLayer.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/screens/AchievementLayer.h"
#include "game/screens/ActualConfirmationLayer.h"
#include "game/screens/BackgroundGoldPopup.h"
#include "game/screens/DatabaseLayer.h"
#include "game/screens/DatabasePopup.h"
#include "game/screens/NextMissionInfoLayer.h"
#include "game/screens/RankingDetailLayer.h"
#include "game/screens/RankingLayer.h"
#include "game/screens/RankingResultLayer.h"
#include "game/screens/SettingLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/CustomDialog.h"
#include "tests/scenes/GameSceneTestSupport.h"

namespace {

constexpr float kWidth = 540.0f, kHeight = 960.0f;
constexpr float kSlack = 0.5f;  // rounding of transformed corners

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    Box clippedTo(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    engine::Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    bool covers(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
};

// The world-space bounding box of the node's content rectangle.
Box worldBox(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const engine::Vec2 corner : {engine::Vec2(0, 0), engine::Vec2(size.width, 0), engine::Vec2(0, size.height),
                                      engine::Vec2(size.width, size.height)}) {
        const engine::Vec2 p = node->convertToWorldSpace(corner);
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
    return box;
}

std::string pathOf(const engine::Node* node) {
    std::string path;
    for (; node != nullptr && node->getParent() != nullptr; node = node->getParent()) {
        std::string name = node->getName();
        if (name.empty()) {
            int status = 0;
            char* readable = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
            name = "[" + std::string(status == 0 && readable ? readable : typeid(*node).name()) + "]";
            std::free(readable);
        }
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// The visible nodes of the tree in the order they are drawn.
void drawOrder(engine::Node* node, std::vector<engine::Node*>& out) {
    if (!node->isVisible()) return;
    const auto& children = node->getChildren();  // kept sorted by local z, then arrival
    auto firstAbove =
        std::find_if(children.begin(), children.end(), [](const engine::Node* c) { return c->getLocalZOrder() >= 0; });
    for (auto it = children.begin(); it != firstAbove; ++it) drawOrder(*it, out);
    out.push_back(node);
    for (auto it = firstAbove; it != children.end(); ++it) drawOrder(*it, out);
}

// The touch blockers registered on the node: swallowing one-by-one listeners that are not a
// widget's own.
std::vector<engine::EventListenerTouchOneByOne*> blockersOf(const engine::Node* node) {
    std::vector<engine::EventListenerTouchOneByOne*> blockers;
    const auto* widget = dynamic_cast<const engine::ui::Widget*>(node);
    for (engine::EventListener* l :
         engine::Director::getInstance()->getEventDispatcher()->getListenersForTarget(node)) {
        auto* touch = dynamic_cast<engine::EventListenerTouchOneByOne*>(l);
        if (touch == nullptr || !touch->isEnabled() || touch->isPaused() || !touch->isSwallowTouches()) continue;
        if (widget != nullptr && touch == widget->getTouchListener()) continue;
        if (touch->onTouchBegan) blockers.push_back(touch);
    }
    return blockers;
}

struct Report {
    std::vector<std::string> faults;
    std::vector<std::string> summary;     // the faults by node names alone: "name: leaves", "name: under other"
    std::vector<std::string> checked;     // paths of the widgets that were on the screen and reachable
    std::vector<std::string> underModal;  // paths of the widgets hidden under a modal

    bool checkedEndsWith(const std::string& tail) const {
        return std::any_of(checked.begin(), checked.end(), [&](const std::string& p) {
            return p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
        });
    }
};

// What lies above position `below` of the draw order at the point: whether a modal covers it (a
// node's blocker that claims a touch there, or a touch-taking widget over the whole design area),
// and otherwise the topmost widget that would take and swallow a touch there.
struct Above {
    bool modal = false;
    engine::Node* taker = nullptr;
};
Above whatIsAbove(const std::vector<engine::Node*>& order, std::size_t below, engine::Vec2 point) {
    const Box screen{0, 0, kWidth, kHeight};
    Above above;
    for (std::size_t i = order.size(); i-- > below + 1;) {
        engine::Node* node = order[i];
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(node);
            widget && widget->isTouchEnabled() && widget->isSwallowTouches() && widget->canTakeTouchAt(point)) {
            if (worldBox(node).covers(screen)) return {true, node};
            if (above.taker == nullptr) above.taker = node;
        }
        for (auto* blocker : blockersOf(node)) {
            engine::Touch probe(9999, point);
            if (blocker->onTouchBegan(&probe, nullptr)) return {true, node};
        }
    }
    return above;
}

// Checks the running scene as it is now.
Report inspectRunningScene() {
    Report report;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        report.faults.push_back("no running scene");
        return report;
    }
    std::vector<engine::Node*> order;
    drawOrder(scene, order);
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto* widget = dynamic_cast<engine::ui::Widget*>(order[i]);
        if (widget == nullptr || !widget->isTouchEnabled()) continue;
        const std::string path = pathOf(widget);
        Box box = worldBox(widget);
        for (const engine::Node* a = widget->getParent(); a != nullptr; a = a->getParent())
            if (const auto* clip = dynamic_cast<const engine::ui::Widget*>(a); clip && clip->isClippingEnabled())
                box = box.clippedTo(worldBox(clip));
        if (box.empty()) continue;  // scrolled out of sight
        const Above above = whatIsAbove(order, i, box.centre());
        if (above.modal) {
            report.underModal.push_back(path);
            continue;
        }
        report.checked.push_back(path);
        std::ostringstream where;
        where << "(" << box.x0 << ", " << box.y0 << ") - (" << box.x1 << ", " << box.y1 << ")";
        if (box.x0 < -kSlack || box.y0 < -kSlack || box.x1 > kWidth + kSlack || box.y1 > kHeight + kSlack) {
            report.faults.push_back(path + " leaves the design area: " + where.str());
            report.summary.push_back(widget->getName() + ": leaves");
        }
        // What covers a disabled widget does not matter: it takes no touch. Scroll views are
        // containers: their content is meant to lie above them.
        if (above.taker != nullptr && widget->isEnabled() && dynamic_cast<engine::ui::ScrollView*>(widget) == nullptr) {
            report.faults.push_back(path + " at " + where.str() + " is covered by " + pathOf(above.taker));
            report.summary.push_back(widget->getName() + ": under " + above.taker->getName());
        }
    }
    return report;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
}

// Checks the running scene; each widget named in `expected` (a tail of its path) must be among the
// checked ones, so that a screen that failed to come up does not pass unseen.
void expectTappable(const std::string& screen, const std::vector<std::string>& expected) {
    const Report report = inspectRunningScene();
    EXPECT_EQ(joined(report.faults), "") << screen;
    for (const auto& name : expected)
        EXPECT_TRUE(report.checkedEndsWith(name)) << screen << ": " << name << " not checked; checked:\n"
                                                  << joined(report.checked) << "under a modal:\n"
                                                  << joined(report.underModal);
}

// The check itself, on a small scene with one case of each kind.
TEST(TappableCheck, FindsWidgetsOffTheAreaOrCoveredAndKnowsWhatDoesNotCount) {
    engine::Layer* layer = kvlma::test::runSceneWithLayer();
    auto panel = [](engine::Node* parent, const char* name, float x, float y, float w, float h, int z = 0) {
        engine::ui::Layout* widget = engine::ui::Layout::create();
        widget->setName(name);
        widget->setTouchEnabled(true);
        widget->setContentSize(engine::Size(w, h));
        widget->setPosition(engine::Vec2(x, y));
        parent->addChild(widget, z);
        return widget;
    };
    panel(layer, "inside", 10, 10, 50, 50);
    panel(layer, "outside", 520, 900, 50, 50);
    panel(layer, "under", 100, 100, 50, 50);
    panel(layer, "over", 110, 110, 50, 50);
    panel(layer, "beside", 155, 100, 50, 50);  // overlaps "over", but not at its centre
    panel(layer, "disabled", 300, 100, 50, 50)->setEnabled(false);
    panel(layer, "lid", 300, 100, 50, 50);
    panel(layer, "hidden", -100, -100, 50, 50)->setVisible(false);
    // Drawn before its parent: the parent covers it.
    engine::ui::Layout* parent = panel(layer, "parent", 400, 500, 60, 60);
    panel(parent, "behind", 0, 0, 60, 60, -1);
    // A list: one row in sight, one scrolled out of sight below it.
    engine::ui::ScrollView* list = engine::ui::ScrollView::create();
    list->setName("list");
    list->setContentSize(engine::Size(200, 100));
    list->setInnerContainerSize(engine::Size(200, 400));
    list->setPosition(engine::Vec2(0, 300));
    layer->addChild(list);
    panel(list, "row_in_sight", 0, 320, 200, 60);
    panel(list, "row_out_of_sight", 0, 0, 200, 60);

    const Report report = inspectRunningScene();
    EXPECT_EQ(report.summary,
              (std::vector<std::string>{"outside: leaves", "under: under over", "behind: under parent"}));
    for (const char* name : {"inside", "beside", "disabled", "lid", "list", "row_in_sight"})
        EXPECT_TRUE(report.checkedEndsWith(name)) << name;
    for (const char* name : {"hidden", "row_out_of_sight"}) EXPECT_FALSE(report.checkedEndsWith(name)) << name;
    EXPECT_TRUE(report.underModal.empty());

    // A modal: whatever lies under its blocker does not count (faults there included), its own
    // buttons do.
    engine::Layer* modal = engine::Layer::create();
    layer->addChild(modal);
    Util::blockRaycast(modal);
    panel(modal, "on_modal", 100, 700, 50, 50);
    panel(modal, "off_modal", 100, 950, 50, 50);
    kvlma::test::stepFrames(1);
    const Report covered = inspectRunningScene();
    EXPECT_EQ(covered.summary, (std::vector<std::string>{"off_modal: leaves"}));
    EXPECT_EQ(covered.checked.size(), 2u);
    EXPECT_TRUE(covered.checkedEndsWith("on_modal"));
    EXPECT_EQ(covered.underModal.size(), report.checked.size());
}

// The battle screen of a signed-in player (the game scene's own set-up, the shipped assets and the
// build's master data), and the screens it opens, brought up the way a player brings them up.
constexpr std::int64_t kRankingStart = 1709629200;

class ShippedLayoutsTest : public gamescenetest::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        server->setClock(kRankingStart + 100);
    }
    // The battle screen with its first answers in, battle touches on and the bar come in.
    GameScene* begin() {
        if (start() == nullptr) return nullptr;
        frames(1);
        settle();
        frames(30);
        return game;
    }
    // Taps the node's centre and waits for a T on the screen, then lets its opening run.
    template <typename T>
    T* openWith(engine::Node* button) {
        EXPECT_NE(button, nullptr);
        if (button == nullptr) return nullptr;
        scenetest::tapOn(button);
        framesUntil([] { return scenetest::findInRunningScene<T>() != nullptr; }, 60);
        frames(20);
        return scenetest::findInRunningScene<T>();
    }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        if (root == nullptr) return nullptr;
        if (root->getName() == name) return root;
        for (engine::Node* child : root->getChildren())
            if (engine::Node* found = find(child, name)) return found;
        return nullptr;
    }
    // An event open from kRankingStart for 1000 s, results 1000 s later, that the player and three
    // others have joined.
    void addRankingEvent() {
        gameserver::RankingEvent event;
        event.type = 0;
        event.startAt = kRankingStart;
        event.endAt = kRankingStart + 1000;
        event.aggregateAt = kRankingStart + 2000;
        const std::int64_t id = server->store().addRankingEvent(event);
        for (const char* name : {"alice", "bob", "carol"}) {
            const auto rival = server->store().createUser(name);
            server->store().updateProfile(rival.id, {{"name", name}});
            server->store().setScore(server->store().join(id, rival.id), 40);
        }
        server->store().join(id, user.id);
    }
    static MainMenuLayer* bar() { return scenetest::findInRunningScene<MainMenuLayer>(); }
};

TEST_F(ShippedLayoutsTest, TheBattleScreen) {
    ASSERT_NE(begin(), nullptr);
    expectTappable("battle", {"ui_game_btn_setting", "ui_game_btn_achievement", "skillButton_0", "skillButton_6"});
}

TEST_F(ShippedLayoutsTest, TheMenus) {
    ASSERT_NE(begin(), nullptr);
    ASSERT_NE(bar(), nullptr);
    const struct {
        MainMenuLayer::Menu menu;
        const char* name;
        std::vector<std::string> expected;
    } menus[] = {
        {MainMenuLayer::PLAYER, "player menu", {"level_up_button"}},
        {MainMenuLayer::HERO, "hero menu", {"npc_get_button"}},
        {MainMenuLayer::ARTIFACT, "artifact menu", {"root/button"}},
        {MainMenuLayer::SHOP, "shop menu", {"root/button"}},
    };
    for (const auto& m : menus) {
        scenetest::tapOn(bar()->getMainMenuButton(m.menu));
        frames(30);
        EXPECT_EQ(bar()->getCurrentMenu(), m.menu) << m.name;
        expectTappable(m.name, m.expected);
    }
}

TEST_F(ShippedLayoutsTest, TheEncyclopediaAndItsPages) {
    ASSERT_NE(begin(), nullptr);
    ASSERT_NE(bar(), nullptr);
    DatabaseLayer* encyclopedia = openWith<DatabaseLayer>(bar()->getMainMenuButton(MainMenuLayer::DATABASE));
    ASSERT_NE(encyclopedia, nullptr);
    expectTappable("encyclopedia", {"header_close_button", "footer_close_button", "tab0", "tab1", "root/button"});
    DatabasePopup* page = openWith<DatabasePopup>(find(encyclopedia, "button"));
    ASSERT_NE(page, nullptr);
    expectTappable("encyclopedia page", {"root/close"});
}

TEST_F(ShippedLayoutsTest, TheSettingsAndWhatTheyOpen) {
    ASSERT_NE(begin(), nullptr);
    SettingLayer* settings = openWith<SettingLayer>(hud("ui_game_btn_setting"));
    ASSERT_NE(settings, nullptr);
    expectTappable("settings", {"record_button", "help_button", "license_button", "policy_button", "backup_button",
                                "bgm_toggle", "quality_toggle", "lang_button_jp", "lang_button_en", "lang_button_zh_tw",
                                "lang_button_zh_cn", "close_button", "footer_close_button"});

    ActualConfirmationLayer* records = openWith<ActualConfirmationLayer>(find(settings, "record_button"));
    ASSERT_NE(records, nullptr);
    expectTappable("records", {"close_btn"});
    records->removeFromParentAndCleanup(true);
    frames(2);

    ActualConfirmationLayer* licence = openWith<ActualConfirmationLayer>(find(settings, "license_button"));
    ASSERT_NE(licence, nullptr);
    expectTappable("licences", {"close_btn"});
    licence->removeFromParentAndCleanup(true);
    frames(2);

    // The backup: the question, the answer with the code, and the question once a backup exists.
    scenetest::tapOn(find(settings, "backup_button"));
    frames(20);
    expectTappable("backup question", {"yes_button", "no_button"});
    scenetest::tapOn(find(game, "yes_button"));
    settle();
    frames(20);
    expectTappable("backup done", {"yes_button"});
    scenetest::tapOn(find(game, "yes_button"));
    frames(20);
    scenetest::tapOn(find(settings, "backup_button"));
    frames(20);
    expectTappable("backup again", {"yes_button", "no_button"});
    scenetest::tapOn(find(game, "no_button"));
    frames(20);

    // The help pages take the settings' place.
    scenetest::tapOn(find(settings, "help_button"));
    ASSERT_NE(framesUntil([] { return scenetest::findInRunningScene<DatabaseLayer>() != nullptr; }, 60), -1);
    frames(20);
    expectTappable("help", {"header_close_button", "footer_close_button", "root/button"});
}

TEST_F(ShippedLayoutsTest, TheAchievements) {
    ASSERT_NE(begin(), nullptr);
    ASSERT_NE(openWith<AchievementLayer>(hud("ui_game_btn_achievement")), nullptr);
    expectTappable("achievements", {"close_button", "footer_close_button", "root/button"});
}

TEST_F(ShippedLayoutsTest, TheDialogsOverTheBattle) {
    ASSERT_NE(begin(), nullptr);
    const struct {
        const char* name;
        std::function<engine::Node*()> open;
        std::vector<std::string> expected;
    } dialogs[] = {
        {"common dialog", [] { return CommonDialog::create("Hello"); }, {"yes_button"}},
        {"twin button dialog",
         [] { return CommonTwinButtonDialog::create("Sure?", "Title"); },
         {"yes_button", "no_button"}},
        {"medal dialog", [] { return CustomDialog::createMedalUp("Medals"); }, {"yes_button", "no_button"}},
        {"supply dialog", [] { return CustomDialog::createSupply(0, "Supply"); }, {"yes_button"}},
        {"beginner offer", [] { return CustomDialog::create("begginer_dialog"); }, {"yes_button", "no_button"}},
        {"review request", [] { return CustomDialog::createRating(); }, {"yes_button", "no_button"}},
        {"prestige question", [] { return CustomDialog::createPrestige(1000); }, {"yes_button"}},
        {"offline gold", [] { return BackgroundGoldPopup::create(GameScene::BigInt(1234)); }, {}},
        {"next mission", [] { return NextMissionInfoLayer::create(); }, {"next"}},
    };
    for (const auto& d : dialogs) {
        engine::Node* dialog = d.open();
        ASSERT_NE(dialog, nullptr) << d.name;
        if (dialog->getParent() == nullptr) game->addChild(dialog, 10000);
        frames(20);
        expectTappable(d.name, d.expected);
        dialog->removeFromParentAndCleanup(true);
        TimeManager::getInstance()->unpause();
        frames(2);
    }
}

// A player far enough for a prestige: the prestige row at the end of the player menu.
TEST_F(ShippedLayoutsTest, ThePrestigeRow) {
    store()->set(SaveKeys::PLAYER_LEVEL, Define::PRESTIGE_THRESHOLD);
    ASSERT_NE(begin(), nullptr);
    scenetest::tapOn(bar()->getMainMenuButton(MainMenuLayer::PLAYER));
    frames(30);
    auto* list = scenetest::findNode<engine::ui::ScrollView>(bar()->getContentsLayer());
    ASSERT_NE(list, nullptr);
    list->jumpToBottom();
    frames(2);
    expectTappable("player menu at its end", {"prestige_button"});
}

// A new language asks before the game ends to take it up.
TEST_F(ShippedLayoutsTest, TheLanguageQuestion) {
    ASSERT_NE(begin(), nullptr);
    SettingLayer* settings = openWith<SettingLayer>(hud("ui_game_btn_setting"));
    ASSERT_NE(settings, nullptr);
    scenetest::tapOn(find(settings, "lang_button_jp"));
    scenetest::tapOn(find(settings, "close_button"));
    ASSERT_NE(framesUntil([] { return scenetest::findInRunningScene<CommonTwinButtonDialog>() != nullptr; }, 30), -1);
    frames(10);
    expectTappable("language question", {"yes_button", "no_button"});
}

// A hired hero's row, its skill information and the rename form it leads to.
TEST_F(ShippedLayoutsTest, AHiredHerosRowSkillsAndRenameForm) {
    store()->setWithId(SaveKeys::NPC_LEVEL_, 1, 1);
    store()->setWithId("npc_hp_level_", 1, 1);
    ASSERT_NE(begin(), nullptr);
    scenetest::tapOn(bar()->getMainMenuButton(MainMenuLayer::HERO));
    frames(30);
    expectTappable("hero menu", {"npc_levelup_button", "npc_hp_levelup_button", "tap_area"});

    NpcSkillInfoLayer* skills = openWith<NpcSkillInfoLayer>(find(bar(), "tap_area"));
    ASSERT_NE(skills, nullptr);
    expectTappable("hero skills", {"close_btn", "edit_btn"});
    ASSERT_NE(openWith<PlayerNameLayer>(find(skills, "edit_btn")), nullptr);
    expectTappable("rename form", {"form", "root/button"});
}

// The ranking of an open event the player has joined, with other players in it, and its details.
TEST_F(ShippedLayoutsTest, TheRankingAndItsDetails) {
    addRankingEvent();
    ASSERT_NE(begin(), nullptr);
    ASSERT_TRUE(game->getRankingButton()->isVisible());
    expectTappable("battle with a ranking", {"ranking_btn"});

    RankingLayer* ranking = openWith<RankingLayer>(game->getRankingButton());
    ASSERT_NE(ranking, nullptr);
    settle();
    frames(5);
    expectTappable("ranking", {"close_button", "detail_btn"});
    scenetest::tapOn(find(ranking, "detail_btn"));
    settle();
    ASSERT_TRUE(scenetest::stepUntil([] { return scenetest::findInRunningScene<RankingDetailLayer>() != nullptr; }));
    frames(20);
    expectTappable("ranking details", {"close_button"});
}

// The results of an event the player took part in, once they are out.
TEST_F(ShippedLayoutsTest, TheRankingResult) {
    addRankingEvent();
    server->setClock(kRankingStart + 2010);
    ASSERT_NE(begin(), nullptr);
    ASSERT_TRUE(game->getRankingButton()->isVisible());
    ASSERT_NE(openWith<RankingResultLayer>(game->getRankingButton()), nullptr);
    settle();
    frames(5);
    expectTappable("ranking result", {"close_button"});
}

// The scenes before the battle: the class selection, and the start screen with its restore form.
TEST_F(ShippedLayoutsTest, TheBootScenes) {
    engine::Director::getInstance()->runWithScene(PlayerSelectScene::createScene());
    frames(20);
    ASSERT_NE(scenetest::findInRunningScene<PlayerSelectScene>(), nullptr);
    expectTappable("class selection", {"player_select_btn_0", "player_select_btn_3", "select_btn"});

    engine::Director::getInstance()->runWithScene(SavedataLoadScene::createScene());
    frames(20);
    SavedataLoadScene* start = scenetest::findInRunningScene<SavedataLoadScene>();
    ASSERT_NE(start, nullptr);
    expectTappable("start screen", {"tap_to_start_btn", "restore_btn"});
    scenetest::tapOn(find(start, "restore_btn"));
    frames(20);
    expectTappable("restore form", {"id_textfield", "pass_textfield", "ok_button_en", "cancel_button_en"});
    // A code the server does not know brings the message over the form.
    scenetest::typeInto(find(start, "id_textfield"), "nobody");
    scenetest::typeInto(find(start, "pass_textfield"), "nothing");
    scenetest::tapOn(find(start, "ok_button_en"));
    settle();
    frames(20);
    expectTappable("restore refused", {"window/ok_button"});
}

}  // namespace
