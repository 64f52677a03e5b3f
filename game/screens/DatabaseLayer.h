#pragma once

#include <functional>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Layer.h"
#include "game/widgets/FullScreenLayer.h"

namespace engine::ui {
class CheckBox;
}
class DbEnemyEntity;
class MyScrollView;
class WorldEntity;

// The kinds of list of the encyclopedia.
enum DatabaseType : int {
    DATABASE_MISSION = 0,  // the worlds reached so far
    DATABASE_SOLDIER = 1,  // the four soldier classes
    DATABASE_ENEMY = 2,    // every enemy, shown in full once defeated
    DATABASE_HELP = 3,     // the help pages
};

// The encyclopedia window: a full-screen list of missions, soldier classes, enemies or help pages
// (under tabs, or one list alone), with a header, two close buttons and a scroll bar. A row opens
// the paged detail popup at that row, from which the player can page through the whole list.
//
// The bottom menu bar opens it with the mission, soldier and enemy lists under tabs; the settings
// open it with the help list alone and a close callback that brings the settings back.
class DatabaseLayer : public FullScreenLayer {
public:
    static constexpr float LIST_WIDTH = 484.0f;
    static constexpr float LIST_HEIGHT = 740.0f;

    [[nodiscard]] static DatabaseLayer* create();
    // The window with the lists of the types (the first one shown); the caller adds it at
    // Define::ZORDER_FULLSCREEN.
    [[nodiscard]] static DatabaseLayer* create(const std::vector<DatabaseType>& types, bool withTabs);

    [[nodiscard]] bool init() override;
    bool setting(const std::vector<DatabaseType>& types, bool withTabs);
    // Replaces the shown list by that of the type.
    void setTab(DatabaseType type);

    // Run inside the closing transition, before the window goes.
    std::function<void()> closeCallback;

    // ---- shared with the lists ----
    engine::Node* scrollThumb = nullptr;
    MyScrollView* list = nullptr;  // the scroll view of the list shown
    engine::Size listSize{LIST_WIDTH, LIST_HEIGHT};
    std::vector<const WorldEntity*> worlds;
    std::vector<const DbEnemyEntity*> enemies;
    std::vector<engine::ui::CheckBox*> tabs;

    engine::Node* getLayout() const { return layout; }
    // The list now shown, or null.
    engine::Node* getContent() const;

private:
    void close(bool helpWindow);
    void onTab(engine::ui::CheckBox* touched, DatabaseType type, bool selected);

    engine::Node* layout = nullptr;
    bool closing = false;
};

// The content of one list of the encyclopedia: its rows and what a touch on each does.
class DatabaseInnerLayer : public engine::Layer {
public:
    [[nodiscard]] static DatabaseInnerLayer* create(DatabaseLayer* window, DatabaseType type);

    [[nodiscard]] bool init() override;
    // Builds the rows from the row titles and actions into a scroll view of the window.
    virtual void setting(DatabaseLayer* window);

    void setMission(DatabaseLayer* window);
    void setSoldier(DatabaseLayer* window);
    void setForeigner(DatabaseLayer* window);
    void setHelp(DatabaseLayer* window);

    std::vector<std::function<void()>> rowActions;
    std::vector<engine::Node*> rowTitles;

    // The rows in order (each a "lumaform/database_list_item.csb").
    const std::vector<engine::Node*>& getRows() const { return rows; }

private:
    std::vector<engine::Node*> rows;
};
