/*
 * Builds the popup from the text of an answer in a single pass through init and keeps none of the
 * parsed data afterwards. The answer is checked and the window loaded before anything is added, so
 * a failure leaves no half-built popup. Header texts go straight into the window, while the
 * explanation and the tier rows are gathered in a list container that is handed to the scroll view
 * at the end. The label functions choose wording and word order by language, and tierRow picks a
 * one-line or two-line layout in the same way.
 */
#include "game/screens/RankingDetailLayer.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/screens/RankingAnswer.h"
#include "game/screens/RankingRows.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/ScrollViewInner.h"

namespace {

constexpr float kOverviewHeight = 85.0f;
constexpr float kJapaneseRowHeight = 32.0f;
constexpr float kRowHeight = 64.0f;

bool isJapanese() { return Util::getLang() == 0; }

// The table has one text per language, so the language number is the index.
std::string text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

engine::Node* overviewBlock() {
    engine::Node* overview = RankingRows::block(RankingRows::kListWidth, kOverviewHeight);
    if (engine::Label* label = RankingRows::label(text(Define::RANKING_OVERVIEW), 20)) {
        label->setAnchorPoint(engine::Vec2(0, 0));
        // Labels are anchored at their lower left corner, so the height is subtracted to hang the
        // text 8 below the top edge. A label 40 high sits at 85 - 40 - 8 = 37.
        label->setPosition(2, kOverviewHeight - label->getContentSize().height - 8);
        overview->addChild(label);
    }
    if (engine::Label* label = RankingRows::label(text(Define::RANKING_REWARD_LIST), 24)) {
        label->setAnchorPoint(engine::Vec2(0, 0));
        label->setPosition(2, 0);
        overview->addChild(label);
    }
    return overview;
}

engine::Node* tierRow(const std::string& tierLabel, const std::string& itemLine, int index) {
    // Japanese puts the tier and its reward on one line of 32; the other languages stack them as
    // two lines in a row of twice that height.
    const float height = isJapanese() ? kJapaneseRowHeight : kRowHeight;
    engine::Node* row = RankingRows::block(RankingRows::kListWidth, height);
    if (isJapanese()) {
        if (engine::Label* label = RankingRows::label(tierLabel + itemLine, 20)) {
            label->setAnchorPoint(engine::Vec2(0, 0));
            label->setPosition(15, 0);
            row->addChild(label, 1);
        }
    } else {
        if (engine::Label* label = RankingRows::label(tierLabel, 20)) {
            label->setAnchorPoint(engine::Vec2(0, 0));
            label->setPosition(15, height - label->getContentSize().height - 3);
            row->addChild(label, 1);
        }
        if (engine::Label* label = RankingRows::label(itemLine, 20)) {
            label->setAnchorPoint(engine::Vec2(0, 0));
            label->setPosition(15, 3);
            row->addChild(label, 1);
        }
    }
    // Even rows get the lighter grey and odd rows the darker one, both about half transparent.
    const engine::Color4B colour =
        index % 2 == 0 ? engine::Color4B(132, 132, 132, 127) : engine::Color4B(96, 96, 96, 127);
    engine::LayerColor* background = engine::LayerColor::create(colour, RankingRows::kListWidth, height);
    background->setName("background");
    // The negative order draws the stripe behind the labels, which are added at 1.
    row->addChild(background, -1);
    return row;
}

}  // namespace

RankingDetailLayer* RankingDetailLayer::create(const std::string& answer) {
    return engine::createAndInit<RankingDetailLayer>(answer);
}

RankingDetailLayer::~RankingDetailLayer() = default;

// Sets up the bare layer only; the overload with an answer calls it first and then adds the
// content.
bool RankingDetailLayer::init() { return engine::Layer::init(); }

bool RankingDetailLayer::init(const std::string& answer) {
    if (!init()) return false;
    const RankingAnswer ranking(answer);
    if (!ranking.parses()) return false;
    if (!ranking.event()) {
        engine::log("RankingDetailLayer: the answer holds no complete ranking event");
        return false;
    }
    // The reference points into the local ranking object, so it may be used within this function
    // but not captured by the button's listener.
    const RankingAnswer::Event& event = *ranking.event();

    RankingRows::Window window = RankingRows::loadWindow("lumaform/ranking_detail_layer.csb");
    if (window.root == nullptr) return false;
    addChild(window.root);
    RankingRows::setText(window.title, text(Define::RANKING_EVENT_TITLE));

    touchListener = engine::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    // Accepting every touch is what makes the swallowing take effect; a touch that is refused here
    // would go on to the screen below.
    touchListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);

    RankingRows::setText(window.closeText, text(Define::CLOSE));
    if (window.closeButton != nullptr) {
        window.closeButton->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
            if (type != engine::ui::Widget::TouchEventType::ENDED) return;
            SoundManager::playOff();
            // Removal may destroy the layer together with this listener, so it has to stay the
            // last statement.
            removeFromParent();
        });
    }
    RankingRows::setText(window.date, RankingAnswer::periodText(event.startAt, event.endAt));
    RankingRows::setText(window.description,
                         RankingAnswer::typeName(event.type, Util::getLang()) + " " + text(Define::RANKING));

    marlotte::ScrollViewInner* container = RankingRows::listContainer();
    container->addChild(overviewBlock());
    int index = 0;
    const auto addTier = [&](const RankingAnswer::RewardTier& tier, const std::string& tierLabel) {
        const std::string itemLine = getDescriptionString(tier.amount, tier.rewardType);
        // An empty line marks a reward type outside 1 and 2. Returning before index is raised
        // leaves no gap, so the stripes of the remaining rows still alternate.
        if (itemLine.empty()) {
            engine::log("RankingDetailLayer: reward type %d is not one the game grants", tier.rewardType);
            return;
        }
        container->addChild(tierRow(tierLabel, itemLine, index));
        ++index;
    };
    // Two passes put the numbered ranks first and keep the answer's order within each group: tiers
    // ranked 0, 5, -1, 1 are listed as 5, 1, 0, -1.
    for (const RankingAnswer::RewardTier& tier : ranking.rewards())
        if (tier.rank >= 1) addTier(tier, getRankString(tier.rank));
    for (const RankingAnswer::RewardTier& tier : ranking.rewards())
        if (tier.rank <= 0) addTier(tier, getSpecialRankString(tier.rank));
    container->addChild(RankingRows::spacer());
    RankingRows::scrollView(window, container);
    return true;
}

std::string RankingDetailLayer::getRankString(int rank) {
    if (isJapanese()) return std::to_string(rank) + "位：";
    return "Rank " + std::to_string(rank) + ":";
}

std::string RankingDetailLayer::getSpecialRankString(int rank) {
    // Any rank other than 0 gets the every-tenth label, so positive ranks must go to
    // getRankString, as the two loops in init make sure.
    if (rank != 0) return isJapanese() ? "キリ番賞（下1桁が0）：" : "Each next 10 ranks(20,30,etc):";
    return isJapanese() ? "参加賞：" : "Participation reward:";
}

std::string RankingDetailLayer::getDescriptionString(const std::string& amount, int rewardType) {
    // The check also guards the table index below, which would fall outside the rows of the two
    // known types.
    if (rewardType < 1 || rewardType > 2) return "";
    // Each type has four rows, one per language: type 2 in language 1 reads (2 - 1) * 4 + 1 = 5.
    const std::string item =
        Define::RANKING_REWARD_ITEM[static_cast<std::size_t>((rewardType - 1) * 4 + Util::getLang())];
    // Japanese names the item before the amount and ends with a counter word; the other languages
    // start with the amount.
    if (isJapanese()) return item + amount + "個";
    return amount + " " + item;
}
