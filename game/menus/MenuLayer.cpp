/*
 * Provides what a menu layer is built from: a window with a scrolling list, payment in gold,
 * diamonds and relics, a header with a live damage number, and the pair of skip buttons beside a
 * row's button. init makes the window and the list container, and finishInit must follow to join
 * them in a scroll view. Gold and diamond payments go through a weakly held GoldManager, relics
 * straight through the save data. Paying posts no event here; the update methods do that
 * separately.
 */
#include "game/menus/MenuLayer.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

namespace {

constexpr const char* kWindowFrame = "ui_common_window.png";
constexpr const char* kHeaderDmgFrame = "window_header_dmg.png";
constexpr float kWindowWidth = 532.0f;
// With nine-slice scaling only this 2 by 1 area stretches both ways, so the frame's corners keep
// their size at any window size.
const engine::Rect kWindowCapInsets(180.0f, 69.0f, 2.0f, 1.0f);

// The y of the header line: below the close-button band, in the middle of the header, half the
// border padding lower (296).
constexpr float kHeaderY = Define::menu_height - Define::menu_close_button_height -
                           (Define::menu_header_height - Define::menu_close_button_height) * 0.5f -
                           Define::menu_border_padding * 0.5f;

// The skip buttons start 5 left of the row's button. The far one travels about twice as far in
// twice the time, so both move at nearly the same speed.
constexpr float kSkipStartOffset = 5.0f;
constexpr float kSkip10Distance = 88.0f;
constexpr float kSkip100Distance = 186.0f;
constexpr float kSkip10Time = 0.12f;
constexpr float kSkip100Time = 0.24f;

// Without an event manager the event is dropped.
void post(std::shared_ptr<EventBase> event) {
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::move(event));
}

// Null for a null row, an absent child or a child that is no button, so callers need to test only
// the result.
engine::ui::Button* skipButton(engine::Node* row, const std::string& name) {
    return row != nullptr ? dynamic_cast<engine::ui::Button*>(row->getChildByName(name)) : nullptr;
}

}  // namespace

MenuLayer::~MenuLayer() = default;

bool MenuLayer::init() {
    if (!engine::Layer::init()) return false;

    // Without a world goldManager stays empty; init still succeeds, and the gold and diamond
    // checks then answer false.
    if (std::shared_ptr<World> world = World::getInstance().lock()) goldManager = world->getGoldManager();

    setContentSize(engine::Size(Define::width, Define::menu_contents_height));
    setAnchorPoint(engine::Vec2(0, 0));
    setPosition(0, 0);

    background = Util::createImageWithFrame(Plist::PARTS, kWindowFrame);
    background->setScale9Enabled(true);
    background->setContentSize(engine::Size(kWindowWidth, Define::menu_height));
    background->setCapInsets(kWindowCapInsets);
    background->setName("background");
    background->setAnchorPoint(engine::Vec2(0.5f, 0));
    background->setPosition(Define::width / 2, 0);
    addChild(background);

    // The container gets no parent here; finishInit hands it to the scroll view.
    listContainer = marlotte::ScrollViewInner::create();
    if (listContainer == nullptr) return false;
    listContainer->setContentSize(engine::Size(Define::menu_contents_width, Define::menu_contents_height));
    return true;
}

// Needs the window and the container from init and returns false without them.
bool MenuLayer::finishInit() {
    if (background == nullptr || listContainer == nullptr) return false;
    scrollView = MyScrollView::create(background, listContainer,
                                      engine::Size(Define::menu_contents_width, Define::menu_contents_height - 5),
                                      engine::Vec2(4, Define::menu_border_padding + 3));
    if (scrollView == nullptr) return false;
    // The main menu fades a menu by the opacity of this layer alone. Each level passes opacity on
    // only if its own flag is set, so without these three the window or the rows would not fade
    // along.
    setCascadeOpacityEnabled(true);
    listContainer->setCascadeOpacityEnabled(true);
    background->setCascadeOpacityEnabled(true);
    return true;
}

// ---- purchases ----

bool MenuLayer::isBuyable(const BigInt& price) {
    // Any balance covers a negative price, so it is refused before the comparison. A price of 0 is
    // buyable as long as there is a gold manager.
    if (price < 0) return false;
    const std::shared_ptr<GoldManager> gold = goldManager.lock();
    return gold && gold->getShownGold() >= price;
}

// Checks the balance again itself, so it does not depend on an earlier isBuyable. Gold equal to
// the price is enough: 100 held pays a price of 100, 99 does not. The balance is copied once, so
// the check and the log use the same number.
bool MenuLayer::useGold(const BigInt& price) {
    if (price < 0) return false;
    const std::shared_ptr<GoldManager> gold = goldManager.lock();
    if (!gold) return false;
    const BigInt held = gold->getShownGold();
    const std::string heldDigits = held.str();
    const std::string heldSymbol = Util::cppIntToSymbol(held);
    const std::string priceDigits = price.str();
    const std::string priceSymbol = Util::cppIntToSymbol(price);
    if (held < price) {
        engine::log("所持金%s（%s）が価格%s（%s）に不足しています", heldDigits.c_str(), heldSymbol.c_str(),
                    priceDigits.c_str(), priceSymbol.c_str());
        return false;
    }
    engine::log("所持金%s（%s）から価格%s（%s）を消費しました", heldDigits.c_str(), heldSymbol.c_str(),
                priceDigits.c_str(), priceSymbol.c_str());
    gold->useGold(price);
    return true;
}

bool MenuLayer::isBuyableByDia(const BigInt& price) {
    const std::shared_ptr<GoldManager> gold = goldManager.lock();
    return gold && gold->getDiamond() >= price;
}

bool MenuLayer::useDia(const BigInt& price) {
    const std::shared_ptr<GoldManager> gold = goldManager.lock();
    // useDiamond itself decides whether the price can be paid, and its answer is the result.
    // Without a manager the payment counts as refused, with the same log line and sound.
    const bool paid = gold && gold->useDiamond(price);
    if (paid) {
        SoundManager::getInstance()->playUISE("se/up.wav");
    } else {
        engine::log("だがダイヤが足りない");
        SoundManager::getInstance()->playUISE("se/disable.wav");
    }
    return paid;
}

// An effect of -0.25 becomes -25 percent, and a price of 50 gives 50 + (-1250 / 100) = 50 - 12 =
// 38, as the division drops the remainder. Multiplying first matters: -25 / 100 alone would be 0.
// Without the artifact the effect is 0 and the price is unchanged.
MenuLayer::BigInt MenuLayer::getDiscountedPrice(const BigInt& price) {
    float effect = 0.0f;
    for (const ArtifactEntity& artifact : PlayerArtifact::getInstance()->getArtifactEntities()) {
        if (artifact.artifact_id == PlayerArtifact::ARTIFACT_RELIC_DISCOUNT) effect = artifact.effect;
    }
    // The cast cuts to whole percents, so -0.125 counts as -12.
    const int percent = static_cast<int>(effect * 100.0f);
    return price + (price * percent) / 100;
}

bool MenuLayer::isBuyableByRelic(const BigInt& price) {
    if (price <= 0) return false;
    // Takes the price before the discount, as useRelic does; an already reduced price would be
    // reduced twice.
    return SaveDataManager::getInstance()->getRelicCount() >= getDiscountedPrice(price);
}

bool MenuLayer::useRelic(const BigInt& price) {
    const BigInt discounted = getDiscountedPrice(price);
    SaveDataManager* save = SaveDataManager::getInstance();
    const BigInt relics = save->getRelicCount();
    // A negative price would pay the player; it is refused like a price that cannot be paid.
    if (discounted >= 0 && relics >= discounted) {
        SoundManager::getInstance()->playUISE("se/up.wav");
        // Stores the remaining count; 40 relics and a discounted price of 38 leave 2.
        save->setRelicCount(relics - discounted);
        return true;
    }
    engine::log("だがレリックが足りない");
    SoundManager::getInstance()->playUISE("se/disable.wav");
    return false;
}

// ---- currency notifications ----

void MenuLayer::updateGold() {
    const std::shared_ptr<GoldManager> gold = goldManager.lock();
    if (!gold) return;
    post(std::make_shared<GoldUpdateEvent>(gold->getShownGold()));
}

void MenuLayer::updateDia() {
    // Reads the save data, so unlike updateGold it does not need a gold manager.
    post(std::make_shared<DiamondUpdateEvent>(SaveDataManager::getInstance()->getDiamondCount(false)));
}

void MenuLayer::updateRelic() {
    post(std::make_shared<RelicUpdateEvent>(SaveDataManager::getInstance()->getRelicCount()));
}

// ---- shared pieces ----

engine::Sprite* MenuLayer::setIcon(engine::Node* item, Plist sheet, const std::string& prefix, int n) {
    if (item == nullptr) return nullptr;
    auto* thumb = dynamic_cast<engine::Sprite*>(item->getChildByName("thumb"));
    if (thumb == nullptr) {
        engine::log("MenuLayer: the item has no \"thumb\" sprite");
        return nullptr;
    }
    // With n 7 a prefix "icon_" gives "icon_7.png"; with a negative n the prefix must already be
    // the full frame name.
    const std::string frame = n >= 0 ? prefix + std::to_string(n) + ".png" : prefix;
    Util::setTextureInFrame(thumb, sheet, frame);
    return thumb;
}

// Slides the two skip buttons out to the left and returns their starting point, which
// closeSkipLayer_base takes to bring them back. The point is returned even if the row lacks the
// buttons.
engine::Vec2 MenuLayer::createSkipLayerButtons(engine::Node* row, engine::ui::Button* button, const std::string& base) {
    // Off and on again drops the touch in progress, so the long press does not also count as a tap.
    button->setTouchEnabled(false);
    button->setTouchEnabled(true);
    button->setSwallowTouches(false);

    engine::ui::Button* skip10 = skipButton(row, base + "_skip10");
    engine::ui::Button* skip100 = skipButton(row, base + "_skip100");
    const engine::Vec2 start(button->getPosition().x - kSkipStartOffset, button->getPosition().y);
    if (skip10 == nullptr || skip100 == nullptr) {
        engine::log("MenuLayer: the row has no %s skip buttons", base.c_str());
        return start;
    }
    // MoveBy is relative, so both are first put at the start. For a button at x 500 that is 495,
    // and they end at 407 and 309. They take no touches until they arrive.
    for (engine::ui::Button* skip : {skip10, skip100}) {
        skip->setPosition(start);
        skip->setVisible(true);
        skip->setTouchEnabled(false);
    }
    skip10->runAction(engine::Sequence::create(engine::MoveBy::create(kSkip10Time, engine::Vec2(-kSkip10Distance, 0)),
                                               engine::CallFunc::create([skip10] { skip10->setTouchEnabled(true); })));
    skip100->runAction(
        engine::Sequence::create(engine::MoveBy::create(kSkip100Time, engine::Vec2(-kSkip100Distance, 0)),
                                 engine::CallFunc::create([button, skip100] {
                                     // The far button arrives last, so the row's button goes back
                                     // to its normal look when the whole slide is over.
                                     button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
                                     skip100->setTouchEnabled(true);
                                 })));
    return start;
}

// Stops the action with this tag on the menu layer when the press turns out not to be a long one.
// Starting that action is left to the caller, so BEGAN does nothing.
void MenuLayer::judgeCancelSkipLayer(engine::ui::Button* button, engine::ui::Widget::TouchEventType type, int tag) {
    using Type = engine::ui::Widget::TouchEventType;
    switch (type) {
        case Type::MOVED:
            // A small movement of the finger does not cancel; only the scroll view reporting its
            // buttons as unavailable does.
            if (scrollView != nullptr && !scrollView->isButtonAvailable()) {
                stopActionByTag(tag);
                button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
            }
            break;
        case Type::ENDED:
        case Type::CANCELED:
            stopActionByTag(tag);
            button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
            break;
        case Type::BEGAN:
            break;
    }
}

// Touches go off first, so a button on its way back cannot be tapped. The far one gets double the
// time, as on the way out: with a duration of 0.1 they take 0.1 and 0.2. Each hides only once it
// has arrived.
void MenuLayer::closeSkipLayer_base(engine::Node* row, const engine::Vec2& position, const std::string& base,
                                    float duration) {
    engine::ui::Button* skip10 = skipButton(row, base + "_skip10");
    engine::ui::Button* skip100 = skipButton(row, base + "_skip100");
    if (skip10 == nullptr || skip100 == nullptr) {
        engine::log("MenuLayer: the row has no %s skip buttons", base.c_str());
        return;
    }
    skip10->setTouchEnabled(false);
    skip100->setTouchEnabled(false);
    skip10->runAction(engine::Sequence::create(engine::MoveTo::create(duration, position), engine::Hide::create()));
    skip100->runAction(
        engine::Sequence::create(engine::MoveTo::create(duration * 2, position), engine::Hide::create()));
}

void MenuLayer::createHeaderAndDmgLabel(const std::string& headerFrame, EventSlot& dmgSlot, NumberingUI* extraLabel) {
    if (engine::Sprite* header = Util::createSpriteWithFrame(Plist::PARTS, headerFrame)) {
        header->setAnchorPoint(engine::Vec2(0, 0.5f));
        header->setPosition(19, kHeaderY + 2);
        addChild(header);
    }
    if (engine::Sprite* dmg = Util::createSpriteWithFrame(Plist::PARTS, kHeaderDmgFrame)) {
        dmg->setAnchorPoint(engine::Vec2(0, 0.5f));
        dmg->setPosition(180, kHeaderY + 2);
        addChild(dmg);
    }
    // Shows 0 until the first damage event. The right edge is anchored, so longer numbers grow to
    // the left.
    NumberingUI* label = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, 14);
    if (label == nullptr) return;
    label->setName("playerTotalDmgNumber");
    label->setAnchorPoint(engine::Vec2(1, 0.5f));
    label->setPosition(347, kHeaderY + 1);
    addChild(label);

    if (EventManager::getInstance() == nullptr) return;
    // The handler holds plain pointers to the labels, so both must live as long as the
    // subscription in dmgUpdates. extraLabel may be null; otherwise it shows the same text.
    dmgUpdates = EventManager::subscribe<PlayerDmgEvent>(dmgSlot, [label, extraLabel](const PlayerDmgEvent& event) {
        const std::string text = Util::cppIntToSymbol(event.dmg);
        label->setNumber(text);
        if (extraLabel != nullptr) extraLabel->setNumber(text);
    });
}
