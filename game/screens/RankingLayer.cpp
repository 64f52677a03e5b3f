/*
 * Shows the ranking event held in KvlAPI::rankingInfo, with the player's own row on top. Below it
 * comes either the top list or, while results are being aggregated, a notice with the time they
 * are due. A tap on the join button sends the request, and its answer merely sets needsRefresh.
 * The next update then swaps the whole screen for a new one built from the answer the client has
 * kept. Leaving the scene drops the open token and the name subscription, so late answers and
 * events no longer reach the screen.
 */
#include "game/screens/RankingLayer.h"

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"
#include "game/screens/RankingAnswer.h"
#include "game/screens/RankingDetailLayer.h"
#include "game/screens/RankingRows.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/ScrollViewInner.h"

namespace {

using Touch = engine::ui::Widget::TouchEventType;

std::string text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

// Replaces the first occurrence only, and returns the text unchanged when the placeholder is
// absent. The arguments are inserted as they are, without any format parsing.
std::string replaceFirst(std::string text, const std::string& placeholder, const std::string& value) {
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

RankingLayer::~RankingLayer() { removeNameHandler(); }

bool RankingLayer::init() {
    // Read before the screen counts as open: a screen that is never shown must not hold back the
    // battle's deferred actions.
    const RankingAnswer answer(KvlAPI::rankingInfo);
    // A missing event is an ordinary reason not to open and stays silent; the log is kept for an
    // event that was sent with members missing or mistyped.
    if (!answer.parses() || !answer.event()) {
        if (answer.hasRankingObject()) engine::log("RankingLayer: the ranking event is incomplete");
        return false;
    }
    RankingRows::Window window = RankingRows::loadWindow("lumaform/ranking_layer.csb");
    if (window.root == nullptr) return false;
    if (!FullScreenLayer::init()) {
        // The screen will not be shown after this failure, so it is taken off the list of
        // full-screen layers and cannot go on counting as open.
        TimeManager::getInstance()->removeFullscreen(this);
        return false;
    }
    const RankingAnswer::Event& event = *answer.event();
    const int lang = Util::getLang();
    addChild(window.root);

    // The window gets a function rather than the text, so the answer is looked up when it is
    // needed and not frozen at this moment.
    RankingRows::wireWindow(window, this, [] { return KvlAPI::rankingInfo; });

    const bool aggregating = RankingAnswer::isAggregating(event);
    RankingRows::setText(window.date, RankingAnswer::periodText(event.startAt, event.endAt));
    const std::string typeName = RankingAnswer::typeName(event.type, lang);
    RankingRows::setText(window.description, typeName + " " + text(Define::RANKING));

    marlotte::ScrollViewInner* container = RankingRows::listContainer();
    RankingRows::PlayerRow row =
        RankingRows::playerRow(typeName, text(Define::RANKING), answer.myScoreText(), answer.myRankText());
    // scrollView is still unset here and is assigned near the end of init, which is why its
    // address is passed and not its value.
    RankingRows::openRenameFormOnTap(row.editButton, &scrollView);
    if (row.root != nullptr) container->addChild(row.root);

    {
        engine::ui::Text* name = row.name;
        // The handler holds a bare pointer to the name label, so the subscription must not outlive
        // the row. That is why both onExit and the destructor drop it.
        nameUpdates = EventManager::subscribe<PlayerNameUpdateEvent>([name](const PlayerNameUpdateEvent& event) {
            // An id of 0 stands for the player; name changes of other characters do not concern
            // this row.
            if (event.npcId != 0) return;
            RankingRows::setText(name, RankingRows::savedPlayerName());
            // The new name is also sent on with the user settings. Nothing on this screen waits
            // for the result, hence the empty callback.
            KvlAPI::updateUserSetting([] {});
        });
    }

    joinButton = row.button;
    if (aggregating) {
        RankingRows::setText(row.txtJoin, text(Define::RANKING_BUTTON_IN_AGGREGATE));
        if (joinButton != nullptr) joinButton->setEnabled(false);
        const float rowHeight = row.root != nullptr ? row.root->getContentSize().height : 0.0f;
        // The notice takes up what the player's row leaves of the list height, so its centred
        // label sits in the middle of the free area. Without a row it gets the full height.
        const float height = RankingRows::kListHeight - rowHeight;
        engine::Node* notice = RankingRows::block(RankingRows::kListWidth, height);
        const std::string message = replaceFirst(text(Define::RANKING_BUTTON_IN_AGGREGATE_DETAIL), "%s",
                                                 RankingAnswer::formatTime(event.aggregateAt));
        if (engine::Label* label = RankingRows::label(message, 24)) {
            label->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Center);
            label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            label->setPosition(RankingRows::kListWidth / 2, height / 2);
            notice->addChild(label);
        }
        container->addChild(notice);
    } else {
        // A nonzero value means the player has already joined, so the button just reports that and
        // gets no listener.
        if (KvlAPI::userRanking != 0) {
            RankingRows::setText(row.txtJoin, text(Define::RANKING_BUTTON_JOINING));
            if (joinButton != nullptr) joinButton->setEnabled(false);
        } else {
            RankingRows::setText(row.txtJoin, text(Define::RANKING_BUTTON_JOIN));
            if (joinButton != nullptr) {
                const int rankingId = event.id;
                // A weak copy of the open token: onExit releases the token, and the answer's
                // callback can then tell that the screen has closed without touching it.
                std::weak_ptr<bool> alive = open;
                joinButton->addTouchEventListener([this, rankingId, alive](engine::Ref*, Touch type) {
                    // joining lets one tap through, so repeated taps while the request is under
                    // way do not send it again.
                    if (!RankingRows::isTapEnd(scrollView, joinButton, type) || joining) return;
                    KvlAPI::joinRanking(rankingId, [this, alive](const std::string& body) {
                        // The join's answer is already kept by the client; a closed screen is left alone.
                        if (alive.expired()) return;
                        // The rebuild is left to update, because replacing the screen here would
                        // destroy it in the middle of the client's callback. A body that is not
                        // JSON leaves the screen as it is.
                        if (ApiAnswer(body).isJson()) needsRefresh = true;
                    });
                    joining = true;
                    SoundManager::playOn();
                });
            }
        }
        RankingRows::addTopList(container, answer);
    }

    scrollView = RankingRows::scrollView(window, container);
    Util::blockRaycast(this);
    scheduleUpdate();
    return true;
}

void RankingLayer::update(float /*seconds*/) {
    if (!needsRefresh) return;
    needsRefresh = false;
    // The parent has to be fetched before the removal, which clears it and may destroy this layer.
    // From then on the code uses nothing but this local and the static create.
    engine::Node* parent = getParent();
    removeFromParent();
    if (parent == nullptr) return;
    // If the kept answer no longer holds a complete event, create gives null and the old screen
    // simply closes.
    if (RankingLayer* fresh = RankingLayer::create()) parent->addChild(fresh, Define::ZORDER_FULLSCREEN);
}

void RankingLayer::onExit() {
    FullScreenLayer::onExit();
    // Expires the weak copies held by join requests still under way, so their answers return
    // early.
    open.reset();
    removeNameHandler();
}

// Resetting an empty subscription does nothing, so onExit and the destructor can both call this.
void RankingLayer::removeNameHandler() { nameUpdates.reset(); }
