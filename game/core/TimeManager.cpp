#include "game/core/TimeManager.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"

namespace {

constexpr double kNeverSet = SaveKeys::DEFAULT_TIME;

std::string keyOf(TimePointType type) { return SaveKeys::withId(SaveKeys::TIME_POINT_, type); }

SaveDataManager::TimePoint toTimePoint(double seconds) {
    return SaveDataManager::TimePoint(
        std::chrono::duration_cast<SaveDataManager::TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

double toSeconds(SaveDataManager::TimePoint point) {
    return std::chrono::duration<double>(point.time_since_epoch()).count();
}

}  // namespace

// Every point reads as never set until init loads the stored ones.
TimeManager::TimeManager() : points(TIME_POINT_COUNT, kNeverSet) {}

void TimeManager::init() {
    SaveDataManager* store = SaveDataManager::getInstance();
    points.assign(TIME_POINT_COUNT, kNeverSet);
    for (TimePointType type = 0; type < TIME_POINT_COUNT; ++type)
        points[type] = toSeconds(store->getTimePoint(keyOf(type)));
}

double TimeManager::getTimePoint(TimePointType type) const {
    if (!isValid(type)) {
        engine::log("TimeManager: no time point %d", type);
        return kNeverSet;
    }
    return (points[type] * 1000.0 + static_cast<double>(pausedMs + purchaseWallMs())) / 1000.0;
}

void TimeManager::setTimePoint(TimePointType type, double timePoint) {
    if (!isValid(type)) {
        engine::log("TimeManager: no time point %d", type);
        return;
    }
    points[type] = timePoint;
    SaveDataManager::getInstance()->setTimePoint(keyOf(type), toTimePoint(timePoint));
}

void TimeManager::pause(PauseType type) {
    if (pauses.empty()) onPaused();
    if (type == PAUSE_PURCHASE && !purchaseStartNanos) purchaseStartNanos = engine::nowNanos();
    pauses.push_back(type);
}

void TimeManager::unpause(PauseType type) {
    auto found = std::find(pauses.begin(), pauses.end(), type);
    if (found == pauses.end()) return;
    pauses.erase(found);
    if (type == PAUSE_PURCHASE && !hasPause(PAUSE_PURCHASE)) countPurchaseWallTime();
    if (pauses.empty()) onUnpaused();
}

void TimeManager::unpause() {
    countPurchaseWallTime();
    if (!pauses.empty()) onUnpaused();
    pauses.clear();
}

void TimeManager::onFrame(float dt) {
    // During a purchase its wall time counts, the frames would count it twice.
    if (pauses.empty() || purchaseStartNanos) return;
    pausedMs += static_cast<int>(dt * 1000.0f);
}

void TimeManager::addFullscreen(engine::Node* /*layer*/) { ++fullScreenCount; }

void TimeManager::removeFullscreen(engine::Node* /*layer*/) {
    if (fullScreenCount > 0) --fullScreenCount;
}

void TimeManager::clearFullScreen() { fullScreenCount = 0; }

bool TimeManager::isFullScreen() const { return fullScreenCount > 0; }

void TimeManager::onPaused() { pausedMs = 0; }

bool TimeManager::hasPause(PauseType type) const {
    return std::find(pauses.begin(), pauses.end(), type) != pauses.end();
}

std::int64_t TimeManager::purchaseWallMs() const {
    if (!purchaseStartNanos) return 0;
    // A clock set back while the purchase ran counts as no time rather than as time gone backwards.
    return std::max<std::int64_t>(0, (engine::nowNanos() - *purchaseStartNanos) / 1'000'000);
}

void TimeManager::countPurchaseWallTime() {
    pausedMs += purchaseWallMs();
    purchaseStartNanos.reset();
}

// The paused time becomes part of every point for good, so the stored values (which the next
// launch reads) include it.
void TimeManager::onUnpaused() {
    for (TimePointType type = 0; type < TIME_POINT_COUNT; ++type) setTimePoint(type, getTimePoint(type));
    pausedMs = 0;
}
