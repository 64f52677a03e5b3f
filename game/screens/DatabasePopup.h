#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Layer.h"

enum class Plist : int;
namespace engine {
class Label;
class LayerColor;
namespace ui {
class Layout;
class PageView;
}  // namespace ui
}  // namespace engine
class DbEnemyEntity;
class TutorialEntity;
class WorldEntity;

// The paged detail card of the encyclopedia and of the help pages: a row of pages side by side, one
// showing at a time, with a close button and left and right arrows under it. The caller gives the
// page count, the page to open at, the size of a page's card and a filler that draws page i into the
// card ("background" of "lumaform/database_item_popup.csb"). Only the showing page and its two
// neighbours hold content; the others are emptied and rebuilt as the player pages.
//
// The static page operations (title, description, image, help layout) also draw the card of other
// screens (the next-mission screen).
class DatabasePopup : public engine::Layer {
public:
    // Draws page `index` into the card node.
    using PageFiller = std::function<void(engine::Node* card, int index)>;

    [[nodiscard]] static DatabasePopup* create() { return engine::createAndInit<DatabasePopup>(); }
    // The open popup (its opening fold starts after `delay` seconds); the caller adds it to its node.
    [[nodiscard]] static DatabasePopup* create(int firstPage, int pageCount, PageFiller filler,
                                               const engine::Size& pageSize, float delay);

    [[nodiscard]] bool init() override;
    void update(float dt) override;
    virtual bool setting(int firstPage, float delay);

    // Builds page `index` into the page widget; the filler runs only when the page is within one of
    // `current`.
    engine::ui::Layout* setPage(int index, int current, engine::ui::Layout* page);

    // When set, run at the end of the closing fade instead of removing the popup.
    std::function<void()> closeCallback;

    // ---- page operations (each takes the page's card node) ----
    static void setTitle(engine::Node* page, engine::Node* title);
    static void setTitle(engine::Node* page, const std::string& frameName);
    static void setTitle(engine::Node* page, Plist plist, const std::string& frameName);
    static void setTitleString(engine::Node* page, const std::string& text);
    // A label in the display language's font with a black outline of 2, anchored left middle.
    [[nodiscard]] static engine::Label* createString(const std::string& text, int fontSize);
    static void setDescription(engine::Node* page, const std::string& text);
    static void setImage(engine::Node* page, const std::string& file);
    static void setImage(engine::Node* page, Plist plist, const std::string& frameName);
    static void setHelpDescription(engine::Node* page, const std::string& text);
    static void adjustForHelp(engine::Node* page);
    // A help page: entry 12 fills the relic panel, entry 14 the save-data panel, any other entry
    // shows "help/img_help_" + (id - 1) + ".png" and its text.
    static void setHelpContent(engine::Node* page, const TutorialEntity* entry);

    // ---- the encyclopedia's page fillers ----
    // Page i shows worlds[i]: its card title frame and its picture.
    static PageFiller missionPages(std::vector<const WorldEntity*> worlds);
    // Page i shows soldier class i in the display language (Japanese, or English for the others).
    static PageFiller soldierPages();
    // Page i shows enemies[i] once it has been defeated, the empty card before.
    static PageFiller enemyPages(std::vector<const DbEnemyEntity*> enemies);
    // Page i shows help entry i + 1.
    static PageFiller helpPages();

    // ---- state (tests, callers) ----
    // The controller, page view and holder are null once the popup has begun to close.
    engine::Node* getController() const { return controller; }
    engine::ui::PageView* getPageView() const { return pageView; }
    engine::Node* getHolder() const { return holder; }
    engine::LayerColor* getDarkening() const { return darkening; }
    int getPageCount() const { return pageCount; }
    const engine::Size& getPageSize() const { return pageSize; }
    // The card node of the built page, or null while the page holds no content.
    engine::Node* getCard(int index) const;

private:
    void close();
    void turnTo(int page);

    engine::Node* controller = nullptr;
    engine::ui::PageView* pageView = nullptr;
    PageFiller filler;
    int pageCount = 0;
    engine::Size pageSize;
    engine::Node* holder = nullptr;
    engine::LayerColor* darkening = nullptr;
    bool closing = false;
};
