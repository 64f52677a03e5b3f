/*
 * Builds a full-screen list of achievements with one layout row per id, and pays out a level's
 * diamonds when its button is tapped. The save data is the source of truth: rows and the header
 * count are filled from it when the screen opens and again after a claim. A claim stores the new
 * level, has the battle's gold manager credit the reward, then refreshes the header and that row.
 * The scroll view wraps a container that is already filled, so the touch handlers cope with a list
 * that is still null. Closing goes through a fade popup whose callback detaches and releases the
 * screen.
 */
#include "game/screens/AchievementLayer.h"

#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/models/AchievementModel.h"
#include "game/online/AdfuriManager.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "game/widgets/TransitionPopup.h"

namespace {

constexpr const char* kLayout = "lumaform/achievement_layer.csb";
constexpr const char* kItemLayout = "lumaform/achievement_item.csb";
constexpr const char* kStarName = "star";
const engine::Size kContainerSize(510.0f, 824.0f);
const engine::Size kViewSize(510.0f, 796.0f);
const engine::Vec2 kListPosition(2.0f, 82.0f);
constexpr float kNumberSpacing = 14.0f;
constexpr int kRowNumberSpacing = 11;
constexpr float kDescriptionFontSize = 17.0f;
constexpr float kDescriptionLineGap = 3.0f;
constexpr float kCloseFade = 0.1f;
// The interstitial trigger of this screen.
constexpr int kInterstitialIndex = 2;
const engine::Color3B kPriceColor(255, 165, 0);

using BigInt = boost::multiprecision::cpp_int;

// The level a row shows: the next one to claim, or the last one once every level is claimed.
const AchievementEntity* shownLevel(int id, int claimed) {
    // With 2 of 3 levels claimed this finds level 3. With all 3 claimed there is no level 4, so
    // level 3 is shown again. The result is null when neither level exists, and the caller has to
    // check for that.
    AchievementModel* model = AchievementModel::getInstance();
    if (const AchievementEntity* next = model->get(id, claimed + 1)) return next;
    return model->get(id, claimed);
}

// A missing node or one that is not a button is ignored, because the cast then yields null. The
// close function runs only when the touch ends, not when it begins or moves.
void onClosed(engine::Node* node, const std::function<void()>& close) {
    auto* button = dynamic_cast<engine::ui::Button*>(node);
    if (button == nullptr) return;
    button->addTouchEventListener([close](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) close();
    });
}

}  // namespace

AchievementLayer* AchievementLayer::create() { return engine::createAndInit<AchievementLayer>(); }

bool AchievementLayer::init() {
    // The short circuit keeps build from running on a layer whose base failed to initialise. Both
    // failures share the cleanup below.
    if (!FullScreenLayer::init() || !build()) {
        // Never shown, so it never leaves a scene: it must not hold back the battle's deferred
        // actions for good.
        TimeManager::getInstance()->removeFullscreen(this);
        return false;
    }
    return true;
}

// A missing window, container or scroll view makes the build fail, while a missing scrollbar,
// diamond label or close button is tolerated.
bool AchievementLayer::build() {
    Util::setFullScreenBg(this);
    AdfuriManager::reserveInterstitial(kInterstitialIndex);

    engine::Node* root = engine::LayoutLoader::createNode(kLayout);
    if (root == nullptr) {
        // Without its window the screen could neither list nor close: not shown at all.
        engine::log("AchievementLayer: cannot load %s", kLayout);
        return false;
    }
    addChild(root);
    onClosed(root->getChildByName("close_button"), [this]() { close(); });
    onClosed(root->getChildByName("footer_close_button"), [this]() { close(); });

    marlotte::ScrollViewInner* container = marlotte::ScrollViewInner::create();
    if (container == nullptr) return false;
    container->setContentSize(kContainerSize);
    setAchievementItems(container);

    engine::Node* thumb = nullptr;
    if (engine::Node* bar = root->getChildByName("scrollbar_bg")) thumb = bar->getChildByName("scrollbar");
    // The thumb is optional: a layout without a scrollbar still gets a scrolling list through the
    // shorter overload.
    list = thumb != nullptr ? MyScrollView::create(root, container, kViewSize, thumb, kListPosition)
                            : MyScrollView::create(root, container, kViewSize, kListPosition);
    if (list == nullptr) return false;

    diamondLabel = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, kNumberSpacing);
    if (diamondLabel != nullptr) {
        diamondLabel->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        if (engine::Node* place = root->getChildByName("diamond_base_position")) {
            place->addChild(diamondLabel);
        } else {
            engine::log("AchievementLayer: %s has no diamond_base_position", kLayout);
            // The label was never attached to the screen, so the pointer is dropped and later
            // updates skip it.
            diamondLabel = nullptr;
        }
    }
    updateDiamondLabel();

    Util::blockRaycast(this);

    // Diamonds and relics still flying over the battle are credited now, so the header and the
    // claims work on the full counts.
    if (std::shared_ptr<World> world = World::getInstance().lock()) {
        // The world is held weakly and may be gone, and its gold manager may be null. The screen
        // still opens in either case.
        if (const std::shared_ptr<GoldManager>& gold = world->getGoldManager()) gold->correctAllDiaAndRelic();
    }
    return true;
}

// Rows are stacked downwards from the container's origin. If the row layout cannot be loaded,
// filling stops and the rows placed so far remain.
void AchievementLayer::setAchievementItems(marlotte::ScrollViewInner* container) {
    // The row icons come from their own sheet, which nothing else loads.
    Util::addSpriteFrame(Plist::ACHIEVEMENT_THUMB);
    const int lang = Util::getLang();
    int n = 0;
    for (int id : AchievementModel::getInstance()->getAchievementIds()) {
        engine::Node* row = engine::LayoutLoader::createNode(kItemLayout);
        if (row == nullptr) {
            engine::log("AchievementLayer: cannot load %s", kItemLayout);
            return;
        }
        // Frame numbers start at 0 while the id is reduced by one, so id 1 uses the frame ending
        // in 0.
        if (auto* thumb = dynamic_cast<engine::Sprite*>(row->getChildByName("achieve_thumb")))
            Util::setTextureInFrame(thumb, Plist::ACHIEVEMENT_THUMB,
                                    "achivement_thumb_" + std::to_string(id - 1) + ".png");
        if (engine::Node* button = row->getChildByName("button")) {
            // The number widget is registered as "price" under the button, the name by which the
            // refresh finds it again.
            if (NumberingUI* price = NumberingUI::replaceFromPosition(button, "price_base", "price",
                                                                      NUMBER_IMG_UI_LIST_TEXT, kRowNumberSpacing))
                price->setColor(kPriceColor);
            if (auto* text = dynamic_cast<engine::ui::Text*>(button->getChildByName("btn_txt")))
                text->setString(Define::ACHIEVEMENT_BUTTON_TITLE[static_cast<std::size_t>(lang)]);
        }
        NumberingUI::replaceFromPosition(row, "acquire_num_base", "step_num", NUMBER_IMG_UI_LIST_TEXT,
                                         kRowNumberSpacing);
        // Runs after the number widgets are in place, since the refresh looks them up by name and
        // silently skips absent ones.
        updateAchievementGetButton(id, row);
        row->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        // The anchor is the top centre, so for a row height of 100 the tops sit at 0, -100 and
        // -200.
        row->setPosition(container->getContentSize().width * 0.5f, -(row->getContentSize().height * n));
        container->addChild(row);
        ++n;
    }
}

// Serves both the first fill and the refresh after a claim. It reads progress and claimed level
// afresh, so it can be repeated on the same row.
void AchievementLayer::updateAchievementGetButton(int id, engine::Node* row) {
    SaveDataManager* save = SaveDataManager::getInstance();
    const BigInt progress = save->getAchievementProgress(id);
    const int claimed = save->getAchievementAcquired(id);
    const AchievementEntity* shown = shownLevel(id, claimed);
    if (shown == nullptr) {
        engine::log("AchievementLayer: achievement %d has no level %d", id, claimed);
        return;
    }
    const AchievementEntity* next = AchievementModel::getInstance()->get(id, claimed + 1);
    // The quota is inclusive: a progress of 100 meets a quota of 100. Once every level is claimed
    // next is null, so the row still shows its last level but cannot be claimed.
    const bool claimable = next != nullptr && progress >= next->getQuota();
    // Whenever the row is claimable, shown and next are the same level, so this is the reward of
    // the level being claimed.
    const int reward = shown->reward;

    if (auto* button = dynamic_cast<engine::ui::Button*>(row->getChildByName("button"))) {
        Util::setButtonEnabled(button, claimable);
        // Lets the touch through to the scroll view as well, so a drag that starts on a button can
        // still move the list.
        button->setSwallowTouches(false);
        // The listener works on the level, reward and claimable flag captured now, not on values
        // read at the time of the tap.
        button->addTouchEventListener(
            [this, id, claimed, reward, claimable, button, row](engine::Ref*, engine::ui::Widget::TouchEventType type) {
                if (type != engine::ui::Widget::TouchEventType::ENDED) {
                    // Drops the pressed look while the list is not accepting button presses, since
                    // the release would be ignored too.
                    if (list != nullptr && !list->isButtonAvailable()) button->setHighlighted(false);
                    return;
                }
                if (list == nullptr || !list->isButtonAvailable()) return;
                SoundManager* sound = SoundManager::getInstance();
                if (!claimable) {
                    sound->playUISE("se/disable.wav");
                    return;
                }
                // Fetched before anything is saved, so a claim without a gold manager changes
                // nothing.
                std::shared_ptr<GoldManager> gold = GoldManager::getInstance();
                if (!gold) {
                    // Without the battle's currencies the reward could not be credited; the level stays
                    // unclaimed so nothing is lost.
                    engine::log("AchievementLayer: no battle to credit the reward of achievement %d", id);
                    sound->playUISE("se/disable.wav");
                    return;
                }
                SaveDataManager::getInstance()->setAchievementAcquired(id, claimed + 1);
                // giveDiamond commits the store with the new level and refreshes the manager's free
                // diamonds from it, so the display count already includes the reward.
                gold->giveDiamond(reward);
                sound->playUISE("se/get.wav");
                updateDiamondLabel();
                // Gives the button a listener for the next level. With the old captured values,
                // another tap would pay the same reward again.
                updateAchievementGetButton(id, row);
            });
    }

    if (auto* label = dynamic_cast<engine::ui::Text*>(row->getChildByName("label"))) label->setString(shown->name);
    Util::replaceTextFromPosition(row, "description_pos", shown->description, kDescriptionFontSize,
                                  kDescriptionLineGap);
    if (engine::Node* button = row->getChildByName("button")) {
        if (auto* price = dynamic_cast<NumberingUI*>(button->getChildByName("price")))
            price->setNumber(std::to_string(reward));
    }
    // Progress is not capped at the quota, so the left number can be the larger one, notably on a
    // fully claimed row.
    if (auto* step = dynamic_cast<NumberingUI*>(row->getChildByName("step_num")))
        step->setNumber(Util::cppIntToSymbol(progress) + "/" + Util::cppIntToSymbol(shown->getQuota()));

    // Frames are numbered from 0: with 2 levels claimed, star_bg_0 and star_bg_1 get a star. The
    // first missing frame ends the loop.
    for (int i = 0; i < claimed; ++i) {
        engine::Node* frame = row->getChildByName("star_bg_" + std::to_string(i));
        if (frame == nullptr) {
            engine::log("AchievementLayer: %s has no star frame %d", kItemLayout, i);
            break;
        }
        // A refresh after a claim must not stack a second star on the earlier ones.
        if (frame->getChildByName(kStarName) != nullptr) continue;
        if (engine::Sprite* star = Util::createSpriteWithFrame(Plist::UI, "star.png")) {
            star->setName(kStarName);
            star->setPosition(frame->getContentSize().width * 0.5f, frame->getContentSize().height * 0.5f);
            frame->addChild(star);
        }
    }
}

// The event goes out even when the label is missing, so other displays of the diamond count still
// follow.
void AchievementLayer::updateDiamondLabel() {
    const BigInt diamonds = SaveDataManager::getInstance()->getDiamondCount(false);
    if (diamondLabel != nullptr) diamondLabel->setNumber(diamonds.str());
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::make_shared<DiamondUpdateEvent>(diamonds));
}

void AchievementLayer::close() {
    // Two buttons lead here and stay on screen during the fade, so a repeated tap must not start a
    // second popup or retain again.
    if (closing) return;
    closing = true;
    SoundManager::playOff();
    // Held until the screen is dark, so the popup's function never runs on a freed screen.
    retain();
    // The popup's copy of finish and the direct call below share this flag, so the single retain
    // is matched by exactly one release.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, done]() {
        if (*done) return;
        *done = true;
        removeFromParent();
        Util::removeSpriteFrame(Plist::UI);
        // Comes last because it may free the screen, after which no member may be touched.
        release();
    };
    TransitionPopup* popup = TransitionPopup::create(finish, kCloseFade, kCloseFade);
    // No scene to fade over: the screen goes at once rather than staying open for good.
    if (popup == nullptr || popup->getParent() == nullptr) finish();
}
