/*
 * Fills the shop list with a bonus row paid for by watching a movie, four items exchanged for
 * diamonds, and packs sold for money. init builds the first two groups; the packs follow when
 * IapManager hands its products to the callback set in onEnter. An exchange runs from the tap
 * through a question to useVirtualItem, which starts an animation, and then to applyVirtualItem,
 * which gives the effect and takes the diamonds. Diamond events keep the header figure and the
 * exchange buttons current meanwhile.
 */
#include "game/menus/ShopMenuLayer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/ShopItemModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "game/online/AdfuriManager.h"
#include "game/online/IapManager.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

EventSlot ShopMenuLayer::dmgEventId;
// Index 0 belongs to the header's diamond figure, 1 to 4 to the exchange buttons by item id.
// diamondUpdates uses the same indices for the subscriptions.
std::array<EventSlot, 5> ShopMenuLayer::updateEventId{};
EventSlot ShopMenuLayer::levelUpdateEventId;
EventSlot ShopMenuLayer::purchaseEventId;

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

constexpr const char* kRowLayout = "lumaform/shop_menu_item_layer.csb";
constexpr const char* kHeaderFrame = "window_header_kvl.png";
constexpr const char* kDiamondIconFrame = "diamond_1_icon.png";
constexpr const char* kThumbPrefix = "kvl_thumb_";
constexpr const char* kPlaceholder = "(num)";
constexpr int kMassiveGoldIcon = 0;
constexpr int kBonusIcon = 12;
constexpr float kHeaderLabelY = 297.0f;
// The countdown shows whole seconds; redrawing twice a second keeps each change at most about half
// a second late.
constexpr float kBonusRefreshSeconds = 0.5f;
// Orange is used for the bonus amount while the movie can be watched; the running countdown itself
// is drawn in white.
const engine::Color3B kCountdownColor(255, 165, 0);
const engine::Color3B kWhite(255, 255, 255);

const char* text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

// A reference of our own to a node, for callbacks that may run after the scene let go of it (the
// rewarded movie's reward, an animation's marked frame).
template <typename T>
std::shared_ptr<T> hold(T* node) {
    if (node == nullptr) return {};
    // One retain is matched by one release in the deleter, however many copies of the pointer a
    // callback makes. The node therefore lives at least until the last copy is gone.
    node->retain();
    return std::shared_ptr<T>(node, [](T* held) { held->release(); });
}

// The first "(num)" of the text replaced by the replacement.
std::string replaceNum(std::string text, const std::string& replacement) {
    // Only the first placeholder is replaced: "Get (num)!" with "50" becomes "Get 50!". A text
    // without one comes back unchanged.
    const std::size_t at = text.find(kPlaceholder);
    if (at != std::string::npos) text.replace(at, std::char_traits<char>::length(kPlaceholder), replacement);
    return text;
}

// List buttons act only on a tap: once the list scrolls the button goes back to its normal look,
// and the action runs on the end of a touch that is still a tap.
void onTap(engine::ui::Button* button, MyScrollView* const* view, std::function<void()> action) {
    // view is the address of the menu's scrollView member, not its value, so each touch sees the
    // scroll view of that moment, even one set after the row was built. While there is none, every
    // touch counts as a tap.
    button->addTouchEventListener([button, view, action = std::move(action)](engine::Ref*, TouchType type) {
        const bool tap = *view == nullptr || (*view)->isButtonAvailable();
        if (!tap) button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
        if (type == TouchType::ENDED && tap) action();
    });
}

// Accepts null, so the result of a failed createItem can be passed straight in.
engine::ui::Button* buttonOf(engine::Node* row) {
    return row != nullptr ? dynamic_cast<engine::ui::Button*>(row->getChildByName("button")) : nullptr;
}

void setText(engine::Node* parent, const std::string& name, const std::string& value) {
    if (auto* label = dynamic_cast<engine::ui::Text*>(parent->getChildByName(name))) label->setString(value);
}

void showChild(engine::Node* parent, const std::string& name, bool visible) {
    if (engine::Node* child = parent->getChildByName(name)) child->setVisible(visible);
}

// "H:MM:SS", the hours without a leading zero.
std::string countdownText(const std::tm& left) {
    char buffer[32];
    // Minutes and seconds are padded to two digits: 1 hour, 2 minutes and 5 seconds give
    // "1:02:05".
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", left.tm_hour, left.tm_min, left.tm_sec);
    return buffer;
}

}  // namespace

ShopMenuLayer* ShopMenuLayer::create() { return engine::createAndInit<ShopMenuLayer>(); }

ShopMenuLayer::~ShopMenuLayer() = default;

bool ShopMenuLayer::init() {
    if (!MenuLayer::init()) return false;

    createHeaderAndDmgLabel(kHeaderFrame, dmgEventId, nullptr);

    if (engine::Sprite* icon = Util::createSpriteWithFrame(Plist::PARTS, kDiamondIconFrame)) {
        icon->setScale(0.65f);
        icon->setAnchorPoint(engine::Vec2(0, 0.5f));
        icon->setPosition(391, kHeaderLabelY);
        addChild(icon);
    }
    NumberingUI* diamonds = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, 14);
    if (diamonds == nullptr) return false;
    diamonds->setName("uiHalfWindowHeaderNumber");
    diamonds->setAnchorPoint(engine::Vec2(1, 0.5f));
    diamonds->setPosition(519, kHeaderLabelY);
    // The first figure comes from the save, as the event below reports only later changes.
    diamonds->setNumber(SaveDataManager::getInstance()->getDiamondCount(false).str());
    addChild(diamonds);
    if (EventManager::getInstance() != nullptr) {
        diamondUpdates[0] = EventManager::subscribe<DiamondUpdateEvent>(
            updateEventId[0],
            [diamonds](const DiamondUpdateEvent& event) { diamonds->setNumber(event.diamond.str()); });
    }

    loadBonusDia();
    loadVirtualItems();
    return finishInit();
}

// Builds one row, adds it to the list and returns it, or returns null when the layout cannot be
// loaded. kind selects which children of the shared button layout are shown and where the price
// goes; the icon number separately selects the description that follows the stage level.
engine::Node* ShopMenuLayer::createItem(int icon, const std::string& name, const std::string& description,
                                        const std::string& priceText, int kind) {
    engine::Node* row = engine::LayoutLoader::createNode(kRowLayout);
    if (row == nullptr) {
        engine::log("ShopMenuLayer: the row layout %s cannot be loaded", kRowLayout);
        return nullptr;
    }
    row->setAnchorPoint(engine::Vec2(0.5f, 1));
    setIcon(row, Plist::KVL_THUMB, kThumbPrefix, icon);
    setText(row, "name", name);

    // The massive gold row is recognised by its icon, 0, not by kind; loadVirtualItems passes id -
    // 1 as the icon, so this is item 1.
    if (icon != kMassiveGoldIcon) {
        Util::replaceTextFromPosition(row, "description_pos", description, 17, 3);
    } else {
        engine::Label* placed = Util::replaceTextFromPosition(
            row, "description_pos", replaceNum(description, Util::cppIntToSymbol(getMassiveGoldPrice())), 17, 3);
        // The amount follows the stage level.
        if (EventManager::getInstance() != nullptr && placed != nullptr) {
            // The handler keeps the original description with its placeholder. The text already on
            // the label has lost "(num)", so a second replacement there would find nothing to
            // change.
            levelUpdates = EventManager::subscribe<LevelUpdateEvent>(
                levelUpdateEventId, [this, placed, description](const LevelUpdateEvent&) {
                    placed->setString(replaceNum(description, Util::cppIntToSymbol(getMassiveGoldPrice())));
                });
        }
    }

    if (engine::ui::Button* button = buttonOf(row)) {
        button->setSwallowTouches(false);
        switch (kind) {
            case KIND_STORE_PRODUCT:
                showChild(button, "price_dia", false);
                showChild(button, "plus_icon", false);
                setText(button, "txt_get", text(Define::SHOP_PURCHASE_BUTTON_TITLE));
                showChild(button, "txt_money", true);
                setText(button, "txt_money", priceText);
                break;
            case KIND_BONUS:
                showChild(button, "txt_money", false);
                // The label must exist before redrawBonusDia runs, since that finds it by the name
                // "price_label".
                NumberingUI::replaceFromPosition(button, "price_base_position", "price_label", NUMBER_IMG_UI_LIST_TEXT,
                                                 11);
                setText(button, "txt_get", text(Define::SHOP_BONUS_MESSAGES));
                redrawBonusDia(button, priceText);
                break;
            // The exchange items come here: their price is a number in diamonds, so the money text
            // is hidden and the diamond icon shown.
            default:
                showChild(button, "txt_money", false);
                showChild(button, "plus_icon", false);
                showChild(button, "price_dia", true);
                setText(button, "txt_get", text(Define::SHOP_EXCHANGE_BUTTON_TITLE));
                if (NumberingUI* price = NumberingUI::replaceFromPosition(button, "price_base_position", "price_label",
                                                                          NUMBER_IMG_UI_LIST_TEXT, 11))
                    price->setNumber(priceText);
                break;
        }
    }

    listContainer->addChild(row);
    return row;
}

void ShopMenuLayer::loadBonusDia() {
    const VirtualItemEntity entity = VirtualItemModel::getInstance()->get(BONUS_ITEM_ID);
    // For the bonus item the price field is the number of diamonds given, not a cost.
    const BigInt amount = entity.price;
    engine::ui::Button* button =
        buttonOf(createItem(kBonusIcon, entity.name, entity.description, amount.str(), KIND_BONUS));
    if (button == nullptr) return;

    onTap(button, &scrollView, [button, amount] {
        // The waiting time is tested at the tap as well as in the button's look, so no second
        // movie starts before it has run out.
        if (GoldManager::isTimeOfWatchingMovieEffect(Define::DIA_EFFECT_TIME, TIME_POINT_VIDEO_DIAMOND)) {
            SoundManager::getInstance()->playUISE("se/disable.wav");
            return;
        }
        // The reward can arrive after the menu has left the screen. The callback therefore holds
        // its own reference to the button and looks the world up at that time; without a world or
        // gold manager it gives nothing and starts no waiting time.
        AdfuriManager::getInstance()->playAdMovie([held = hold(button), amount] {
            const std::shared_ptr<World> world = World::getInstance().lock();
            const std::shared_ptr<GoldManager> gold = world ? world->getGoldManager() : nullptr;
            if (!gold) return;
            SoundManager::getInstance()->playUISE("se/reward.wav");
            gold->giveDiamond(amount);
            gold->spawnGold(amount, 1, engine::Vec2(Define::width * 0.75f, 0), Gold::Extension::DIAMOND, true, 0.0f);
            // Set before the redraw, which tests this time point: the button then goes straight to
            // the countdown.
            TimeManager::getInstance()->setTimePoint(TIME_POINT_VIDEO_DIAMOND, Util::now());
            redrawBonusDia(held.get(), amount.str());
            SaveDataManager::getInstance()->confirmSQLite();
        });
    });
}

// Draws one of two states. During the waiting time the button is disabled, shows the time left and
// repeats this call through an action; the first call after the time has run out takes the lower
// path, puts the amount back and stops the repetition. Static, so it also works from the movie
// callback without the menu.
void ShopMenuLayer::redrawBonusDia(engine::ui::Button* button, const std::string& amountText) {
    auto* figure = dynamic_cast<NumberingUI*>(button->getChildByName("price_label"));
    engine::Node* plus = button->getChildByName("plus_icon");
    if (GoldManager::isTimeOfWatchingMovieEffect(Define::DIA_EFFECT_TIME, TIME_POINT_VIDEO_DIAMOND)) {
        if (figure != nullptr) {
            figure->setNumber(countdownText(
                GoldManager::getTimeForFinishingMovieEffect(Define::DIA_EFFECT_TIME, TIME_POINT_VIDEO_DIAMOND)));
            figure->setColor(kWhite);
        }
        if (plus != nullptr) plus->setVisible(false);
        Util::setButtonEnabled(button, false);
        // The repeated calls pass here too while their action is still running. Without the tag
        // test each of them would start another endless action.
        if (button->getActionByTag(BONUS_REFRESH_TAG) == nullptr) {
            auto* refresh = engine::RepeatForever::create(engine::Sequence::create(
                engine::DelayTime::create(kBonusRefreshSeconds),
                engine::CallFunc::create([button, amountText] { redrawBonusDia(button, amountText); })));
            refresh->setTag(BONUS_REFRESH_TAG);
            button->runAction(refresh);
        }
        return;
    }
    if (figure != nullptr) {
        figure->setNumber(amountText);
        figure->setColor(kCountdownColor);
    }
    if (plus != nullptr) plus->setVisible(true);
    // Ends the refresh, and with it any other action running on this button.
    button->stopAllActions();
    Util::setButtonEnabled(button, true);
}

void ShopMenuLayer::loadVirtualItems() {
    EventManager* bus = EventManager::getInstance();
    // Item ids start at 1, while icons and item types start at 0, hence id - 1 in the calls and +
    // 1 where an id is compared with a type constant.
    for (int id = 1; id <= 4; ++id) {
        const VirtualItemEntity entity = VirtualItemModel::getInstance()->get(id);
        const BigInt price = entity.price;
        engine::ui::Button* button =
            buttonOf(createItem(id - 1, entity.name, entity.description, price.str(), KIND_VIRTUAL_ITEM));
        if (button == nullptr) continue;

        // Sets the state for the current diamonds; the handler below repeats the test on each
        // diamond update.
        Util::setButtonEnabled(button, isBuyableByDia(price));
        const auto slot = static_cast<std::size_t>(id);
        if (bus != nullptr) {
            diamondUpdates[slot] = EventManager::subscribe<DiamondUpdateEvent>(
                updateEventId[slot], [this, button, price](const DiamondUpdateEvent&) {
                    Util::setButtonEnabled(button, isBuyableByDia(price));
                });
        }

        onTap(button, &scrollView, [this, id, entity, price] {
            // Tested again at the tap; a shortage leads to a notice instead of the question.
            if (!isBuyableByDia(price)) {
                if (CommonDialog* dialog = CommonDialog::create(text(Define::DIAMOND_SHORTAGE_DIALOG)))
                    dialog->setYesEvent(dialog->playOnAndRemove());
                return;
            }
            // The massive gold question also names the gold amount, worked out when the question
            // opens. The gold actually given is calculated again in applyVirtualItem, so a level
            // change in between alters it.
            const std::string question = id == VIRTUAL_ITEM_MASSIVE_GOLD + 1
                                             ? entity.getDialog(price, getMassiveGoldPrice())
                                             : entity.getDialog(price);
            CommonTwinButtonDialog* dialog = CommonTwinButtonDialog::create(question);
            if (dialog == nullptr) return;
            dialog->setNoEvent(dialog->playOffAndRemove());
            dialog->setYesEvent([this, dialog, id, price](engine::Ref*, TouchType type) {
                if (type != TouchType::ENDED) return;
                dialog->remove();
                if (id == VIRTUAL_ITEM_REVIVE_ALL_NPC + 1) {
                    const std::shared_ptr<World> world = World::getInstance().lock();
                    const std::shared_ptr<NpcManager> npcs = world ? world->getNpcManager() : nullptr;
                    // Equal counts mean there is nobody to revive, so the exchange stops before
                    // anything is paid: with 5 of 5 alive the notice appears, with 4 of 5 the
                    // exchange goes on.
                    if (npcs && npcs->getAliveNpcs().size() == npcs->getNpcs().size()) {
                        if (CommonDialog* alive = CommonDialog::create(text(Define::NPC_ALREADY_ALIVE_DIALOG)))
                            alive->setYesEvent(alive->playOnAndRemove());
                        return;
                    }
                }
                useVirtualItem(id - 1, price);
            });
        });
    }
}

// The gold of the current stage level times a fixed factor, read from the save on each call. A
// level without a row gives 0.
ShopMenuLayer::BigInt ShopMenuLayer::getMassiveGoldPrice() {
    const int level = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL);
    const LevelEntity* entity = LevelModel::getInstance()->get(level);
    if (entity == nullptr) return 0;
    return entity->getGold() * massiveGoldMultiplier;
}

// Starts the exchange but neither gives nor takes anything itself: that happens in
// applyVirtualItem when the animation calls back. type counts from 0, and a value outside the four
// items is logged and refused.
bool ShopMenuLayer::useVirtualItem(int type, const BigInt& price) {
    if (type < VIRTUAL_ITEM_MASSIVE_GOLD || type > VIRTUAL_ITEM_REVIVE_ALL_NPC) {
        engine::log("不正な値。VirtualItemModelでアイテムの定義を確認してください。");
        return false;
    }
    // Goes out before the effect and the payment, so a handler that reads the diamonds here still
    // finds the old amount.
    if (EventManager* bus = EventManager::getInstance())
        bus->sendEvent(std::make_shared<VirtualItemPurchaseFinishEvent>());
    // Sound and animation names count from 1: type 2 plays "se/virtual_items_3.wav" and uses
    // "effect_kvl_3".
    const std::string number = std::to_string(type + 1);
    SoundManager::getInstance()->playUISE("se/virtual_items_" + number + ".wav");
    AnimationPopup* popup =
        AnimationPopup::create("effect_kvl", "effect_kvl_" + number, "ani_kvl_" + number + "/0", true);
    if (popup != nullptr) {
        // The callback holds a reference to the menu, because applyVirtualItem needs it and the
        // marked frame may come after the scene has let go of it.
        popup->setCallback([self = hold(this), type, price] { self->applyVirtualItem(type, price); });
    }
    return true;
}

// Runs the effect first and takes the diamonds last, so a path that returns early from the switch
// costs nothing. Without a world there is neither effect nor payment.
void ShopMenuLayer::applyVirtualItem(int type, const BigInt& price) {
    const std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // The diamonds are tested again: the item is only given when it can still be paid for.
    if (!isBuyableByDia(price)) {
        useDia(price);
        return;
    }
    switch (type) {
        case VIRTUAL_ITEM_MASSIVE_GOLD: {
            SoundManager::getInstance()->playUISE("se/reward.wav");
            if (const std::shared_ptr<GoldManager>& gold = world->getGoldManager()) {
                // Whole-number division drops the remainder: if the count were 10, an amount of
                // 1003 would become ten shares of 100.
                const BigInt share = getMassiveGoldPrice() / massiveGoldCoinCount;
                for (int i = 0; i < massiveGoldCoinCount; ++i) {
                    // Scatters the coins over x positions 120 to 419. The last argument grows by
                    // 0.05 per coin: 0, 0.05, 0.10 and so on.
                    const float x = 120.0f + static_cast<float>(Util::random() % 300);
                    gold->spawnGold(share, 1, engine::Vec2(x, 0), Gold::Extension::GOLD, false,
                                    static_cast<float>(i) * 0.05f);
                }
            }
            break;
        }
        case VIRTUAL_ITEM_KILL_ALL_ENEMIES:
            if (const std::shared_ptr<EnemyManager>& enemies = world->getEnemyManager()) enemies->killingAllEnemys();
            break;
        case VIRTUAL_ITEM_RESET_SKILL_COOL_TIME:
            PlayerSkillManager::getInstance()->resetAllSkillCoolTime();
            break;
        case VIRTUAL_ITEM_REVIVE_ALL_NPC:
            if (const std::shared_ptr<NpcManager>& npcs = world->getNpcManager()) npcs->reviveAllNpc();
            break;
        default:
            // Leaves before the payment below, so an unknown type takes no diamonds.
            return;
    }
    useDia(price);
    updateDia();
}

// ---- store products ----

void ShopMenuLayer::onEnter() {
    MenuLayer::onEnter();
    // Set before doRefresh, so that even an immediate answer finds it. It must be set on each
    // entry because onExit removes it.
    IapManager::getInstance()->setCallback([this](const IapManager::Products& products) { showProducts(products); });
    IapManager::getInstance()->doRefresh();
}

void ShopMenuLayer::onExit() {
    MenuLayer::onExit();
    // The callback captures this without holding a reference, so it must not stay registered after
    // the menu has left the scene.
    IapManager::getInstance()->removeCallback();
}

void ShopMenuLayer::onVisible() {
    // With the packs in place, opening the menu asks for purchases not yet consumed; until then it
    // requests the product list again, so an earlier refresh without an answer is made up for.
    if (productsShown) {
        IapManager::getInstance()->getUnConsumedItemIfExisting();
    } else {
        IapManager::getInstance()->doRefresh();
    }
}

void ShopMenuLayer::showProducts(const std::vector<platform::StoreProduct>& products) {
    // Only the first list builds rows. onEnter and onVisible can both request one, and a second
    // pass would add every pack twice.
    if (productsShown) return;
    // Must come before the loop below, which fetches title, description and price from this model
    // by product id.
    ShopItemModel::getInstance()->setEntitys(products);

    EventManager* bus = EventManager::getInstance();
    purchaseEventId.reset();
    purchases.reset();

    // The rows follow the packs the product ids name, not the places of the products in the
    // store's list: pack 1, the beginner pack, packs 2 to 7, each with its own icon; a pack the
    // store did not report has no row.
    for (const platform::StoreProduct& product : products)
        if (ShopItemEntity::packNumberOf(product.id) == 0)
            engine::log("ShopMenuLayer: no row for the store product %s", product.id.c_str());
    // rank indexes both SHOWN_PACK_ORDER and STORE_ICONS, so the two tables must be changed
    // together. Pack numbers start at 1 and pack indices at 0: the product with pack number 3
    // matches index 2.
    for (std::size_t rank = 0; rank < SHOWN_PACK_ORDER.size(); ++rank) {
        const int packIndex = SHOWN_PACK_ORDER[rank];
        const auto product = std::find_if(products.begin(), products.end(), [packIndex](const auto& p) {
            return ShopItemEntity::packNumberOf(p.id) - 1 == packIndex;
        });
        if (product == products.end()) continue;
        const bool beginner = packIndex == BEGINNER_PACK_INDEX;
        // The beginner pack gets no row once it has been bought; the other packs can be bought
        // repeatedly.
        if (beginner && SaveDataManager::getInstance()->getPurchasedNum(product->id) > 0) continue;
        const ShopItemEntity* entity = ShopItemModel::getInstance()->getEntity(product->id);
        if (entity == nullptr) continue;
        engine::Node* row =
            createItem(STORE_ICONS[rank], entity->title, entity->description, entity->price, KIND_STORE_PRODUCT);
        if (engine::ui::Button* button = buttonOf(row)) {
            // The name is copied into the handler, so a later tap does not depend on the model's
            // entity still being there.
            onTap(button, &scrollView, [name = entity->name] {
                SoundManager::playOn();
                IapManager::getInstance()->startPurchaseProcess(name, [](bool) {});
            });
        }
        if (beginner && row != nullptr && bus != nullptr) {
            // Only the beginner row listens for finished purchases, as it alone disappears after
            // one; the index test ignores purchases of other packs.
            purchases = EventManager::subscribe<PurchaseFinishEvent>(purchaseEventId,
                                                                     [this, row](const PurchaseFinishEvent& event) {
                                                                         if (event.entity.index != BEGINNER_PACK_INDEX)
                                                                             return;
                                                                         // One row, removed once: the handler goes with
                                                                         // it.
                                                                         purchases.reset();
                                                                         row->removeFromParent();
                                                                         // Follows the removal, so the remaining rows are
                                                                         // stacked without the gap.
                                                                         fitList();
                                                                     });
        }
    }

    // These rows arrive after init has finished, so the list has to be stacked and measured again.
    fitList();
    productsShown = true;
}

// Stacks the rows and then passes the resulting size to the scroll view; in the reverse order the
// scroll range would be that of the previous rows. Does nothing while there is no scroll view.
void ShopMenuLayer::fitList() {
    if (scrollView == nullptr) return;
    listContainer->adjustLayerToChildren(scrollView->getDirection(), Define::menu_contents_height);
    scrollView->setInnerContainerSize(listContainer->getContentSize());
}
