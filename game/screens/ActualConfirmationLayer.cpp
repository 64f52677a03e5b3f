/*
 * Builds one scrollable window in one of two forms, chosen by whether the hero manager given to
 * create can still be locked. Control runs from create through init to setting, which makes the
 * darkening, the window and its content; for the figures it calls fillRecords, which lays out
 * tagged rows first and then finds each one again by its tag to put a text in it. The getMax
 * functions compare a saved best with a value worked out on the spot. close runs the fade, the
 * window's fold and the layer's own removal side by side and forgets the window's pointers at
 * once.
 */
#include "game/screens/ActualConfirmationLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"

namespace {

constexpr const char* kWindowLayout = "lumaform/npc_passive_skill_layer.csb";
constexpr const char* kRecordsLayout = "lumaform/actual_confirmation_inner.csb";
constexpr const char* kRowLayout = "actual_item.csb";
constexpr const char* kLicenceLayout = "lumaform/license_inner.csb";
constexpr const char* kRedrawTimeKey = "redrawTime";
const engine::Vec2 kWindowPosition(270.0f, 480.0f);
const engine::Size kViewSize(420.0f, 420.0f);
const engine::Vec2 kViewPosition(16.0f, 80.0f);
const engine::Color3B kEvenRowColor(132, 132, 132);
// Out of 255, so what lies behind keeps about half of its brightness.
constexpr std::uint8_t kDarkOpacity = 128;
// Serves both the fade in and the fade out, and close also waits this long before it removes the
// layer.
constexpr float kDarkFade = 0.3f;
constexpr float kNumberSpacing = 14.0f;

using BigInt = ActualConfirmationLayer::BigInt;

// Adds up hpEntity levels when armour is set and levelEntity levels otherwise. A hero that has
// expired or lacks the entity adds nothing, so levels 3 and 5 plus one hero without an entity give
// 8, and an empty list gives 0.
int levelSum(const std::vector<std::weak_ptr<Npc>>& heroes, bool armour) {
    int sum = 0;
    for (const std::weak_ptr<Npc>& weak : heroes) {
        std::shared_ptr<Npc> hero = weak.lock();
        if (!hero) continue;
        const NpcData& data = hero->getNpcData();
        if (armour) {
            if (data.hpEntity != nullptr) sum += data.hpEntity->level;
        } else if (data.levelEntity != nullptr) {
            sum += data.levelEntity->level;
        }
    }
    return sum;
}

int currentPlayerLevel() { return SaveDataManager::getInstance()->get(Player::LEVEL_KEY, 1); }

BigInt achievementProgress(int type) { return PlayerAchievement::getInstance()->getAchievementProgress(type); }

}  // namespace

// The real building happens in setting, after init, because it needs the hero manager. A false
// from there makes the whole call answer null, so a caller has to check before adding the sheet to
// a scene.
ActualConfirmationLayer* ActualConfirmationLayer::create(std::weak_ptr<NpcManager> heroManager) {
    auto* sheet = engine::createAndInit<ActualConfirmationLayer>();
    if (sheet == nullptr || !sheet->setting(std::move(heroManager))) return nullptr;
    return sheet;
}

bool ActualConfirmationLayer::init() { return engine::Layer::init(); }

bool ActualConfirmationLayer::setting(std::weak_ptr<NpcManager> heroManager) {
    // Locked once for the whole build: the manager stays alive while the rows are filled, and the
    // sheet keeps no reference to it afterwards.
    const std::shared_ptr<NpcManager> heroes = heroManager.lock();
    records = heroes != nullptr;
    Util::addSpriteFrame(Plist::UI);

    darkening = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    addChild(darkening);
    darkening->runAction(engine::FadeTo::create(kDarkFade, kDarkOpacity));

    window = engine::LayoutLoader::createNode(kWindowLayout);
    if (window == nullptr) {
        engine::log("ActualConfirmationLayer: cannot load %s", kWindowLayout);
        return false;
    }
    window->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    window->setPosition(kWindowPosition);
    addChild(window);
    // The scroll view is built on this node and the close button is looked up in it, so a window
    // without it counts as a failed build.
    engine::Node* background = window->getChildByName("background");
    if (background == nullptr) {
        engine::log("ActualConfirmationLayer: %s has no background", kWindowLayout);
        return false;
    }

    const char* contentFile = records ? kRecordsLayout : kLicenceLayout;
    content = engine::LayoutLoader::createNode(contentFile);
    if (content == nullptr) {
        // The window still opens and closes; it just has nothing to scroll.
        engine::log("ActualConfirmationLayer: cannot load %s", contentFile);
        content = engine::Node::create();
    }
    content->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    // The rows go in before the scroll view is created, so it is handed content that is already
    // complete.
    if (records) fillRecords(heroes);

    // The thumb is optional. When either the bar or the thumb inside it is missing, the list is
    // made with the overload that takes none, and it still gets the same size and position.
    engine::Node* thumb = nullptr;
    if (engine::Node* bar = background->getChildByName("scrollbar_bg")) thumb = bar->getChildByName("scrollbar");
    scrollView = thumb != nullptr ? MyScrollView::create(background, content, kViewSize, thumb, kViewPosition)
                                  : MyScrollView::create(background, content, kViewSize, kViewPosition);

    Util::blockRaycast(this);
    CommonDialog::OpenAnim(this);

    if (auto* closeButton = dynamic_cast<engine::ui::Button*>(background->getChildByName("close_btn"))) {
        closeButton->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::ENDED) close();
        });
    } else {
        engine::log("ActualConfirmationLayer: %s has no close_btn", kWindowLayout);
    }
    return true;
}

// Works in two passes: nineteen rows tagged from 1 upward, then one setMenuItem call per tag. The
// tag ties a row to its figure and also selects its name, so a new figure needs a higher
// ITEM_COUNT, a call here and its entries in the name table.
void ActualConfirmationLayer::fillRecords(const std::shared_ptr<NpcManager>& heroes) {
    float y = 0.0f;
    if (engine::Node* base = content->getChildByName("item_list_base_position")) {
        y = base->getPositionY();
    } else {
        engine::log("ActualConfirmationLayer: %s has no item_list_base_position", kRecordsLayout);
    }
    for (int tag = 1; tag <= ITEM_COUNT; ++tag) {
        engine::Node* row = engine::LayoutLoader::createNode(kRowLayout);
        // Giving up here skips the second pass too, so no figures are set; setting carries on and
        // the sheet still opens.
        if (row == nullptr) {
            engine::log("ActualConfirmationLayer: cannot load %s", kRowLayout);
            return;
        }
        if (tag % 2 == 0) {
            if (engine::Node* background = row->getChildByName("background")) background->setColor(kEvenRowColor);
        }
        // Anchored at the top left, so y is the row's upper edge. Starting at 500 with rows 40
        // high, the rows sit at 500, 460, 420 and so on.
        row->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        row->setPosition(0.0f, y);
        row->setTag(tag);
        content->addChild(row);
        y -= row->getContentSize().height;
    }

    SaveDataManager* save = SaveDataManager::getInstance();
    // Rows 2 and 3 sum over getNpcs, while the bests in rows 9 and 10 are compared with a sum over
    // getAliveNpcs, so the two pairs can be based on different sets of heroes.
    const std::vector<std::weak_ptr<Npc>> spawned = heroes->getNpcs();
    setMenuItem(content, 1, std::to_string(currentPlayerLevel()));
    setMenuItem(content, 2, std::to_string(levelSum(spawned, false)));
    setMenuItem(content, 3, std::to_string(levelSum(spawned, true)));
    setMenuItem(content, 4, save->getGold());
    setMenuItem(content, 5, save->getDiamondCount(false));
    setMenuItem(content, 6, save->getRelicCount());
    setMenuItem(content, 7, criticalRateText(getCriticalRatePercent()));
    setMenuItem(content, 8, std::to_string(getMaxPlayerLvSinceStart()));
    setMenuItem(content, 9, std::to_string(getMaxTotalAtkLvSinceStart(heroes)));
    setMenuItem(content, 10, std::to_string(getMaxTotalArmorLvSinceStart(heroes)));
    setMenuItem(content, 11, getMaxGoldSinceStart());
    // Wrapped in BigInt to pick the overload that writes through cppIntToSymbol, the same form as
    // the counters below; the level rows use std::to_string and show plain digits.
    setMenuItem(content, 12, BigInt(getMaxMissonSinceStart()));
    setMenuItem(content, 13, achievementProgress(PlayerAchievement::ACHIEVEMENT_MAX_TAP_DAMAGE));
    setMenuItem(content, 14, achievementProgress(PlayerAchievement::ACHIEVEMENT_DPS));
    setMenuItem(content, 15, achievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS));
    setMenuItem(content, 16, achievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED));
    setMenuItem(content, 17, achievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES));
    setMenuItem(content, 18, achievementProgress(PlayerAchievement::ACHIEVEMENT_SUPPLIES));
    setMenuItem(content, 19, achievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS));
}

// Sets the name before it looks for the number's place, so a row without base_position still gets
// its name. The result is null when the row, the place or the label is missing, and fillRecords
// can ignore that because each row stands alone.
NumberingUI* ActualConfirmationLayer::setMenuItem(engine::Node* node, int tag, const std::string& text) {
    engine::Node* row = node != nullptr ? node->getChildByTag(tag) : nullptr;
    if (row == nullptr) return nullptr;
    if (auto* name = dynamic_cast<engine::ui::Text*>(row->getChildByName("name"))) {
        // The table holds four entries per row, one for each language index: tag 3 with language 1
        // gives (3 - 1) * 4 + 1 = 9. A negative result turns into a huge unsigned number, so the
        // one comparison below rejects both ends and the layout's own text stays.
        const std::size_t entry = static_cast<std::size_t>((tag - 1) * 4 + Util::getLang());
        if (entry < Define::CONFIRMATION_ITEM_NAMES.size()) name->setString(Define::CONFIRMATION_ITEM_NAMES[entry]);
    }
    engine::Node* place = row->getChildByName("base_position");
    if (place == nullptr) {
        engine::log("ActualConfirmationLayer: %s has no base_position", kRowLayout);
        return nullptr;
    }
    NumberingUI* label = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, kNumberSpacing);
    if (label == nullptr) return nullptr;
    // The right edge is the fixed point, so figures of different lengths line up on the right and
    // grow to the left.
    label->setAnchorPoint(engine::Vec2(1.0f, 0.0f));
    label->setNumber(text);
    place->addChild(label);
    return label;
}

NumberingUI* ActualConfirmationLayer::setMenuItem(engine::Node* node, int tag, const BigInt& value) {
    return setMenuItem(node, tag, Util::cppIntToSymbol(value));
}

// The current level takes part so that a level above the saved best shows at once: saved 120 and
// current 125 give 125. The result is not stored.
int ActualConfirmationLayer::getMaxPlayerLvSinceStart() {
    return std::max(SaveDataManager::getInstance()->getMaxPlayerLvSinceStart(), currentPlayerLevel());
}

int ActualConfirmationLayer::getMaxTotalAtkLvSinceStart(const std::shared_ptr<NpcManager>& heroManager) {
    // Without a manager the current sum counts as 0, which leaves the saved best to decide.
    const int living = heroManager ? levelSum(heroManager->getAliveNpcs(), false) : 0;
    return std::max(SaveDataManager::getInstance()->getMaxTotalAtkLvSinceStart(), living);
}

int ActualConfirmationLayer::getMaxTotalArmorLvSinceStart(const std::shared_ptr<NpcManager>& heroManager) {
    const int living = heroManager ? levelSum(heroManager->getAliveNpcs(), true) : 0;
    return std::max(SaveDataManager::getInstance()->getMaxTotalArmorLvSinceStart(), living);
}

BigInt ActualConfirmationLayer::getMaxGoldSinceStart() {
    SaveDataManager* save = SaveDataManager::getInstance();
    return std::max(save->getMaxGoldSinceStart(), save->getGold());
}

int ActualConfirmationLayer::getMaxMissonSinceStart() {
    const BigInt worlds = achievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS);
    // The counter has arbitrary size, so it is brought into the range of int before it is
    // converted: 3000000000 becomes 2147483647.
    const int reached = worlds > INT_MAX ? INT_MAX : (worlds < INT_MIN ? INT_MIN : worlds.convert_to<int>());
    return std::max(SaveDataManager::getInstance()->getMaxMissonSinceStart(), reached);
}

float ActualConfirmationLayer::getCriticalRatePercent() { return Player::getCriticalChance() * 100.0f; }

// A stream drops trailing zeros, where std::to_string would write 5.000000: 5.0 gives "5%" and
// 12.5 gives "12.5%". It keeps at most six significant digits.
std::string ActualConfirmationLayer::criticalRateText(float percent) {
    std::ostringstream out;
    out << percent << "%";
    return out.str();
}

void ActualConfirmationLayer::redrawTime(float /*dt*/) {
    if (playTimeLabel == nullptr) return;
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    playTimeLabel->setNumber(playTimeText(world->getTotalPlayingTime()));
}

// Fractions are cut off and whole days dropped: 90061.9 becomes 90061, then 3661 within the day,
// shown as "1:01:01". Zero, a negative value or NaN fails the comparison and shows "0:00:00". The
// longest text, "23:59:59", fits the buffer with room to spare.
std::string ActualConfirmationLayer::playTimeText(double seconds) {
    const long long whole = seconds > 0.0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long ofDay = whole % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    return text;
}

void ActualConfirmationLayer::close() {
    // A second call must stop here, because window is already null by then and would be passed to
    // CloseAnim.
    if (closing) return;
    closing = true;
    SoundManager::playOff();
    unschedule(kRedrawTimeKey);
    darkening->runAction(engine::FadeTo::create(kDarkFade, 0));
    // The delay equals the darkening's fade, so the layer takes itself away only when the fade has
    // had its full time.
    runAction(engine::Sequence::create(engine::DelayTime::create(kDarkFade), engine::RemoveSelf::create()));
    // The window goes (with its list) at the end of its fold; keep no pointer into it.
    CommonDialog::CloseAnim(window, nullptr);
    window = nullptr;
    content = nullptr;
    scrollView = nullptr;
}
