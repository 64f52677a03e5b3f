/*
 * Keeps two lists of heroes, all the hired ones and the living ones among them, and moves heroes
 * in and out of the second as their states report death and revival. run and spawnNpc fill the
 * lists; onFrame steps every hero, lets the living attack, then revives the dead whose wait is
 * over. A dead hero is known by its absence from the living list, while its death time is kept by
 * TimeManager. Each change of the living list is followed by a new sum of the base DPS.
 */
#include "game/battle/NpcManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/Npc.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/models/NpcModel.h"
#include "game/online/PlatformUtil.h"

namespace {

constexpr int kNotificationQuietWait = 9;  // seconds; below this the return notification is withdrawn

// Builds the event around the hero and sends it; without an event manager the event is dropped.
template <class Event>
void post(const std::shared_ptr<Npc>& npc) {
    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<Event>(npc));
}

}  // namespace

// A status event does not say which hero counts here: the whole sum is made anew, so the order of
// the events does not matter.
NpcManager::NpcManager()
    : statusUpdates(EventManager::subscribe<NpcStatusUpdateEvent>(
          [this](const NpcStatusUpdateEvent&) { updateLivingBaseDps(); })) {}

NpcManager::~NpcManager() = default;

void NpcManager::run() {
    try {
        SaveDataManager* save = SaveDataManager::getInstance();
        for (int id : NpcModel::getInstance()->getAllNpcIds()) {
            const int level = save->getWithId("npc_level_", 0, id);
            const int hpLevel = save->getWithId("npc_hp_level_", 0, id);
            if (level > 0 && hpLevel > 0) {
                spawnNpc(id, level, hpLevel);
                // Also set when spawnNpc came back empty: the hero is saved as hired, so the
                // search for the next one goes on from it.
                lastNpcId = id;
            }
        }
    } catch (const std::exception& error) {
        // Heroes spawned before the exception stay in the battle; the ids after it are skipped.
        engine::log("NpcManager: spawning the heroes stopped: %s", error.what());
    }
}

std::shared_ptr<Npc> NpcManager::spawnNpc(int id, int level, int hpLevel) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return nullptr;
    std::shared_ptr<Npc> npc = Npc::create(world, id, level, hpLevel);
    if (!npc) return nullptr;
    npcs.push_back(npc);
    lastNpcId = id;
    if (npc->isDied()) {
        npc->die(false);  // stays dead until its revival time, which keeps counting
    } else {
        npc->appear();
        livingNpcs.push_back(npc);
        updateLivingBaseDps();  // the set-up's status events came before the hero was listed
    }
    world->addNode(npc.get(), npc->getLocalZOrder());
    // Sent for a hero that spawned dead too, so the event alone does not mean that the hero lives.
    post<NpcSpawnEvent>(npc);
    return npc;
}

std::shared_ptr<Npc> NpcManager::spawnNextNpc() {
    const int id = getNextNpcId();
    if (id == 0) return nullptr;
    // On success spawnNpc moves lastNpcId to this hero; on failure it stays, and the next call
    // tries the same id again.
    std::shared_ptr<Npc> npc = spawnNpc(id, 1, 1);
    if (npc) npc->setHp(npc->getMaxHp());  // a new hero's saved HP is 0
    return npc;
}

int NpcManager::getNextNpcId() { return NpcModel::getInstance()->getNextNpcId(lastNpcId); }

void NpcManager::onFrame(float dt) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    std::shared_ptr<EnemyManager> enemies = world->getEnemyManager();
    if (!enemies) return;

    // Copies: a revival or a death during the walk changes the lists. The copies keep their room
    // from frame to frame and let the heroes go at the end.
    std::vector<std::shared_ptr<Npc>>& all = walkAll;
    std::vector<std::shared_ptr<Npc>>& living = walkLiving;
    all.assign(npcs.begin(), npcs.end());
    for (const std::shared_ptr<Npc>& npc : all) npc->onFrame(dt);

    // Copied only after the stepping above, so a hero that died or came back during it is already
    // out of or in the list.
    living.assign(livingNpcs.begin(), livingNpcs.end());
    for (const std::shared_ptr<Npc>& npc : living) {
        // Asked before the enemies are looked at, so the hero gets its dt in every frame, even
        // with no enemy alive.
        if (!npc->isAttackable(dt)) continue;
        // Read again for each hero, because the attack of the one before may have changed the
        // list.
        const std::vector<std::shared_ptr<Enemy>>& targets = enemies->getAliveEnemyList();
        if (targets.empty()) continue;
        // The remainder turns the random number into a valid index: 17 with 5 enemies picks index
        // 2. The empty list was ruled out above, so there is no division by zero.
        const std::uint32_t pick = engine::randomDevice();
        // Held before the attack, which may change the list.
        if (std::shared_ptr<Enemy> enemy = targets[pick % targets.size()]) npc->attack(enemy);
    }

    longestReviveWait = 0;
    const double now = Util::now();
    const int reviveTime = Define::getNpcReviveTime();
    // Asks the current living list, not the copy, so heroes that died during this frame's attacks
    // are timed as well.
    for (const std::shared_ptr<Npc>& npc : all) {
        if (isLiving(npc.get())) continue;
        const double died = TimeManager::getInstance()->getNpcDieTime(npc->getId());
        // Whole seconds left, cut towards zero. Died at 100.7, revive time 60, now 130.5: 100 + 60
        // - 130.5 = 29.5, so 29. A hero therefore revives as soon as less than one full second is
        // left.
        const int wait = static_cast<int>(std::trunc(died) + reviveTime - now);
        if (wait < 1) {
            npc->revive();
        } else {
            longestReviveWait = std::max(longestReviveWait, wait);
        }
    }
    // Must follow the loop, which has just found the longest wait among the heroes that are still
    // dead.
    updateNotification();
    all.clear();
    living.clear();
}

std::vector<std::weak_ptr<CharacterBase>> NpcManager::getAliveCharacters() {
    return {livingNpcs.begin(), livingNpcs.end()};
}

std::vector<std::weak_ptr<Npc>> NpcManager::getNpcs() const { return {npcs.begin(), npcs.end()}; }

std::vector<std::weak_ptr<Npc>> NpcManager::getAliveNpcs() const { return {livingNpcs.begin(), livingNpcs.end()}; }

// A hero counts as soon as its stealth time has reached 0.
void NpcManager::getDamagableNpcs(std::vector<std::weak_ptr<CharacterBase>>& damagable) const {
    damagable.clear();
    for (const std::shared_ptr<Npc>& npc : livingNpcs)
        if (!(npc->getStealthTime() > 0.0f)) damagable.push_back(npc);
}

// Summed from zero rather than adjusted by one hero's share, so a DPS that changed since the last
// sum leaves no remainder.
void NpcManager::updateLivingBaseDps() {
    livingBaseDps = 0;
    for (const std::shared_ptr<Npc>& npc : livingNpcs) livingBaseDps += npc->getBaseDps();
}

bool NpcManager::isLiving(const Npc* npc) const {
    return std::any_of(livingNpcs.begin(), livingNpcs.end(),
                       [npc](const std::shared_ptr<Npc>& living) { return living.get() == npc; });
}

void NpcManager::dieNpc(std::weak_ptr<Npc> weak) {
    std::shared_ptr<Npc> npc = weak.lock();
    if (!npc) return;
    auto found = std::find(livingNpcs.begin(), livingNpcs.end(), npc);
    if (found == livingNpcs.end()) return;  // spawned dead: its death time is already stored
    // The hero is off the list, the sum is new and the death time is stored before the event goes
    // out, so its listeners find all three up to date.
    livingNpcs.erase(found);
    updateLivingBaseDps();
    TimeManager::getInstance()->setNpcDieTime(npc->getId(), Util::now());
    post<NpcDieEvent>(npc);
    // Each death moves the notification to the revival time of the hero that died last.
    PlatformUtil::cancelNotification(REVIVE_NOTIFICATION_ID);
    // The language's number is the index, so the table needs an entry for every value getLang can
    // return.
    PlatformUtil::sendNotification(Define::NPC_REVIVED_PUSH[static_cast<std::size_t>(Util::getLang())],
                                   Define::getNpcReviveTime(), REVIVE_NOTIFICATION_ID);
    notificationMayBePending = true;
}

void NpcManager::reviveNpc(std::weak_ptr<Npc> weak) {
    std::shared_ptr<Npc> npc = weak.lock();
    if (!npc) return;
    // A hero listed twice would attack twice a frame.
    if (!isLiving(npc.get())) livingNpcs.push_back(npc);
    updateLivingBaseDps();
    post<NpcSpawnEvent>(npc);
    // The living list holds no hero twice and only hired ones, so equal sizes mean that nobody is
    // left to wait for.
    if (npcs.size() == livingNpcs.size()) cancelNotification();
}

void NpcManager::continueNpc(std::weak_ptr<Npc> weak) {
    std::shared_ptr<Npc> npc = weak.lock();
    if (!npc || isLiving(npc.get())) return;
    livingNpcs.push_back(npc);
    updateLivingBaseDps();
}

void NpcManager::reviveAllNpc() {
    const std::vector<std::shared_ptr<Npc>> all = npcs;
    // Living heroes are told as well; the check in reviveNpc keeps them from being listed twice.
    for (const std::shared_ptr<Npc>& npc : all) npc->revive();
}

void NpcManager::useHealSkill() {
    // The copy keeps the walk valid even if setting the HP leads to a change of the living list.
    const std::vector<std::shared_ptr<Npc>> living = livingNpcs;
    for (const std::shared_ptr<Npc>& npc : living) {
        npc->setHp(npc->getMaxHp());
        npc->showHpBar(4.0f);
    }
}

// A longest wait of 10 keeps the notification and 9 withdraws it. With no hero dead the wait is 0,
// which withdraws it too.
void NpcManager::updateNotification() {
    // Once withdrawn it stays so until a death sends it again: the platform is not called every frame.
    if (longestReviveWait <= kNotificationQuietWait && notificationMayBePending) cancelNotification();
}

void NpcManager::cancelNotification() {
    PlatformUtil::cancelNotification(REVIVE_NOTIFICATION_ID);
    notificationMayBePending = false;
}
