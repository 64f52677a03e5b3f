/*
 * Keeps the player's currencies during a battle and runs the dropped items from spawn to pick-up.
 * Gold has two balances: trueGold is credited when coins drop and is what onFrame saves, while
 * shownGold follows when a coin reaches the counter and is what labels and tutorials use. A touch,
 * an expired life time or correctAll puts an item into the touched state, whose action ends in
 * collect, and collect takes it off the list. Diamonds are spent and granted on the saved counts,
 * and the members are working copies of these. The manager has to be owned by a shared pointer, as
 * create does, because the delayed actions hold it weakly.
 */
#include "game/battle/GoldManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/action/Animate.h"
#include "engine/action/Animation.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/Calc.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/WalkCopy.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/online/KvlAPI.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TutorialPopup.h"

namespace {

// The achievement whose progress is the largest gold balance reached.
constexpr int kMaxGoldAchievement = 1;
constexpr float kCoinLifeTime = 5.0f;
// Half the side of the touch area, which is a square of 108 by 108 around the item.
constexpr float kTouchHalfSize = 54.0f;
// Items at or below this height do not react to a touch; they are still collected when their life
// time ends.
constexpr float kUntouchableHeight = 320.0f;
constexpr float kFieldMargin = 32.0f;
constexpr float kFlightTime = 1.0f;
constexpr float kFlightEaseRate = 2.0f;
// Has to stay below kFlightTime, because the coin is removed when the flight ends and a later
// switch would not be seen.
constexpr float kFlightFrameSwitch = 0.6f;
constexpr int kWindowSteps = 4;
constexpr int kTouchEffectDepth = Define::ZORDER_GOLD + 99;
constexpr int kNumberEffectDepth = Define::ZORDER_GOLD + 101;
constexpr int kCollectEffectDepth = Define::ZORDER_HUD + 50;
const engine::Vec2 kCounterArrivalOffset{18.0f, 18.0f};
const char* const kTouchSheet = "lumaform/effect_ui/coin_touch/images.plist";
const char* const kCollectSheet = "lumaform/effect_ui/coin_get/images.plist";

// Without an event bus the event is dropped.
void post(std::shared_ptr<EventBase> event) {
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::move(event));
}

void playSE(const char* name) { SoundManager::getInstance()->playSE(name, false); }

// A pending window grows by one step while it is below four steps; a negative one restarts at one step.
void lengthen(float& window, float step) {
    // The limit is tested before the step is added. From 0 the window grows to 1, 2, 3 and 4 steps
    // and then stops, but 3.5 steps still become 4.5, so it stays below five.
    if (window >= kWindowSteps * step) return;
    window = window < 0.0f ? step : window + step;
}

std::vector<engine::SpriteFrame*> loadFrames(const char* sheet) {
    std::vector<engine::SpriteFrame*> frames;
    for (const std::string& name : Util::getSpriteSheetKeysFromPlist(sheet)) {
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            // The list holds plain pointers, so each frame is retained in case the cache lets go
            // of it. releaseFrames gives these references back.
            frame->retain();
            frames.push_back(frame);
        }
    }
    return frames;
}

void releaseFrames(std::vector<engine::SpriteFrame*>& frames) {
    for (engine::SpriteFrame* frame : frames) frame->release();
    frames.clear();
}

// Runs the frames once on a new sprite at the point, which removes itself afterwards.
void playFrames(const std::vector<engine::SpriteFrame*>& frames, const engine::Vec2& point, int depth) {
    if (frames.empty()) return;
    auto world = World::getInstance().lock();
    if (!world) return;
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frames.front());
    if (!sprite) return;
    sprite->setPosition(point);
    // Shows each picture for one frame of the engine, so the effect's length follows the frame
    // rate that is set.
    const float interval = engine::Director::getInstance()->getAnimationInterval();
    sprite->runAction(engine::Sequence::create(engine::Animate::create(engine::Animation::create(frames, interval)),
                                               engine::RemoveSelf::create()));
    world->addNode(sprite, depth);
}

}  // namespace

std::shared_ptr<GoldManager> GoldManager::create() { return std::shared_ptr<GoldManager>(new GoldManager); }

// The manager belongs to the world, so without a world the answer is null and callers have to
// check it.
std::shared_ptr<GoldManager> GoldManager::getInstance() {
    auto world = World::getInstance().lock();
    if (!world) return nullptr;
    return world->getGoldManager();
}

GoldManager::GoldManager() {
    SaveDataManager* store = SaveDataManager::getInstance();
    // The four balances start equal, so the first onFrame sees no change and neither saves nor
    // checks the tutorials.
    trueGold = store->getGold();
    shownGold = trueGold;
    lastShownGold = trueGold;
    savedGold = trueGold;
    purchasedDiamonds = store->getPurchasedDiamondCount();
    freeDiamonds = store->getFreeDiamondCount();
    relics = store->getRelicCount();
    PlayerAchievement::getInstance()->setAchievementProgress(kMaxGoldAchievement, store->getMaxGoldSinceStart());
    Util::addSpriteFrame(Plist::COIN_GET);
    Util::addSpriteFrame(Plist::COIN_TOUCH);
}

GoldManager::~GoldManager() {
    releaseFrames(touchFrames);
    releaseFrames(collectFrames);
}

void GoldManager::run() {
    // Seeded from the engine's random source, so a run with a fixed seed scatters its coins the same way.
    coinRandom.seed(engine::randomDevice());
    // Releases the frames of an earlier run first; loading over them would lose the references
    // they hold.
    releaseFrames(touchFrames);
    releaseFrames(collectFrames);
    touchFrames = loadFrames(kTouchSheet);
    collectFrames = loadFrames(kCollectSheet);
    armTutorials();
    // Gives labels that subscribed before the run their first number.
    sendGoldUpdateEvent();
}

void GoldManager::armTutorials() {
    // The first price of what each tutorial explains: player level 1, skill 1 at level 1, hero 1 at
    // level 1. A row the master data lacks leaves its tutorial unarmed.
    const PlayerEntity* level = PlayerModel::getInstance()->get(1);
    const PlayerSkillEntity* skill = PlayerSkillModel::getInstance()->get(1, 1);
    const NpcLevelEntity* hero = NpcLevelModel::getInstance()->get(1, 1);
    const BigInt prices[3] = {level ? level->getGold() : BigInt(0), skill ? skill->getGold() : BigInt(0),
                              hero ? hero->getGold() : BigInt(0)};
    SaveDataManager* store = SaveDataManager::getInstance();
    for (int k = 1; k <= 3; ++k) {
        // A tutorial whose saved flag is 1 is passed over, and its threshold is not set.
        if (store->getWithId(SaveKeys::TUTORIAL_, 0, k) == 1) continue;
        std::uint64_t& threshold = tutorialPrices[static_cast<std::size_t>(k - 1)];
        // The mask keeps the low 64 bits, which is what the type of the threshold can hold.
        threshold = static_cast<std::uint64_t>(prices[k - 1] & BigInt(std::numeric_limits<std::uint64_t>::max()));
        // Checked at once, because onFrame looks at the thresholds again only after the shown gold
        // changes.
        checkTutorial(k, threshold);
    }
}

// Opens the popup once the shown gold is above the price, not equal to it: a price of 100 needs
// 101. The threshold is then set to 0, which onFrame reads as unarmed, so the popup is not pushed
// again on later frames.
void GoldManager::checkTutorial(int type, std::uint64_t& threshold) {
    if (shownGold < 0) return;
    if (shownGold > threshold) {
        TutorialPopup::push(type);
        threshold = 0;
    }
}

// ---- currencies ----

void GoldManager::useGold(const BigInt& n) {
    // The shown balance may go below zero while coins are still in flight. With 50 shown, 80 true
    // and a coin of 30 under way, spending 70 leaves -20 and 10, and the coin then brings the
    // shown balance to 10 as well. Stopping at 0 here would end at 30.
    shownGold -= n;
    trueGold -= n;
    // The menus check the price first; the saved balance still never goes below nothing.
    if (trueGold < 0) trueGold = 0;
    sendGoldUpdateEvent();
}

// Raises both balances at once, since this gold has no coin that would bring the shown part later.
void GoldManager::addGold(const BigInt& n) {
    shownGold += n;
    trueGold += n;
    sendGoldUpdateEvent();
}

void GoldManager::refreshDiamonds() {
    SaveDataManager* store = SaveDataManager::getInstance();
    purchasedDiamonds = store->getPurchasedDiamondCount();
    freeDiamonds = store->getFreeDiamondCount();
}

// Spends free diamonds before bought ones. With 30 free and 50 bought, a price of 40 leaves
// freeAfter at -10, so 10 come from the bought ones: 0 free and 40 bought remain. A negative price
// or one above the sum changes no saved count and answers false.
bool GoldManager::useDiamond(const BigInt& n) {
    SaveDataManager* store = SaveDataManager::getInstance();
    // Decide on the saved counts, the same ones that are spent below.
    const BigInt total = store->getDiamondCount(true);
    const BigInt bought = store->getPurchasedDiamondCount();
    const BigInt free = store->getFreeDiamondCount();
    if (n < 0 || bought + free < n) {
        // Also done on refusal, so that the working copies match the counts the decision was based
        // on.
        refreshDiamonds();
        return false;
    }
    BigInt freeAfter = free - n;
    BigInt boughtAfter = bought;
    if (freeAfter < 0) {
        boughtAfter = bought + freeAfter;  // the shortfall comes from the bought diamonds
        freeAfter = 0;
    }
    // Takes off what really left the two parts, here 10 + 30 = 40 in the example above. The total
    // is not set to the new sum, so a difference that existed before stays visible to
    // inspectDiamond.
    const BigInt totalAfter = total - (bought - boughtAfter) - (free - freeAfter);
    store->setDiamondCount(totalAfter);
    store->setPurchasedDiamondCount(boughtAfter);
    store->setFreeDiamondCount(freeAfter);
    store->confirmSQLite();
    KvlAPI::updateDiamond(KvlAPI::DIAMOND_USE, bought.str(), free.str());
    // Has to come before the event, which carries the working copies.
    refreshDiamonds();
    sendDiamondUpdateEvent();
    return true;
}

// Adds to the free part and the total and writes them out before checking them. The result tells
// whether total and parts agree; false does not undo the grant. No update event is sent here: for
// a dropped diamond collect sends it when the item is picked up.
bool GoldManager::giveDiamond(const BigInt& n) {
    SaveDataManager* store = SaveDataManager::getInstance();
    const BigInt total = store->getDiamondCount(true);
    const BigInt free = store->getFreeDiamondCount();
    store->setDiamondCount(total + n);
    store->setFreeDiamondCount(free + n);
    store->confirmSQLite();
    const bool consistent = inspectDiamond();
    refreshDiamonds();
    return consistent;
}

// Like giveDiamond, but for the bought part. A mismatch is logged by inspectDiamond and not
// reported to the caller.
void GoldManager::purchaseDiamond(const BigInt& n) {
    SaveDataManager* store = SaveDataManager::getInstance();
    const BigInt total = store->getDiamondCount(true);
    const BigInt bought = store->getPurchasedDiamondCount();
    store->setDiamondCount(total + n);
    store->setPurchasedDiamondCount(bought + n);
    store->confirmSQLite();
    inspectDiamond();
    refreshDiamonds();
}

// Compares the saved total with bought plus free. It logs a difference and changes nothing.
bool GoldManager::inspectDiamond() {
    SaveDataManager* store = SaveDataManager::getInstance();
    const BigInt total = store->getDiamondCount(false);
    const BigInt sum = store->getPurchasedDiamondCount() + store->getFreeDiamondCount();
    if (total == sum) return true;
    engine::log("【警告】ダイヤ数に齟齬があります（All:%s vs Sum:%s）", total.str().c_str(), sum.str().c_str());
    return false;
}

// Sends the shown balance, so labels do not run ahead of coins that have not arrived yet.
void GoldManager::sendGoldUpdateEvent() { post(std::make_shared<GoldUpdateEvent>(shownGold)); }

void GoldManager::sendDiamondUpdateEvent() { post(std::make_shared<DiamondUpdateEvent>(getDiamond())); }

void GoldManager::sendRelicUpdateEvent() { post(std::make_shared<RelicUpdateEvent>(relics)); }

namespace {

auto goldLabelRedraw(NumberingUI* label) {
    // The label is captured as a plain pointer, so the subscription has to end before the label is
    // destroyed.
    return [label](const GoldUpdateEvent& event) { label->setNumber(Util::cppIntToSymbol(event.gold)); };
}

}  // namespace

EventSubscription GoldManager::redrawGoldNumber(NumberingUI* label) {
    if (!label) return {};
    return EventManager::subscribe<GoldUpdateEvent>(goldLabelRedraw(label));
}

EventSubscription GoldManager::redrawGoldNumber(NumberingUI* label, EventSlot& slot) {
    if (!label) return {};
    return EventManager::subscribe<GoldUpdateEvent>(slot, goldLabelRedraw(label));
}

// ---- the video-gold effect ----

namespace {

// Becomes negative once the duration has passed.
double secondsLeft(int duration, double start) { return static_cast<double>(duration) - (Util::now() - start); }

}  // namespace

bool GoldManager::isTimeOfWatchingMovieEffect(int duration, TimePointType point) {
    const double start = TimeManager::getInstance()->getTimePoint(point);
    // Without a recorded start the effect counts as not running.
    if (start <= 0.0) return false;
    // The fraction is cut off, so the effect ends up to a second early: with 0.5 s left this is 0
    // and the answer is false.
    const auto left = static_cast<std::int64_t>(secondsLeft(duration, start));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(left)) > 0;
}

bool GoldManager::isTimeOfWatchingMovieEffect() {
    return isTimeOfWatchingMovieEffect(Define::GOLD_EFFECT_TIME, TIME_POINT_VIDEO_GOLD);
}

// Gives the time left, not a clock time: 90 s come out as tm_min 1 and tm_sec 30. The conversion
// uses UTC, so no time zone is added. Ask isTimeOfWatchingMovieEffect first, because a time that
// has run out is negative here and falls before 1970.
std::tm GoldManager::getTimeForFinishingMovieEffect(int duration, TimePointType point) {
    const double start = TimeManager::getInstance()->getTimePoint(point);
    const auto left = static_cast<std::time_t>(static_cast<std::int64_t>(secondsLeft(duration, start)));
    std::tm broken{};
    gmtime_r(&left, &broken);
    return broken;
}

std::tm GoldManager::getTimeForFinishingMovieEffect() {
    return getTimeForFinishingMovieEffect(Define::GOLD_EFFECT_TIME, TIME_POINT_VIDEO_GOLD);
}

// ---- collectables ----

void GoldManager::spawnGold(const BigInt& amount, int count, const engine::Vec2& dropPoint, Gold::Extension extension,
                            bool bonus, float delay) {
    // Here, and when there is no world, nothing drops and nothing is credited.
    if (amount <= 0) return;
    auto world = World::getInstance().lock();
    if (!world) return;
    if (count < 1) {
        engine::log("GoldManager::spawnGold: %d collectables asked for, dropping one", count);
        count = 1;
    }
    BigInt total = amount;
    if (extension == Gold::GOLD) {
        if (bonus) {
            // Skill effects and the video effect add up in one factor: skills of 0.5 and 0.25 give
            // 1.75, before the video effect is added.
            float factor = 1.0f;
            for (const auto& [type, skill] : NpcSkillManager::getInstance()->getSkillEntities())
                if (type == NpcSkillManager::NPC_SKILL_GOLD) factor += skill.effect;
            if (isTimeOfWatchingMovieEffect()) factor += Define::GOLD_EFFECT;
            total = Calc::multifloat(amount, factor);
        }
        // The whole amount is credited at the drop, so gold whose coins are still lying on the
        // field is already saved. For this reason collect must not add to trueGold again.
        trueGold += total;
    }
    // The share is rounded down but is at least 1, so that no item shows "+0": 100 over 3 items
    // gives 33 each, and 2 over 5 items gives 1 each.
    BigInt each = total / count;
    if (each == 0) each = 1;

    const float height = engine::Director::getInstance()->getVisibleSize().height;
    const float right = Define::width - kFieldMargin;
    for (int i = 0; i < count; ++i) {
        // The offset runs from 0 to one below the width; taking off half the width centres the
        // landing points on the drop point.
        const auto offsetX = static_cast<float>(coinRandom() % static_cast<std::uint32_t>(Define::GOLD_RANDOM_WIDTH));
        const int m = static_cast<int>(dropPoint.x + offsetX - Define::GOLD_RANDOM_WIDTH * 0.5f);
        const int edge = static_cast<int>(right);
        int x = m;
        // A landing point outside the margins is mirrored back inside, which avoids a pile of
        // coins at the edge. On the left, 20 becomes 64 - 20 = 44; on the right, with an edge at
        // 600, 620 becomes 580.
        if (m < static_cast<int>(kFieldMargin))
            x = 2 * static_cast<int>(kFieldMargin) - m;
        else if (m > edge)
            x = edge - (m - edge);
        const auto offsetY = static_cast<float>(coinRandom() % 64u);
        // Lands between 72 and 9 below the middle of the screen. For a height of 960 this is 408
        // to 471, above kUntouchableHeight.
        const int y = static_cast<int>(height * 0.5f - 40.0f + offsetY - 32.0f);
        std::shared_ptr<Gold> gold =
            Gold::create(each, dropPoint, engine::Vec2(static_cast<float>(x), static_cast<float>(y)), extension, delay);
        // An item without a picture is skipped; the credit to trueGold stays.
        if (!gold) continue;
        world->addNode(gold.get(), Define::ZORDER_GOLD);
        // The list keeps a shared reference of its own besides the node's place in the world;
        // eraseCoin ends both.
        coins.push_back(std::move(gold));
    }
}

bool GoldManager::touched(engine::Touch* touch) {
    if (!touch || World::getInstance().expired()) return false;
    // One touch takes each item in reach, not just the nearest.
    bool any = false;
    // Collecting may erase entries; walk a copy of the list.
    const std::list<std::shared_ptr<Gold>> current = coins;
    for (const auto& gold : current) {
        // Skips items already on their way, which would otherwise be started twice, and items too
        // low on the screen.
        if (gold->touched || gold->getPosition().y <= kUntouchableHeight) continue;
        const engine::Vec2 local = gold->convertToNodeSpace(touch->getLocation());
        if (!(local.x > -kTouchHalfSize && local.x < kTouchHalfSize && local.y > -kTouchHalfSize &&
              local.y < kTouchHalfSize))
            continue;
        toTouchedState(gold, local);
        any = true;
        if (gold->getExtension() == Gold::GOLD) {
            makeTappedEffect(gold);
            // Coins do not play a sound each. They lengthen a window in which onFrame plays the
            // sound at a steady pace, so ten coins at once do not play ten sounds together.
            lengthen(coinSoundWindow, coinSoundStep);
        }
    }
    return any;
}

// Starts the pick-up. The offset is the touched point measured from the item's centre and bends
// the start of the flight; automatic collection passes (0, 0).
bool GoldManager::toTouchedState(const std::shared_ptr<Gold>& gold, const engine::Vec2& offset) {
    // Ends a drop jump that may still be running, which would otherwise move the item against the
    // flight.
    gold->stopAllActions();
    // From here on touched, correctAll and onFrame leave the item alone, although it stays in the
    // list until collect.
    gold->touched = true;
    makeNumberEffect(gold);
    std::weak_ptr<GoldManager> self = weak_from_this();
    Gold* item = gold.get();
    // The action belongs to the item, so it must not keep the manager alive. It holds the manager
    // weakly and passes the item as a plain pointer, which collect looks up in the list before
    // using it.
    auto collectLater = engine::CallFunc::create([self, item] {
        if (auto manager = self.lock()) manager->collect(item);
    });
    // Diamonds and relics do not fly; they are collected as soon as the action runs.
    if (gold->getExtension() != Gold::GOLD) {
        gold->runAction(collectLater);
        return true;
    }
    const std::uint32_t r1 = Util::random();
    const std::uint32_t r2 = Util::random();
    const std::uint32_t r3 = Util::random();
    // Chooses at random whether the curve swings to the right or the left of the counter.
    const float side = r1 % 2 == 0 ? 1.0f : -1.0f;
    const engine::Vec2 position = gold->getPosition();
    engine::BezierConfig curve;
    curve.controlPoint1 = engine::Vec2(position.x + offset.x, position.y + offset.y);
    // The second control point lies 121 to 160 beside the counter, and between 150 below and 49
    // above the first one, so coins taken together spread out on different curves.
    curve.controlPoint2 = engine::Vec2(counterPoint.x + side * (160.0f - static_cast<float>(r2 % 40)),
                                       curve.controlPoint1.y + static_cast<float>(r3 % 200) - 150.0f);
    curve.endPosition =
        engine::Vec2(counterPoint.x + kCounterArrivalOffset.x, counterPoint.y + kCounterArrivalOffset.y);
    auto switchFrame = engine::CallFunc::create([item] {
        // The child's name is the one Gold::init gave the picture of a coin.
        if (auto* picture = dynamic_cast<engine::Sprite*>(item->getChildByName("gold")))
            Util::setTextureInFrame(picture, Plist::PARTS, "gold2.png");
    });
    // Both sequences start together. The longer one ends in collect, which removes the coin, so it
    // has to be the flight.
    gold->runAction(engine::Spawn::create(
        engine::Sequence::create(engine::EaseOut::create(engine::BezierTo::create(kFlightTime, curve), kFlightEaseRate),
                                 collectLater),
        engine::Sequence::create(engine::DelayTime::create(kFlightFrameSwitch), switchFrame)));
    return true;
}

// An item that is no longer in the list is ignored. The node is taken out of the list before it
// leaves the world.
void GoldManager::eraseCoin(Gold* gold) {
    auto found = std::find_if(coins.begin(), coins.end(), [gold](const auto& held) { return held.get() == gold; });
    if (found == coins.end()) return;
    std::shared_ptr<Gold> keep = *found;  // alive until the node has left the layer
    coins.erase(found);
    if (auto world = World::getInstance().lock()) world->removeNode(gold);
}

void GoldManager::collect(Gold* gold) {
    // Compares addresses without reading the item, so a pointer that has already left the list
    // does no harm and nothing is paid twice.
    const bool held =
        std::any_of(coins.begin(), coins.end(), [gold](const auto& entry) { return entry.get() == gold; });
    if (!held) return;
    switch (gold->getExtension()) {
        case Gold::GOLD:
            lengthen(collectWindow, collectStep);
            // Raises the shown balance alone, because spawnGold has already credited trueGold. The
            // price is read before eraseCoin, which may destroy the item.
            shownGold += gold->getPrice();
            sendGoldUpdateEvent();
            eraseCoin(gold);
            break;
        case Gold::DIAMOND:
            playSE("se/diamond.wav");
            gold->makeTappedEffect("item_0");
            // The dropper saved the grant through giveDiamond, which already refreshed the working
            // copies from the saved counts; adding the item's value again would count it twice.
            refreshDiamonds();
            sendDiamondUpdateEvent();
            eraseCoin(gold);
            // Sent after the erase, so listeners find the item already gone from the list.
            post(std::make_shared<DiamondItemGetEvent>());
            break;
        case Gold::RELIC:
            playSE("se/relic.wav");
            gold->makeTappedEffect("item_1");
            // Unlike the diamonds, the relics are added to the working copy here, and the update
            // event then carries the new count.
            relics += gold->getPrice();
            sendRelicUpdateEvent();
            eraseCoin(gold);
            post(std::make_shared<RelicItemGetEvent>());
            break;
    }
}

// Sends off the items not yet touched as if they had been tapped. Coins still need their flight,
// so the shown gold rises about a second later.
void GoldManager::correctAll() {
    if (World::getInstance().expired()) return;
    const std::list<std::shared_ptr<Gold>> current = coins;
    for (const auto& gold : current)
        if (!gold->touched) toTouchedState(gold, engine::Vec2(0.0f, 0.0f));
}

// Leaves the coins lying and collects the other two kinds.
void GoldManager::correctAllDiaAndRelic() {
    if (World::getInstance().expired()) return;
    const std::list<std::shared_ptr<Gold>> current = coins;
    for (const auto& gold : current)
        if (!gold->touched && gold->getExtension() != Gold::GOLD) toTouchedState(gold, engine::Vec2(0.0f, 0.0f));
}

void GoldManager::makeTappedEffect(const std::shared_ptr<Gold>& gold) {
    playFrames(touchFrames, gold->getPosition(), kTouchEffectDepth);
}

void GoldManager::makeNumberEffect(const std::shared_ptr<Gold>& gold) {
    auto world = World::getInstance().lock();
    if (!world) return;
    NumberingUI* label =
        NumberingUI::create("+" + Util::cppIntToSymbol(gold->getPrice()), NUMBER_IMG_GAME_FIELD_TEXT, 14.0f);
    if (!label) return;
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setOpacity(255);
    label->setPosition(gold->getPosition() + engine::Vec2(0.0f, 16.0f));
    // Coins get a yellow number, diamonds and relics a larger orange one.
    if (gold->getExtension() == Gold::GOLD) {
        label->setColor(engine::Color3B(255, 245, 80));
    } else {
        label->setColor(engine::Color3B(255, 165, 0));
        label->setScale(1.2f);
    }
    // The number rises by 64 in 0.7 s and fades within the first 0.5 s. It is removed when the
    // longer of the two has ended.
    label->runAction(
        engine::Sequence::create(engine::Spawn::create(engine::MoveBy::create(0.7f, engine::Vec2(0.0f, 64.0f)),
                                                       engine::EaseIn::create(engine::FadeOut::create(0.5f), 4.0f)),
                                 engine::RemoveSelf::create()));
    world->addNode(label, kNumberEffectDepth);
}

void GoldManager::makeGoldCollectEffect() {
    playFrames(collectFrames, counterPoint + kCounterArrivalOffset, kCollectEffectDepth);
}

void GoldManager::onFrame(float dt) {
    // Without a world the whole frame is skipped, including the saving of the gold.
    if (World::getInstance().expired()) return;
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // The coins of this frame: a coin that expires leaves the list on the way. The room is kept.
    for (const auto& gold : WalkCopy(frameCoins, coins)) {
        if (gold->touched) continue;
        // Items lower on the screen are drawn in front: at a height of 960, y = 400 gives 560 and
        // y = 450 gives 510.
        gold->setLocalZOrder(static_cast<int>(height - gold->getPosition().y));
        gold->lifeTime += dt;
        // An item of any kind that lies untouched for more than five seconds is picked up by
        // itself.
        if (gold->lifeTime > kCoinLifeTime) toTouchedState(gold, engine::Vec2(0.0f, 0.0f));
    }
    // While the window is open, the sound plays each time the timer passes one step. With a step
    // of 0.1 s and frames of 0.04 s, it plays on the third frame, at 0.12. The window may end
    // slightly below zero, which lengthen treats as a fresh start.
    if (coinSoundWindow > 0.0f) {
        coinSoundTimer += dt;
        if (coinSoundTimer > coinSoundStep) {
            coinSoundTimer = 0.0f;
            playSE("se/coin.wav");
        }
        coinSoundWindow -= dt;
    }
    // The same pacing for arriving coins, with the flash at the counter added to the sound.
    if (collectWindow > 0.0f) {
        collectTimer += dt;
        if (collectTimer > collectStep) {
            collectTimer = 0.0f;
            makeGoldCollectEffect();
            playSE("se/coin2.wav");
        }
        collectWindow -= dt;
    }
    SaveDataManager* store = SaveDataManager::getInstance();
    // Compared with the last saved value, so several changes within a frame cause one write and a
    // quiet frame causes none.
    if (trueGold != savedGold) {
        store->setGold(trueGold);
        store->setMaxGoldSinceStart(trueGold);
        // The progress is read back from the store instead of being set from trueGold, which may
        // have fallen through spending.
        PlayerAchievement::getInstance()->setAchievementProgress(kMaxGoldAchievement, store->getMaxGoldSinceStart());
        savedGold = trueGold;
    }
    if (shownGold != lastShownGold) {
        // Index k belongs to tutorial k + 1, and a threshold of 0 means there is nothing left to
        // check.
        for (std::size_t k = 0; k < tutorialPrices.size(); ++k)
            if (tutorialPrices[k] != 0) checkTutorial(static_cast<int>(k) + 1, tutorialPrices[k]);
        PlayerAchievement* achievements = PlayerAchievement::getInstance();
        // The comparison lets the shown gold raise the progress but not lower it after a purchase.
        if (achievements->getAchievementProgress(kMaxGoldAchievement) < shownGold)
            achievements->setAchievementProgress(kMaxGoldAchievement, shownGold);
        lastShownGold = shownGold;
    }
}
