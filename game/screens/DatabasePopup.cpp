/*
 * Shows cards side by side over a darkened background, and supplies the functions that draw on
 * them. The factory stores the filler, page count and card size, then setting() builds the node
 * tree from them. From then on update() polls the page view's index, empties the pages far from it
 * and has setPage() rebuild the near ones through the filler. The fillers pick the data for an
 * index and draw it through the static page operations, which find their places in the loaded card
 * by child name. close() stops the updates, fades the background and then removes the popup or
 * runs closeCallback.
 */
#include "game/screens/DatabasePopup.h"

#include <cstddef>
#include <utility>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/EnemyEntity.h"
#include "game/core/models/TutorialEntity.h"
#include "game/core/models/TutorialModel.h"
#include "game/core/models/WorldEntity.h"
#include "game/widgets/CommonDialog.h"

namespace {

constexpr const char* kControllerFile = "lumaform/database_item_controller.csb";
constexpr const char* kPageFile = "lumaform/database_item_popup.csb";
constexpr const char* kCard = "background";
// Also sets the moment of removal: close() runs closeCallback or removes the popup once a fade of
// this length has ended.
constexpr float kDarkeningSeconds = 0.3f;
constexpr std::uint8_t kDarkeningOpacity = 128;
// This and the next one are entry ids, not page indices: helpPages() asks for entry index + 1, so
// entry 12 is on page 11 and entry 14 on page 13.
constexpr int kRelicHelp = 12;
constexpr int kSaveDataHelp = 14;
constexpr float kNonJapaneseLift = 80.0f;

// at() throws for a language without a font in the table, so the table needs an entry for each
// value getLang() can return.
std::string fontFile() { return Define::ui_font.at(static_cast<std::size_t>(Util::getLang())); }

// Sets the text of a text widget of the panel; a missing one is logged.
void setText(engine::Node* panel, const std::string& name, const std::string& text) {
    // The cast gives null both for a missing child and for a child of another type, so the log
    // line covers the two cases.
    auto* widget = dynamic_cast<engine::ui::Text*>(panel->getChildByName(name));
    if (widget == nullptr) {
        engine::log("DatabasePopup: the help panel %s has no text %s", panel->getName().c_str(), name.c_str());
        return;
    }
    widget->setString(text);
}

// Fills the panel's texts in order from the parts; a text without its part stays empty, so a help
// text with too few separators shows less but never reads past its parts.
void fillPanel(engine::Node* page, const std::string& panelName, const std::vector<std::string>& names,
               const std::vector<std::string>& parts) {
    engine::Node* panel = page->getChildByName(panelName);
    if (panel == nullptr) {
        engine::log("DatabasePopup: the card has no %s", panelName.c_str());
        return;
    }
    panel->setVisible(true);
    if (parts.size() < names.size())
        engine::log("DatabasePopup: %s has %zu parts of %zu", panelName.c_str(), parts.size(), names.size());
    // Goes by the names, not the parts: with four names, "A/B/C" split into three parts leaves the
    // fourth text empty, while a fifth part would be dropped without a log line.
    for (std::size_t i = 0; i < names.size(); ++i) setText(panel, names[i], i < parts.size() ? parts[i] : "");
}

engine::Sprite* imageOf(engine::Node* page) { return dynamic_cast<engine::Sprite*>(page->getChildByName("image")); }

}  // namespace

DatabasePopup* DatabasePopup::create(int firstPage, int count, PageFiller pageFiller, const engine::Size& size,
                                     float delay) {
    DatabasePopup* popup = create();
    if (popup == nullptr) return nullptr;
    // The filler, count and size must be in place before setting(), which already builds and fills
    // the first pages with them.
    popup->filler = std::move(pageFiller);
    popup->pageCount = count;
    popup->pageSize = size;
    popup->setting(firstPage, delay);
    return popup;
}

bool DatabasePopup::init() { return engine::Layer::init(); }

bool DatabasePopup::setting(int firstPage, float delay) {
    darkening = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    darkening->runAction(engine::FadeTo::create(kDarkeningSeconds, kDarkeningOpacity));
    addChild(darkening);

    // The holder sits at the screen centre and carries pages and controller, so positions inside
    // it are offsets from the centre and its vertical scale folds both together about the middle
    // line.
    holder = engine::Node::create();
    holder->setPosition(engine::Vec2(Define::width * 0.5f, Define::height * 0.5f));
    addChild(holder);

    pageView = engine::ui::PageView::create();
    pageView->setTouchEnabled(true);
    pageView->setContentSize(engine::Size(Define::width, Define::height));
    pageView->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    pageView->setPosition(engine::Vec2(0.0f, 0.0f));
    holder->addChild(pageView);
    // Every page gets its widget now, so page view indices match filler indices from the start.
    // The filler runs just around firstPage: opening 5 pages at 0 fills 0 and 1, while 2 to 4 get
    // a blank card. The next update() empties those, which matters because a page that has a child
    // counts as built and would not be filled later.
    for (int i = 0; i < pageCount; ++i) {
        engine::ui::Layout* page = engine::ui::Layout::create();
        pageView->addPage(page);
        setPage(i, firstPage, page);
    }
    if (pageCount > 0) pageView->setCurrentPageIndex(firstPage);

    controller = engine::LayoutLoader::createNode(kControllerFile);
    if (controller == nullptr) {
        // The pages still show; without the controller there is no way out but the back of the
        // caller, so say why.
        engine::log("DatabasePopup: cannot load %s", kControllerFile);
        // An empty node stands in so that the positioning and button lookups below need no null
        // checks.
        controller = engine::Node::create();
    }
    controller->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    holder->addChild(controller);
    // Raising the pages by half the controller's height centres card and controller as one block.
    // With a card 600 high and a controller 100 high, viewY is 50: the card spans -250 to 350, and
    // the controller hangs by its top edge from -250 down to -350.
    const float viewY = controller->getContentSize().height * 0.5f;
    pageView->setPositionY(viewY);
    controller->setPosition(engine::Vec2(0.0f, viewY - pageSize.height * 0.5f));

    if (auto* button = dynamic_cast<engine::ui::Button*>(controller->getChildByName("close"))) {
        button->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) close();
        });
    }
    if (auto* button = dynamic_cast<engine::ui::Button*>(controller->getChildByName("left"))) {
        button->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) turnTo(pageView->getCurrentPageIndex() - 1);
        });
    }
    if (auto* button = dynamic_cast<engine::ui::Button*>(controller->getChildByName("right"))) {
        button->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) turnTo(pageView->getCurrentPageIndex() + 1);
        });
    }

    Util::blockRaycast(this);
    // Flat from the start, so pages and controller stay unseen during the delay; the darkening
    // does not wait for it.
    holder->setScale(1.0f, 0.0f);
    engine::Node* opening = holder;
    holder->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::CallFunc::create([opening] { CommonDialog::OpenAnim(opening); })));
    scheduleUpdate();
    return true;
}

// Gives the page a single child, the loaded layout, whose presence is what update() and getCard()
// take as "built". If the layout cannot be loaded the page stays empty; if just the card is
// missing, the layout is still added and the page counts as built.
engine::ui::Layout* DatabasePopup::setPage(int index, int current, engine::ui::Layout* page) {
    engine::Node* content = engine::LayoutLoader::createNode(kPageFile);
    if (content == nullptr) {
        engine::log("DatabasePopup: cannot load %s", kPageFile);
        return page;
    }
    engine::Node* card = content->getChildByName(kCard);
    if (card != nullptr) {
        card->setContentSize(pageSize);
        // Lays out the card's children for the new size before the filler looks for its markers.
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(card)) widget->doLayout();
        // The card sits in the middle of its page.
        const engine::Vec2 corner = card->getPosition();
        // Moves the whole layout so that the card's own offset in it cancels out. On a page 640
        // wide, a card 500 wide needs a margin of 70; if the card lies at x 20 in its layout, the
        // layout goes to 50. This takes the card's position to be its lower left corner.
        content->setPosition(engine::Vec2((Define::width - pageSize.width) * 0.5f - corner.x,
                                          (Define::height - pageSize.height) * 0.5f - corner.y));
        // This window must stay the same as the one in update(); if that one were wider, pages
        // would be built there without being filled.
        if (current - 1 <= index && index <= current + 1 && filler) filler(card, index);
    } else {
        engine::log("DatabasePopup: %s has no %s", kPageFile, kCard);
    }
    page->addChild(content);
    return page;
}

// Answers null before setting(), after close() has begun, and for a page that update() has
// emptied, so callers must check it.
engine::Node* DatabasePopup::getCard(int index) const {
    if (pageView == nullptr) return nullptr;
    engine::ui::Layout* page = pageView->getPage(index);
    if (page == nullptr || page->getChildrenCount() == 0) return nullptr;
    return page->getChildren().front()->getChildByName(kCard);
}

// Passes the page on without a range check; the arrows that call it are hidden by update() at the
// two ends. Loading the new neighbours is also left to update(), which follows the page view's
// index.
void DatabasePopup::turnTo(int page) {
    if (pageView == nullptr) return;
    SoundManager::playOn();
    pageView->scrollToPage(page);
}

// Polling the index serves arrows and swipes alike. Going from page 3 to 4 of 6 empties page 2 and
// builds page 5, while 3 and 4 stay untouched because they already have content. With a single
// page both arrows are hidden.
void DatabasePopup::update(float dt) {
    engine::Layer::update(dt);
    if (pageView == nullptr || controller == nullptr) return;
    const int current = pageView->getCurrentPageIndex();
    if (engine::Node* left = controller->getChildByName("left")) left->setVisible(current > 0);
    if (engine::Node* right = controller->getChildByName("right")) right->setVisible(current < pageCount - 1);
    for (int i = 0; i < pageCount; ++i) {
        engine::ui::Layout* page = pageView->getPage(i);
        if (page == nullptr) continue;
        const bool near = current - 1 <= i && i <= current + 1;
        if (!near && page->getChildrenCount() > 0) {
            // Empties the page but keeps its widget, since removing the widget would shift the
            // index of the pages after it.
            page->removeAllChildren();
        } else if (near && page->getChildrenCount() == 0) {
            setPage(i, current, page);
        }
    }
}

void DatabasePopup::close() {
    // The flag is not cleared again, so a popup closes once in its life.
    if (closing) return;  // a second tap during the closing fade
    closing = true;
    // Must come before the page view and controller are let go below, as update() works on both.
    unscheduleUpdate();
    SoundManager::playOff();
    darkening->runAction(
        engine::Sequence::create(engine::FadeOut::create(kDarkeningSeconds), engine::CallFunc::create([this] {
                                     if (closeCallback) {
                                         // The callback may destroy this popup and closeCallback
                                         // with it, so a local copy is what runs. Nothing after
                                         // the call may touch members. The popup is not removed on
                                         // this path: that is up to the callback.
                                         std::function<void()> callback = closeCallback;
                                         callback();
                                     } else {
                                         removeFromParent();
                                     }
                                 })));
    CommonDialog::CloseAnim(holder, nullptr);
    // The fold takes the holder away, with the page view and the controller inside it, before the
    // darkening has faded: from here on the popup no longer hands them out.
    holder = nullptr;
    pageView = nullptr;
    controller = nullptr;
}

// ---- page operations ----

void DatabasePopup::setTitle(engine::Node* page, engine::Node* title) {
    // Adds to the marker without clearing it, so a second title on the same card would lie over
    // the first; paging avoids this because setPage() loads a new card each time.
    if (title == nullptr) return;
    // Anchored at the left middle, titles of different widths start at the same x.
    title->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    engine::Node* place = page->getChildByName("title_base_position");
    if (place == nullptr) {
        engine::log("DatabasePopup: the card has no title_base_position");
        return;
    }
    place->addChild(title);
}

void DatabasePopup::setTitle(engine::Node* page, const std::string& frameName) {
    setTitle(page, Util::createSpriteWithFrame(frameName));
}

void DatabasePopup::setTitle(engine::Node* page, Plist plist, const std::string& frameName) {
    setTitle(page, Util::createSpriteWithFrame(plist, frameName));
}

void DatabasePopup::setTitleString(engine::Node* page, const std::string& text) {
    setTitle(page, createString(text, 24));
}

engine::Label* DatabasePopup::createString(const std::string& text, int fontSize) {
    // The result can be null; setTitle() ignores a null title and setDescription() checks for it.
    engine::Label* label = engine::Label::createWithTTF(text, fontFile(), static_cast<float>(fontSize));
    if (label == nullptr) return nullptr;
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    return label;
}

void DatabasePopup::setDescription(engine::Node* page, const std::string& text) {
    engine::Label* label = createString(text, 22);
    engine::Node* place = page->getChildByName("label_base_position");
    if (label == nullptr || place == nullptr) return;
    // Replaces the left middle anchor from createString() by the top left, so the first line stays
    // at the marker and further lines run downwards.
    label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    label->setLineHeight(23.0f);
    place->addChild(label);
}

void DatabasePopup::setImage(engine::Node* page, const std::string& file) {
    // Swaps the texture of the sprite already in the card, which keeps its position; a card
    // without the sprite is left as it is.
    if (engine::Sprite* image = imageOf(page)) image->setTexture(file);
}

void DatabasePopup::setImage(engine::Node* page, Plist plist, const std::string& frameName) {
    if (engine::Sprite* image = imageOf(page)) Util::setTextureInFrame(image, plist, frameName);
}

void DatabasePopup::setHelpDescription(engine::Node* page, const std::string& text) {
    engine::Label* label =
        engine::Label::createWithTTF(text, fontFile(), 20.0f, engine::Size(), engine::TextHAlignment::Center);
    engine::Node* place = page->getChildByName("tutorial_desc_base_position");
    if (label == nullptr || place == nullptr) return;
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setLineHeight(20.0f);
    place->addChild(label);
}

void DatabasePopup::adjustForHelp(engine::Node* page) {
    engine::Sprite* image = imageOf(page);
    engine::Node* place = page->getChildByName("tutorial_image_base_position");
    if (image == nullptr || place == nullptr) return;
    image->setScale(1.25f);
    // Image and marker are both children of the card, so the position carries over unchanged. It
    // has to be read before the marker is removed. With the marker gone, a second call on the same
    // card returns early and changes nothing.
    image->setPosition(place->getPosition());
    place->removeFromParent();
}

void DatabasePopup::setHelpContent(engine::Node* page, const TutorialEntity* entry) {
    if (entry == nullptr) {
        engine::log("DatabasePopup: no help entry for the page");
        return;
    }
    // Runs before the entry is told apart, so the picture is moved for the panel entries too,
    // which then hide it.
    adjustForHelp(page);
    setTitleString(page, entry->title);
    if (entry->id == kRelicHelp) {
        if (engine::Sprite* image = imageOf(page)) image->setVisible(false);
        // Parts go to the names by order: "A/B/C/D" gives title A, text B, title C, text D. A '/'
        // inside one of the texts would push all later parts one place on.
        fillPanel(page, "relic_contents", {"title_1", "description_1", "title_2", "description_2"},
                  Util::splitString(entry->description, '/'));
    } else if (entry->id == kSaveDataHelp) {
        if (engine::Sprite* image = imageOf(page)) image->setVisible(false);
        // Five parts here, split at '$', the first being an introductory text without a title.
        fillPanel(page, "savedata_contents", {"description_0", "title_1", "description_1", "title_2", "description_2"},
                  Util::splitString(entry->description, '$'));
        if (Util::getLang() != 0) {
            if (engine::Node* panel = page->getChildByName("savedata_contents")) {
                // Shifts the two titled blocks and leaves description_0 in place: a y of 40
                // becomes 120. The shift adds to the current position, so it must run once per
                // loaded card.
                for (const char* name : {"title_1", "description_1", "title_2", "description_2"})
                    if (engine::Node* text = panel->getChildByName(name))
                        text->setPositionY(text->getPositionY() + kNonJapaneseLift);
            }
        }
    } else {
        // Picture numbers start at 0, so entry 1 shows img_help_0.png.
        setImage(page, "help/img_help_" + std::to_string(entry->id - 1) + ".png");
        setHelpDescription(page, entry->description);
    }
}

// ---- fillers ----

DatabasePopup::PageFiller DatabasePopup::missionPages(std::vector<const WorldEntity*> worlds) {
    // The closure owns its list of pointers but not the entities, which must live as long as pages
    // can still be drawn.
    return [worlds = std::move(worlds)](engine::Node* page, int index) {
        // The page count is given to the popup separately from this list, so an index beyond the
        // list can arrive; its card then stays blank. The sign is tested first because the cast
        // would turn -1 into a huge number.
        if (index < 0 || static_cast<std::size_t>(index) >= worlds.size() ||
            worlds[static_cast<std::size_t>(index)] == nullptr) {
            engine::log("DatabasePopup: no world for mission page %d", index);
            return;
        }
        const WorldEntity* world = worlds[static_cast<std::size_t>(index)];
        setTitle(page, world->resource_detail);
        setImage(page, world->resource_detail_image);
    };
}

DatabasePopup::PageFiller DatabasePopup::soldierPages() {
    return [](engine::Node* page, int index) {
        // Two texts per class, language 0 first: class 2 reads text 4 for language 0 and text 5
        // for any other. A negative index wraps here, but is turned away before the value is used.
        const std::size_t text = static_cast<std::size_t>(index) * 2 + (Util::getLang() == 0 ? 0 : 1);
        if (index < 0 || text >= Define::DATABASE_SOLDER_DESCRIPTIONS.size()) {
            engine::log("DatabasePopup: no soldier class for page %d", index);
            return;
        }
        // One name serves both sheets: class 2 takes solder_detail_img2.png from SOLDIER_TEXT for
        // the title and from SOLDIER_IMG for the picture.
        const std::string frame = "solder_detail_img" + std::to_string(index) + ".png";
        setTitle(page, Plist::SOLDIER_TEXT, frame);
        setDescription(page, Define::DATABASE_SOLDER_DESCRIPTIONS[text]);
        setImage(page, Plist::SOLDIER_IMG, frame);
    };
}

DatabasePopup::PageFiller DatabasePopup::enemyPages(std::vector<const DbEnemyEntity*> enemies) {
    return [enemies = std::move(enemies)](engine::Node* page, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= enemies.size() ||
            enemies[static_cast<std::size_t>(index)] == nullptr) {
            engine::log("DatabasePopup: no enemy for page %d", index);
            return;
        }
        const DbEnemyEntity* enemy = enemies[static_cast<std::size_t>(index)];
        // Read when the page is drawn, not when the filler is made, with 0 as the default for an
        // enemy without a saved flag. An undefeated enemy keeps its page, so page indices still
        // match the list.
        if (SaveDataManager::getInstance()->getWithId("is_killed_enemy_", 0, enemy->id) != 0) {
            setTitle(page, enemy->database_name);
            setDescription(page, enemy->database_description);
            setImage(page, enemy->database_image);
        } else {
            setTitle(page, "database/enemy_text/enemy_detail_img_empty.png");
            setDescription(page, "？？？");
            setImage(page, "database/enemy_img/enemy_detail_empty.png");
        }
    };
}

DatabasePopup::PageFiller DatabasePopup::helpPages() {
    // No range check here: a lookup that gives null is logged by setHelpContent() and leaves the
    // card blank.
    return [](engine::Node* page, int index) { setHelpContent(page, TutorialModel::getInstance()->get(index + 1)); };
}
