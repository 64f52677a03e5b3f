/*
 * Shows the final standings of a ranking event and pays out its reward. init puts up a placeholder
 * window and asks for the result; the answers' callbacks store the text and raise a flag, and
 * update acts on the flags from the frame loop: buildResult swaps the placeholder for the
 * standings, and supplyReward credits a claim before the screen removes itself. The callbacks also
 * hold a weak pointer to open, which onExit resets, so an answer that comes after the screen has
 * left touches none of its members.
 */
#include "game/screens/RankingResultLayer.h"

#include "engine/base/Log.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Gold.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/online/KvlAPI.h"
#include "game/screens/RankingAnswer.h"
#include "game/screens/RankingDetailLayer.h"
#include "game/screens/RankingRows.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/ScrollViewInner.h"

namespace {

using Touch = engine::ui::Widget::TouchEventType;

std::string text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

std::string itemName(int row) {
    // The table is flat, with four languages per item: row 0 is the diamond and row 1 the relic.
    // The relic's name in language 2 is at 1 * 4 + 2 = 6.
    return Define::RANKING_REWARD_ITEM[static_cast<std::size_t>(row * 4 + Util::getLang())];
}

// "ダイヤ300個" / "300 Diamonds", with a line break.
std::string rewardLine(std::int32_t amount, int row) {
    if (Util::getLang() == 0) return itemName(row) + std::to_string(amount) + "個\n";
    return std::to_string(amount) + " " + itemName(row) + "\n";
}

// Where the reward items appear over the battle.
engine::Vec2 itemPoint() {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // Centred, four fifths of the way up: a visible area of 640 x 960 gives (320, 768).
    return engine::Vec2(visible.width / 2, visible.height * 4 / 5);
}

}  // namespace

RankingResultLayer::~RankingResultLayer() { removeNameHandler(); }

bool RankingResultLayer::init() {
    RankingRows::Window window = RankingRows::loadWindow("lumaform/ranking_layer.csb");
    if (window.root == nullptr) return false;
    if (!FullScreenLayer::init()) {
        // A screen that fails here is never shown, so it is taken off the full-screen list by hand
        // and does not keep counting as open.
        TimeManager::getInstance()->removeFullscreen(this);
        return false;
    }
    resultArrived = false;
    resultJson.clear();

    // buildResult finds the whole placeholder window by this tag to remove it.
    window.root->setTag(contentTag);
    addChild(window.root);
    RankingRows::setText(window.description, "-");
    // Until the result has arrived there is nothing to explain.
    RankingRows::wireWindow(window, this, [this] { return resultJson; });

    marlotte::ScrollViewInner* container = RankingRows::listContainer();
    RankingRows::PlayerRow row = RankingRows::playerRow("-", "-", "-", "-");
    if (row.root != nullptr) container->addChild(row.root);
    if (row.button != nullptr) {
        // playerRow leaves "txt_join" showing; here it is hidden too and the button disabled, as
        // there is nothing to claim before the result.
        for (engine::Node* part : row.button->getChildren()) part->setVisible(false);
        row.button->setEnabled(false);
    }
    engine::Node* loading = RankingRows::block(RankingRows::kListWidth, 56);
    if (engine::Label* label = RankingRows::label("Now Loading.....", 24)) {
        label->setAnchorPoint(engine::Vec2(0, 0));
        label->setPosition(RankingRows::kListWidth / 4, 0);
        loading->addChild(label);
    }
    container->addChild(loading);
    scrollView = RankingRows::scrollView(window, container);
    Util::blockRaycast(this);

    std::weak_ptr<bool> alive = open;
    // The event whose result this screen shows: its reward is the one claimed, whatever the pending
    // list holds by the time of the tap.
    if (!KvlAPI::rankingIdsForReward.empty()) rankingId = KvlAPI::rankingIdsForReward.front();
    KvlAPI::getRankingResult([this, alive](const std::string& body) {
        // The check of alive has to come before any member is used, because this may already be
        // destroyed. An empty body leaves the loading view up.
        if (alive.expired() || body.empty()) return;
        resultJson = body;
        resultArrived = true;
    });
    scheduleUpdate();
    return true;
}

void RankingResultLayer::update(float /*seconds*/) {
    // A reward is handled before a result, and the return is needed: removeFromParent may destroy
    // this screen, so no member may be read after it.
    if (rewardArrived) {
        rewardArrived = false;
        supplyReward(rewardJson);
        removeFromParent();
        return;
    }
    if (resultArrived && !resultJson.empty()) {
        // Cleared before the build, so an answer that cannot be shown is tried once and not again
        // on each frame.
        resultArrived = false;
        buildResult();
    }
}

void RankingResultLayer::buildResult() {
    const RankingAnswer answer(resultJson);
    if (!answer.parses() || !answer.event()) {
        // The loading view stays until the player closes the screen.
        engine::log("RankingResultLayer: the result answer holds no complete ranking event");
        return;
    }
    const RankingAnswer::Event& event = *answer.event();
    // Loaded before the placeholder goes, so a layout that fails to load leaves the old window in
    // place.
    RankingRows::Window window = RankingRows::loadWindow("lumaform/ranking_layer.csb");
    if (window.root == nullptr) return;
    removeChildByTag(contentTag);
    // The pointer still leads into the window just removed; it stays null until the new list is
    // wrapped at the end.
    scrollView = nullptr;
    rewardButton = nullptr;
    addChild(window.root);

    RankingRows::wireWindow(window, this, [this] { return resultJson; });
    const std::string typeName = RankingAnswer::typeName(event.type, Util::getLang());
    RankingRows::setText(window.date, RankingAnswer::periodText(event.startAt, event.endAt));
    RankingRows::setText(window.description, typeName + " " + text(Define::RANKING));

    marlotte::ScrollViewInner* container = RankingRows::listContainer();
    RankingRows::PlayerRow row = RankingRows::playerRow(typeName + "：", text(Define::RANKING) + "：",
                                                        answer.myScoreText(), answer.myRankText());
    RankingRows::openRenameFormOnTap(row.editButton, &scrollView);
    if (row.root != nullptr) container->addChild(row.root);

    removeNameHandler();
    {
        engine::ui::Text* name = row.name;
        // The handler keeps a plain pointer to this window's name text, so it must not outlive the
        // window; onExit and the destructor drop it.
        nameUpdates = EventManager::subscribe<PlayerNameUpdateEvent>([name](const PlayerNameUpdateEvent& event) {
            // Id 0 is the player. Renames of others are ignored, and the name shown is read back
            // from the save data.
            if (event.npcId != 0) return;
            RankingRows::setText(name, RankingRows::savedPlayerName());
            KvlAPI::updateUserSetting([] {});
        });
    }

    rewardButton = row.button;
    if (rewardButton != nullptr) {
        RankingRows::setText(row.txtJoin, text(Define::ACHIEVEMENT_BUTTON_TITLE));
        rewardButton->setEnabled(true);
        std::weak_ptr<bool> alive = open;
        rewardButton->addTouchEventListener([this, alive](engine::Ref*, Touch type) {
            // A drag of the list that begins on this button must not claim the reward.
            if (!RankingRows::isTapEnd(scrollView, rewardButton, type)) return;
            // Every tap asks again: a claim whose answer was lost can be repeated.
            KvlAPI::postRewardWithRankingId(rankingId, [this, alive](const std::string& body) {
                if (alive.expired()) return;
                // Kept for update, which credits it and closes the screen outside this callback.
                rewardJson = body;
                rewardArrived = true;
            });
        });
    }
    RankingRows::addTopList(container, answer);
    scrollView = RankingRows::scrollView(window, container);
    resultShown = true;
}

void RankingResultLayer::supplyReward(const std::string& answer) {
    const std::optional<RankingAnswer::RewardSums> sums = RankingAnswer::sumRewards(answer);
    if (!sums) {
        engine::log("RankingResultLayer: the reward answer does not parse; nothing is credited");
        return;
    }
    // A kind whose sum is not above zero adds no line. With 300 diamonds and no relics, the
    // English message is the single line "300 Diamonds".
    std::string message;
    if (sums->diamonds > 0) {
        supplyDiamond(sums->diamonds);
        message += rewardLine(sums->diamonds, 0);
    }
    if (sums->relics > 0) {
        supplyRelic(sums->relics);
        message += rewardLine(sums->relics, 1);
    }
    if (CommonDialog* dialog = CommonDialog::create(message, text(Define::ACHIEVEMENT_BUTTON_TITLE)))
        dialog->setYesEvent(dialog->playOnAndRemove());
}

void RankingResultLayer::supplyDiamond(std::int32_t amount) {
    // The lock is held for the whole call, so the world cannot go away between the credit and the
    // item shown.
    const std::shared_ptr<World> world = World::getInstance().lock();
    if (!world || !world->getGoldManager()) return;
    const std::shared_ptr<GoldManager>& gold = world->getGoldManager();
    gold->giveDiamond(amount);
    gold->spawnGold(amount, 1, itemPoint(), Gold::DIAMOND, true, 0.0f);
}

void RankingResultLayer::supplyRelic(std::int32_t amount) {
    const std::shared_ptr<World> world = World::getInstance().lock();
    if (!world || !world->getGoldManager()) return;
    SaveDataManager* store = SaveDataManager::getInstance();
    // Read, add and write back: 12 relics saved and 5 granted store 17.
    store->setRelicCount(store->getRelicCount() + amount);
    world->getGoldManager()->spawnGold(amount, 1, itemPoint(), Gold::RELIC, true, 0.0f);
}

void RankingResultLayer::onExit() {
    FullScreenLayer::onExit();
    // This is the sole owner of the flag, so the reset expires the weak pointers held by callbacks
    // still waiting.
    open.reset();
    removeNameHandler();
}

void RankingResultLayer::removeNameHandler() { nameUpdates.reset(); }
