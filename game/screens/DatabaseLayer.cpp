/*
 * Shows a full-screen window with a scrolling list of titles, where touching a row opens a popup
 * at that row's page. DatabaseLayer holds the frame: layout, tabs, close buttons and the world and
 * enemy lists. For each tab setTab discards the old DatabaseInnerLayer and creates a new one,
 * whose set function fills rowTitles and rowActions in step before setting turns them into rows.
 * The content reads listSize and scrollThumb from the window, so these must be settled before the
 * first setTab, and it hands its scroll view back through window->list.
 */
#include "game/screens/DatabaseLayer.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/EnemyEntity.h"
#include "game/core/models/EnemyModel.h"
#include "game/core/models/TutorialEntity.h"
#include "game/core/models/TutorialModel.h"
#include "game/core/models/WorldEntity.h"
#include "game/core/models/WorldModel.h"
#include "game/online/AnalyticsManager.h"
#include "game/screens/DatabasePopup.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/ScrollViewInner.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr const char* kWindowFile = "lumaform/database_layer.csb";
constexpr const char* kRowFile = "lumaform/database_list_item.csb";
constexpr const char* kContent = "content";
constexpr int kWorldsReachedAchievement = 2;
constexpr std::size_t kMaxMissionRows = 89;
constexpr int kSoldierClasses = 4;
constexpr float kTransitionSeconds = 0.1f;
const engine::Vec2 kContentPosition(14.0f, 81.0f);

using Touch = engine::ui::Widget::TouchEventType;

// Adds the close action to a button of the window.
void onEnded(engine::Node* node, std::function<void()> action) {
    // The cast also yields null for a null node, so callers can pass the result of getChildByName
    // straight in; a missing button simply gets no action.
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (button == nullptr) return;
    button->addTouchEventListener([action = std::move(action)](engine::Ref*, Touch phase) {
        if (phase == Touch::ENDED) action();
    });
}

}  // namespace

// ---- DatabaseLayer ----

DatabaseLayer* DatabaseLayer::create() { return engine::createAndInit<DatabaseLayer>(); }

// The order of types is the order of the tabs, and the first one is shown at the opening.
DatabaseLayer* DatabaseLayer::create(const std::vector<DatabaseType>& types, bool withTabs) {
    DatabaseLayer* window = create();
    if (window == nullptr) return nullptr;
    window->setting(types, withTabs);
    return window;
}

bool DatabaseLayer::init() { return FullScreenLayer::init(); }

bool DatabaseLayer::setting(const std::vector<DatabaseType>& types, bool withTabs) {
    Util::setFullScreenBg(this);
    layout = engine::LayoutLoader::createNode(kWindowFile);
    if (layout == nullptr) {
        engine::log("DatabaseLayer: cannot load %s", kWindowFile);
        layout = engine::Node::create();
    }
    addChild(layout);

    // One help entry anywhere in types makes this a help window. That changes the header and keeps
    // both screen reports out, the one here and the matching "GameScene" one in close.
    const bool helpWindow = std::find(types.begin(), types.end(), DATABASE_HELP) != types.end();
    if (helpWindow) {
        if (auto* header = dynamic_cast<engine::Sprite*>(layout->getChildByName("header_text")))
            Util::setTextureInFrame(header, Plist::UI, "help_header_text.png");
    } else {
        AnalyticsManager::getInstance()->logScreen("Database");
    }
    onEnded(layout->getChildByName("header_close_button"), [this, helpWindow] { close(helpWindow); });
    onEnded(layout->getChildByName("footer_close_button"), [this, helpWindow] { close(helpWindow); });

    engine::Node* shortBar = layout->getChildByName("scrollbar_bg");
    engine::Node* longBar = layout->getChildByName("scrollbar_bg_long");
    // Picks the scrollbar. With tabs the short bar serves and listSize keeps its value; without
    // them the long bar takes over and its height becomes the list's height. This has to come
    // before setTab, which builds the list from both values.
    if (withTabs) {
        if (shortBar != nullptr) scrollThumb = shortBar->getChildByName("scrollbar");
        for (std::size_t i = 0; i < types.size(); ++i) {
            // Tabs are found by name, tab0 for the first type, tab1 for the second. One that is
            // missing is skipped, so positions in tabs need not match those in types; the listener
            // therefore captures the tab and its type, not an index.
            auto* tab = dynamic_cast<engine::ui::CheckBox*>(layout->getChildByName("tab" + std::to_string(i)));
            if (tab == nullptr) {
                engine::log("DatabaseLayer: the window has no tab%zu", i);
                continue;
            }
            tab->setVisible(true);
            tabs.push_back(tab);
            const DatabaseType type = types[i];
            tab->addEventListener([this, tab, type](engine::Ref*, engine::ui::CheckBox::EventType event) {
                onTab(tab, type, event == engine::ui::CheckBox::EventType::SELECTED);
            });
        }
    } else {
        if (longBar != nullptr) {
            longBar->setVisible(true);
            scrollThumb = longBar->getChildByName("scrollbar");
            listSize.height = longBar->getContentSize().height;
        }
        if (shortBar != nullptr) shortBar->setVisible(false);
    }

    // With no types the window opens with its frame and close buttons but no list.
    if (!types.empty()) setTab(types.front());
    Util::blockRaycast(this);
    return true;
}

// A check box flips itself when touched, so touching the current tab arrives here as unselected:
// the content is not rebuilt, and the loop puts the mark back.
void DatabaseLayer::onTab(engine::ui::CheckBox* touched, DatabaseType type, bool selected) {
    if (selected) {
        SoundManager::playOn();
        setTab(type);
    }
    // Exactly the touched tab shows selected; touching the current one leaves everything as it is.
    for (engine::ui::CheckBox* tab : tabs) tab->setSelected(tab == touched);
}

void DatabaseLayer::setTab(DatabaseType type) {
    if (engine::Node* old = getChildByName(kContent)) old->removeFromParentAndCleanup(true);
    // The scroll view was a part of the content just removed. It must be cleared before the next
    // create, because that call stores the new scroll view in the same member.
    list = nullptr;
    DatabaseInnerLayer* content = DatabaseInnerLayer::create(this, type);
    if (content == nullptr) return;
    content->setName(kContent);
    content->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    content->setPosition(kContentPosition);
    addChild(content);
}

engine::Node* DatabaseLayer::getContent() const { return getChildByName(kContent); }

void DatabaseLayer::close(bool helpWindow) {
    if (closing) return;  // the other close button during the transition
    closing = true;
    SoundManager::playOff();
    if (!helpWindow) AnalyticsManager::getInstance()->logScreen("GameScene");
    // The work is handed to the transition as a callback, so the window stays in place until the
    // transition calls it.
    TransitionPopup::create(
        [this] {
            if (closeCallback) {
                // A local copy is run, so the function object stays alive even if the callback
                // assigns a new closeCallback. The window itself must survive the call, since it
                // is removed right after.
                std::function<void()> callback = closeCallback;
                callback();
            }
            // This may destroy the window, so what follows uses no member. The sheets are released
            // after the nodes that draw from them have been taken away.
            removeFromParentAndCleanup(true);
            for (Plist sheet :
                 {Plist::SOLDIER_IMG, Plist::SOLDIER_TEXT, Plist::ENEMY_TEXT, Plist::MISSION_TEXT, Plist::UI})
                Util::removeSpriteFrame(sheet);
        },
        kTransitionSeconds, kTransitionSeconds);
}

// ---- DatabaseInnerLayer ----

DatabaseInnerLayer* DatabaseInnerLayer::create(DatabaseLayer* window, DatabaseType type) {
    auto* content = engine::createAndInit<DatabaseInnerLayer>();
    if (content == nullptr) return nullptr;
    // The set function has to run before setting, which makes one row for each entry of
    // rowActions.
    switch (type) {
        case DATABASE_MISSION:
            content->setMission(window);
            break;
        case DATABASE_SOLDIER:
            content->setSoldier(window);
            break;
        case DATABASE_ENEMY:
            content->setForeigner(window);
            break;
        case DATABASE_HELP:
            content->setHelp(window);
            break;
    }
    content->setting(window);
    return content;
}

bool DatabaseInnerLayer::init() { return engine::Layer::init(); }

void DatabaseInnerLayer::setMission(DatabaseLayer* window) {
    // Needed first, because the titles below ask for a frame by its name alone, without naming its
    // sheet.
    Util::addSpriteFrame(Plist::MISSION_TEXT);
    const boost::multiprecision::cpp_int progress =
        PlayerAchievement::getInstance()->getAchievementProgress(kWorldsReachedAchievement);
    // The counter is of arbitrary size and getAvailable is given an int. Progress 12 stays 12,
    // anything above the largest int becomes that largest int, and 0 or less becomes 1, so at
    // least the first world is asked for.
    int reached = progress > 0 && progress <= std::numeric_limits<int>::max() ? progress.convert_to<int>() : 0;
    if (progress > std::numeric_limits<int>::max()) reached = std::numeric_limits<int>::max();
    if (reached <= 0) reached = 1;
    // Worlds the master data lacks are left out, so every row and page shows a world.
    window->worlds.clear();
    for (const WorldEntity* world : WorldModel::getInstance()->getAvailable(reached))
        if (world != nullptr) window->worlds.push_back(world);
    // Cuts from the end, so the first 89 worlds stay. It comes before count is taken, which keeps
    // the rows and the popup's page count equal.
    if (window->worlds.size() > kMaxMissionRows) window->worlds.resize(kMaxMissionRows);

    const int count = static_cast<int>(window->worlds.size());
    const engine::Size pageSize(480.0f, Util::getLang() == 0 ? 486.0f : 514.0f);
    for (int i = 0; i < count; ++i) {
        rowTitles.push_back(Util::createSpriteWithFrame(window->worlds[static_cast<std::size_t>(i)]->resource_detail));
        // Each action holds its own copy of the list, so i and count still fit it if
        // window->worlds is filled anew. The plain window pointer is enough because setTab makes
        // this content a child of that window.
        std::vector<const WorldEntity*> worlds = window->worlds;
        rowActions.push_back([window, i, count, pageSize, worlds] {
            window->addChild(DatabasePopup::create(i, count, DatabasePopup::missionPages(worlds), pageSize, 0.0f));
        });
    }
}

// The number of rows is fixed and does not depend on the player's progress.
void DatabaseInnerLayer::setSoldier(DatabaseLayer* window) {
    Util::addSpriteFrame(Plist::SOLDIER_TEXT);
    Util::addSpriteFrame(Plist::SOLDIER_IMG);
    for (int i = 0; i < kSoldierClasses; ++i) {
        rowTitles.push_back(
            Util::createSpriteWithFrame(Plist::SOLDIER_TEXT, "solder_detail_img" + std::to_string(i) + ".png"));
        rowActions.push_back([window, i] {
            window->addChild(DatabasePopup::create(i, kSoldierClasses, DatabasePopup::soldierPages(),
                                                   engine::Size(480.0f, 486.0f), 0.0f));
        });
    }
}

void DatabaseInnerLayer::setForeigner(DatabaseLayer* window) {
    Util::addSpriteFrame(Plist::ENEMY_TEXT);
    window->enemies = EnemyModel::getInstance()->getEnemyDatabaseEntities();
    const int count = static_cast<int>(window->enemies.size());
    SaveDataManager* save = SaveDataManager::getInstance();
    for (int i = 0; i < count; ++i) {
        const DbEnemyEntity* enemy = window->enemies[static_cast<std::size_t>(i)];
        // An enemy that is null or not yet marked as killed under its id keeps its row but shows
        // the empty title. Rows and pages therefore stay aligned: row i opens page i whether or
        // not the enemies before it were defeated.
        const bool defeated = enemy != nullptr && save->getWithId("is_killed_enemy_", 0, enemy->id) != 0;
        rowTitles.push_back(defeated ? Util::createSpriteWithFrame(enemy->database_name)
                                     : Util::createSpriteWithFrame(Plist::ENEMY_TEXT, "enemy_detail_img_empty.png"));
        std::vector<const DbEnemyEntity*> enemies = window->enemies;
        rowActions.push_back([window, i, count, enemies] {
            window->addChild(DatabasePopup::create(i, count, DatabasePopup::enemyPages(enemies),
                                                   engine::Size(480.0f, 580.0f), 0.0f));
        });
    }
}

void DatabaseInnerLayer::setHelp(DatabaseLayer* window) {
    TutorialModel* tutorials = TutorialModel::getInstance();
    // Counts ids from 1 up to the first one missing, so ids 1, 2, 3 and 5 give three rows. Rows
    // count from 0 and ids from 1, hence the j + 1 below.
    int count = 0;
    while (tutorials->get(count + 1) != nullptr) ++count;
    for (int j = 0; j < count; ++j) {
        rowTitles.push_back(DatabasePopup::createString(tutorials->get(j + 1)->title, 24));
        rowActions.push_back([window, j, count] {
            window->addChild(
                DatabasePopup::create(j, count, DatabasePopup::helpPages(), engine::Size(480.0f, 720.0f), 0.0f));
        });
    }
}

// Makes the rows from what the set function prepared, then wraps them in the scroll view. If the
// row layout cannot be loaded it stops before that, and window->list stays null as setTab left it.
void DatabaseInnerLayer::setting(DatabaseLayer* window) {
    marlotte::ScrollViewInner* container = marlotte::ScrollViewInner::create(window->listSize.height);
    container->setContentSize(window->listSize);
    rows.clear();
    for (std::size_t i = 0; i < rowActions.size(); ++i) {
        engine::Node* row = engine::LayoutLoader::createNode(kRowFile);
        if (row == nullptr) {
            engine::log("DatabaseLayer: cannot load %s", kRowFile);
            return;
        }
        row->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        // Rows hang from their top edge and go down from 0: with a height of 80 they sit at 0,
        // -80, -160.
        row->setPosition(engine::Vec2(container->getContentSize().width * 0.5f,
                                      -(row->getContentSize().height * static_cast<float>(i))));
        container->addChild(row);
        rows.push_back(row);
        if (auto* button = dynamic_cast<engine::ui::Button*>(row->getChildByName("button"))) {
            // The touch has to reach the scroll view as well, or a drag that begins on a row would
            // not move the list.
            button->setSwallowTouches(false);
            button->addTouchEventListener([this, window, i, button](engine::Ref*, Touch phase) {
                // Read at the time of the touch, not captured, because the scroll view is created
                // only after this loop.
                MyScrollView* view = window->list;
                if (phase != Touch::ENDED) {
                    // Once the touch scrolls the list, the row no longer looks pressed.
                    if (view != nullptr && !view->isButtonAvailable())
                        button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
                    return;
                }
                // A touch that ends after scrolling the list must not open a page.
                if (view != nullptr && !view->isButtonAvailable()) return;
                SoundManager::playOn();
                if (i < rowActions.size() && rowActions[i]) rowActions[i]();
            });
        }
        // The title goes into the row's place node, so a row whose title or place is missing stays
        // blank but can still be touched.
        engine::Node* title = i < rowTitles.size() ? rowTitles[i] : nullptr;
        engine::Node* place = row->getChildByName("title_base_position");
        if (title != nullptr && place != nullptr) {
            title->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            place->addChild(title);
        }
    }
    // Created on this content, so the list goes away with it at the next change of tab.
    window->list = MyScrollView::create(this, container, window->listSize, window->scrollThumb, engine::Vec2(0, 0));
}
