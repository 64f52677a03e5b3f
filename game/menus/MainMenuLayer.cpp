/*
 * Builds a row of five buttons with menu layers above it and keeps at most one of those layers
 * open. After setting has built the tree, button taps and the on event lead to open, while the two
 * close buttons, the off event, a prestige and a finished virtual item purchase lead to closeAll.
 * openFlag tells whether a menu is up now; currentMenu also remembers one hidden by an instant
 * close. The world is held weakly and locked for each use, so the bar does not prolong a battle.
 * update refreshes the hints on the buttons.
 */
#include "game/menus/MainMenuLayer.h"

#include <utility>
#include <vector>

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/GameHooks.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/menus/ArmsMenuLayer.h"
#include "game/menus/MenuLayer.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/menus/PlayerMenuLayer.h"
#include "game/menus/ShopMenuLayer.h"
#include "game/online/AdfuriManager.h"
#include "game/widgets/TransitionPopup.h"

using Touch = engine::ui::Widget::TouchEventType;

EventSlot MainMenuLayer::onoffEventId;
EventSlot MainMenuLayer::prestigeEventId;
EventSlot MainMenuLayer::virtualItemEventId;

namespace {
// How far below its place a menu starts and ends its slide.
constexpr float kSlide = -80.0f;
constexpr float kSlideInTime = 0.06f;
constexpr float kSlideOutTime = 0.1f;
// The interstitial placements of the menu buttons and of the encyclopedia.
constexpr int kMenuInterstitial = 1;
constexpr int kDatabaseInterstitial = 2;
}  // namespace

// Null when either step fails; a bar returned from here has its buttons, handlers and menus in
// place.
MainMenuLayer* MainMenuLayer::create(std::weak_ptr<World> world) {
    MainMenuLayer* bar = create();
    if (bar == nullptr || !bar->setting(std::move(world))) return nullptr;
    return bar;
}

// Gives a bare bar: it has no buttons, handlers or menus until setting has run on it.
MainMenuLayer* MainMenuLayer::create() { return engine::createAndInit<MainMenuLayer>(); }

MainMenuLayer::~MainMenuLayer() {
    // The handlers call into this bar: they go first.
    subscriptions.clear();
    world.reset();
    menus.clear();
}

bool MainMenuLayer::init() { return engine::Layer::init(); }

template <typename T, typename Fn>
void MainMenuLayer::registerHandler(EventSlot& slot, Fn handler) {
    // Without an event manager the bar still works by touch, it just gets no events. The
    // subscription is kept in the bar because the handlers capture this and must not outlive it.
    if (EventManager::getInstance() == nullptr) return;
    subscriptions.push_back(EventManager::subscribe<T>(slot, std::move(handler)));
}

// The order matters: the badges and the skull become children of buttons made just before, and
// setCloseButtonPos needs both the player button and barCloseButton. The menus are created last
// and start hidden.
bool MainMenuLayer::setting(std::weak_ptr<World> world_) {
    world = std::move(world_);
    setContentSize(engine::Size(Define::width, Define::menu_button_height + Define::menu_height));

    contentsLayer = engine::Layer::create();
    contentsLayer->setContentSize(engine::Size(Define::width, Define::menu_contents_height));
    contentsLayer->setAnchorPoint(engine::Vec2(0, 0));
    contentsLayer->setPosition(engine::Vec2(0, Define::menu_button_height));
    addChild(contentsLayer);

    createMainMenuButton(PLAYER, "ui_nav_player");
    createMainMenuButton(HERO, "ui_nav_hero");
    createMainMenuButton(ARTIFACT, "ui_nav_artifact");
    createMainMenuButton(SHOP, "ui_nav_kvl");
    createMainMenuButton(DATABASE, "ui_nav_database");

    // The "new" badges sit inside the top-right corner of their buttons and pulse.
    auto makeBadge = [](engine::ui::Button* button) -> engine::Sprite* {
        engine::Sprite* badge = Util::createSpriteWithFrame(Plist::PARTS, "new.png");
        if (badge == nullptr || button == nullptr) return badge;
        badge->setName("badge");
        badge->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        const engine::Size buttonSize = button->getContentSize();
        const engine::Size badgeSize = badge->getContentSize();
        // The badge is anchored at its centre, so half its size is taken off the button's corner.
        // On a button 100 wide, a badge 20 wide is centred at x 90 and ends flush with the edge.
        // The centre anchor also makes it pulse in place.
        badge->setPosition(
            engine::Vec2(buttonSize.width - badgeSize.width / 2, buttonSize.height - badgeSize.height / 2));
        badge->setVisible(false);
        button->addChild(badge);
        // One pulse lasts a second, half up to 1.1 and half down to 0.95. It keeps running while
        // the badge is hidden, so update only has to switch the visibility.
        badge->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::EaseInOut::create(engine::ScaleTo::create(0.5f, 1.1f), 2.0f),
                                     engine::EaseInOut::create(engine::ScaleTo::create(0.5f, 0.95f), 2.0f))));
        return badge;
    };
    playerBadge = makeBadge(buttons[PLAYER]);
    heroBadge = makeBadge(buttons[HERO]);

    skull = Util::createSpriteWithFrame(Plist::PARTS, "dokuro.png");
    if (skull != nullptr && buttons[HERO] != nullptr) {
        skull->setName("dokuro");
        skull->setVisible(false);
        skull->setAnchorPoint(engine::Vec2(0, 1));
        skull->setPosition(engine::Vec2(0, buttons[HERO]->getContentSize().height));
        buttons[HERO]->addChild(skull);
    }

    // The bar layer sits at the origin with its anchor at the origin, so a button's position is
    // the same in this layer and in the bar. setCloseButtonPos copies positions across on that
    // basis.
    auto* barLayer = engine::Layer::create();
    barLayer->setContentSize(engine::Size(Define::width, Define::menu_button_height));
    barLayer->setAnchorPoint(engine::Vec2(0, 0));
    barLayer->setPosition(engine::Vec2(0, 0));
    for (engine::ui::Button* button : buttons)
        if (button != nullptr) barLayer->addChild(button);
    addChild(barLayer);

    // Only a finished touch closes the menu, with sound and slide. Both close buttons share this
    // handler.
    auto closeOnEnd = [this](engine::Ref*, Touch type) {
        if (type == Touch::ENDED) closeAll(false);
    };
    windowCloseButton = Util::createButtonWithFrame(Plist::PARTS, "blank.png");
    if (windowCloseButton != nullptr) {
        windowCloseButton->setAnchorPoint(engine::Vec2(1, 1));
        windowCloseButton->setScale(8.0f, 4.0f);
        // The anchor is the top right corner, so the right edge lies 9 past the middle of the
        // strip beside the menu, and the top edge lies level with the top of the menu.
        windowCloseButton->setPosition(
            engine::Vec2(Define::menu_width + (Define::width - Define::menu_width) * 0.5f + 9,
                         Define::menu_button_height + Define::menu_height));
        windowCloseButton->setVisible(false);
        windowCloseButton->addTouchEventListener(closeOnEnd);
        addChild(windowCloseButton, 1000);
    }
    // This button is laid over the bar button of the open menu, so a second tap on that button
    // closes the menu. The high z order puts it above the bar layer.
    barCloseButton = Util::createButtonWithFrame(Plist::PARTS, "blank.png");
    if (barCloseButton != nullptr) {
        barCloseButton->setScale(12.75f, 8.0f);
        barCloseButton->setVisible(false);
        barCloseButton->addTouchEventListener(closeOnEnd);
        addChild(barCloseButton, 1000);
    }
    setCloseButtonPos(PLAYER);

    // DATABASE is left out because it has no layer in menus; its button goes to openDatabase
    // below. The lambda copies menu, as the loop variable is gone by the time of a tap.
    for (Menu menu : {PLAYER, HERO, ARTIFACT, SHOP}) {
        if (buttons[menu] == nullptr) continue;
        buttons[menu]->addTouchEventListener([this, menu](engine::Ref*, Touch type) {
            if (type != Touch::ENDED) return;
            open(menu, false);
            AdfuriManager::reserveInterstitial(kMenuInterstitial);
        });
    }
    if (buttons[DATABASE] != nullptr) {
        buttons[DATABASE]->addTouchEventListener([this](engine::Ref*, Touch type) {
            if (type == Touch::ENDED) openDatabase();
        });
    }

    // While a menu is open, touches on the menu area and the bar never reach the battle.
    touchGuard = engine::EventListenerTouchOneByOne::create();
    touchGuard->setSwallowTouches(true);
    // Returning true claims the touch, and with swallowing on it goes no further. While no menu is
    // open the guard returns false and touches pass through. The location is converted first
    // because the rectangle is in the bar's own coordinates.
    touchGuard->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        if (!openFlag) return false;
        const engine::Vec2 at = convertToNodeSpace(touch->getLocation());
        return engine::Rect(0, 0, Define::width, Define::menu_button_height + Define::menu_contents_height)
            .containsPoint(at);
    };
    touchGuard->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    touchGuard->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchGuard, this);

    // Off and on work as a pair: the instant close leaves currentMenu set, and the on event
    // reopens that menu. If nothing was open, currentMenu is NONE and the on event does nothing.
    registerHandler<UIOnOffEvent>(onoffEventId, [this](const UIOnOffEvent& onOff) {
        if (onOff.isOn) {
            if (currentMenu != NONE) open(currentMenu, true);
        } else {
            closeAll(true);
        }
    });
    registerHandler<PrestigeStartEvent>(prestigeEventId, [this](const PrestigeStartEvent&) { closeAll(false); });
    registerHandler<VirtualItemPurchaseFinishEvent>(virtualItemEventId,
                                                    [this](const VirtualItemPurchaseFinishEvent&) { closeAll(false); });

    scheduleUpdate();

    // If the world is already gone the two managers stay empty weak pointers, and the menus are
    // still asked for. A create that fails leaves a null entry in the map, which is why the loops
    // over menus test each layer.
    std::shared_ptr<World> battle = world.lock();
    std::weak_ptr<PlayerManager> playerManager;
    std::weak_ptr<NpcManager> heroManager;
    if (battle) {
        playerManager = battle->getPlayerManager();
        heroManager = battle->getNpcManager();
    }
    menus[PLAYER] = PlayerMenuLayer::create(playerManager);
    menus[HERO] = NpcMenuLayer::create(heroManager);
    menus[ARTIFACT] = ArmsMenuLayer::create(PlayerArtifact::getInstance());
    menus[SHOP] = ShopMenuLayer::create();
    for (auto& [key, menu] : menus) {
        if (menu == nullptr) continue;
        menu->setVisible(false);
        contentsLayer->addChild(menu);
        menu->setOwner(this);
    }
    return true;
}

// Null both for a menu that was never entered, such as DATABASE, and for one that could not be
// built.
MenuLayer* MainMenuLayer::getMenu(Menu menu) const {
    const auto found = menus.find(menu);
    return found != menus.end() ? found->second : nullptr;
}

// The bar is split into five equal cells and each button is centred in its own: PLAYER (0) at 1/10
// of the width, HERO (1) at 3/10, DATABASE (4) at 9/10. The enum values are therefore both the
// order on screen and the index into buttons, so NONE must not be passed.
engine::ui::Button* MainMenuLayer::createMainMenuButton(Menu menu, const std::string& name) {
    engine::ui::Button* button =
        Util::createButtonWithFrame(Plist::PARTS, name + ".png", name + "_on.png", name + "_on.png");
    if (button != nullptr) {
        button->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        button->setPosition(
            engine::Vec2(Define::width / 10 * static_cast<float>(2 * menu + 1), Define::menu_button_height * 0.5f));
    }
    buttons[static_cast<std::size_t>(menu)] = button;
    return button;
}

// Lays barCloseButton over the button of the given menu; without either button it stays where it
// was. NONE (5) must not be passed, as buttons ends at index 4.
void MainMenuLayer::setCloseButtonPos(Menu menu) {
    engine::ui::Button* button = buttons[static_cast<std::size_t>(menu)];
    if (barCloseButton == nullptr || button == nullptr) return;
    barCloseButton->setAnchorPoint(button->getAnchorPoint());
    barCloseButton->setPosition(button->getPosition());
    barCloseButton->setContentSize(button->getContentSize());
}

// Disables the button of the given menu and enables the others: for HERO, button 1 goes off and 0,
// 2, 3 and 4 go on. The open menu's button thus cannot open it again.
void MainMenuLayer::turnOffExcept(Menu menu) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] != nullptr) buttons[i]->setEnabled(static_cast<int>(i) != menu);
}

// currentMenu still names the previous menu during the loop, which decides between sliding in and
// appearing at once, so it is set only at the end.
void MainMenuLayer::open(Menu menu, bool instant) {
    if (!instant) SoundManager::playOn();
    turnOffExcept(menu);
    for (auto& [key, layer] : menus) {
        if (layer == nullptr) continue;
        if (key != menu) {
            layer->setVisible(false);
            continue;
        }
        // The shop is told before it is shown, on an instant restore as well as on a tap.
        if (auto* shop = dynamic_cast<ShopMenuLayer*>(layer); shop != nullptr && key == SHOP) shop->onVisible();
        // A closing slide may still be running on this layer, and its final Hide would make the
        // menu vanish just after it was opened.
        layer->stopAllActions();
        layer->setVisible(true);
        // Only the first menu to open slides in. When switching from one menu to another, or
        // restoring one after an instant close, currentMenu is set and the layer is put straight
        // at full opacity and in its place, undoing whatever an earlier slide left.
        if (currentMenu == NONE) {
            layer->setOpacity(0);
            layer->setPosition(engine::Vec2(0, kSlide));
            layer->runAction(engine::Spawn::create(engine::FadeIn::create(kSlideInTime),
                                                   engine::MoveTo::create(kSlideInTime, engine::Vec2(0, 0))));
        } else {
            layer->setOpacity(255);
            layer->setPosition(engine::Vec2(0, 0));
        }
    }
    openFlag = true;
    setCloseButtonPos(menu);
    if (windowCloseButton != nullptr) windowCloseButton->setVisible(true);
    if (barCloseButton != nullptr) barCloseButton->setVisible(true);
    currentMenu = menu;
}

// Does nothing when no menu is up, so a prestige with all menus closed plays no sound and starts
// no slide.
void MainMenuLayer::closeAll(bool instant) {
    if (!openFlag) return;
    if (!instant) {
        SoundManager::playOff();
        for (engine::ui::Button* button : buttons)
            if (button != nullptr) button->setEnabled(true);
    }
    for (auto& [key, layer] : menus) {
        if (layer == nullptr) continue;
        if (instant || key != currentMenu) {
            layer->setVisible(false);
            continue;
        }
        // The menu has to stay visible while it fades and slides, so Hide runs only after the
        // move. openFlag drops at once, so touchGuard already lets touches through during the
        // slide.
        layer->stopAllActions();
        layer->runAction(engine::Spawn::create(
            engine::FadeOut::create(kSlideOutTime),
            engine::Sequence::create(engine::MoveTo::create(kSlideOutTime, engine::Vec2(0, kSlide)),
                                     engine::Hide::create())));
    }
    openFlag = false;
    if (windowCloseButton != nullptr) windowCloseButton->setVisible(false);
    if (barCloseButton != nullptr) barCloseButton->setVisible(false);
    // Forgetting the menu here makes the next open slide in; an instant close keeps it for the on
    // event.
    if (!instant) currentMenu = NONE;
}

void MainMenuLayer::openDatabase() {
    SoundManager::playOn();
    // The popup calls back later, so the lambda holds a weak pointer of its own and not the bar.
    // Nothing is added if the world has ended by then or the hook gives no node.
    std::weak_ptr<World> battle = world;
    TransitionPopup::create(
        [battle] {
            const auto& create = GameHooks::createEncyclopedia();
            engine::Node* database = create ? create() : nullptr;
            if (std::shared_ptr<World> current = battle.lock(); current && database != nullptr)
                current->addNode(database, Define::ZORDER_FULLSCREEN);
        },
        0.1f, 0.1f);
    AdfuriManager::reserveInterstitial(kDatabaseInterstitial);
}

void MainMenuLayer::update(float /*dt*/) {
    std::shared_ptr<World> battle = world.lock();
    // Without a battle the gold counts as zero, and no price of zero or more is below that, so
    // both badges stay off. noGold is static so that the reference has an object to bind to.
    std::shared_ptr<GoldManager> goldManager = battle ? battle->getGoldManager() : nullptr;
    static const boost::multiprecision::cpp_int noGold = 0;
    const boost::multiprecision::cpp_int& shownGold = goldManager ? goldManager->getShownGold() : noGold;

    // The work is spread over four frames: phase 0 does the player badge, phase 2 the hero badge
    // and the skull, phases 1 and 3 nothing. Each hint is thus refreshed every fourth frame, and
    // the loop over the skills never shares a frame with the hero checks.
    if (frameCounter % 4 == 0 && playerBadge != nullptr) {
        bool affordable = false;
        // The skill manager holds only learned skills, so the unlearned ones come from the master
        // table and the saved skill levels.
        PlayerSkillModel* model = PlayerSkillModel::getInstance();
        for (int skillId : model->getSkillIds()) {
            // A saved level other than 0 means the skill is learned. For the rest the price of
            // level 1 counts, and one affordable skill is enough to end the search.
            if (SaveDataManager::getInstance()->getWithId("player_skill_level_", 0, skillId) != 0) continue;
            const PlayerSkillEntity* first = model->get(skillId, 1);
            if (first != nullptr && first->getGold() < shownGold) {
                affordable = true;
                break;
            }
        }
        playerBadge->setVisible(affordable);
    } else if (frameCounter % 4 == 2) {
        std::shared_ptr<NpcManager> heroes = battle ? battle->getNpcManager() : nullptr;
        if (!heroes) {
            if (heroBadge != nullptr) heroBadge->setVisible(false);
        } else {
            // The skull shows when the two counts differ: 3 living of 4 shows it, 4 of 4 or 0 of 0
            // hides it.
            if (skull != nullptr) skull->setVisible(heroes->getLivingNpcs().size() != heroes->getNpcCount());
            // An id below 1 is not looked up; like an id without a level 1 entry it leaves price
            // null, which hides the badge.
            const int next = heroes->getNextNpcId();
            const NpcLevelEntity* price = next >= 1 ? NpcLevelModel::getInstance()->get(next, 1) : nullptr;
            if (heroBadge != nullptr) heroBadge->setVisible(price != nullptr && price->getGold() < shownGold);
        }
    }
    // Only the phase of four frames matters; it never grows, so it cannot overflow on a long run.
    frameCounter = (frameCounter % 4 + 1) % 4;
}
