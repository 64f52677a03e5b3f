#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/Manager.h"
#include "game/core/EventSubscription.h"

class CharacterBase;
class Npc;

// The battle manager of the heroes: spawns every hired hero when the battle starts and the next one
// when the hero menu hires it, steps all heroes once per frame, lets the living ones attack a random
// enemy, keeps the living heroes the enemies may target, times the revival of the dead ones and
// keeps the local notification that announces their return. It also revives or heals every hero
// for the shop and the heal skill.
class NpcManager : public Manager, public std::enable_shared_from_this<NpcManager> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The local notification that announces the heroes' return.
    static constexpr int REVIVE_NOTIFICATION_ID = 0;

    // Subscribes to NpcStatusUpdateEvent. Must not use World::getInstance (the world being built is
    // not published yet).
    NpcManager();
    virtual ~NpcManager();
    NpcManager(const NpcManager&) = delete;
    NpcManager& operator=(const NpcManager&) = delete;

    // Manager
    // Spawns every hero that has a saved level and armour level.
    void run() override;
    void onFrame(float dt) override;
    // The living heroes (what an enemy's area shot hits).
    std::vector<std::weak_ptr<CharacterBase>> getAliveCharacters() override;

    // Empty without a world or when the hero cannot be set up.
    std::shared_ptr<Npc> spawnNpc(int id, int level, int hpLevel);
    // Hires the next hero at level 1 with full HP; empty when every hero is hired.
    std::shared_ptr<Npc> spawnNextNpc();
    // The next hero to hire, 0 when every hero is hired.
    int getNextNpcId();

    std::vector<std::weak_ptr<Npc>> getNpcs() const;
    std::size_t getNpcCount() const { return npcs.size(); }
    std::vector<std::weak_ptr<Npc>> getAliveNpcs() const;
    // The living heroes themselves, for a walk that neither keeps them nor changes who lives.
    const std::vector<std::shared_ptr<Npc>>& getLivingNpcs() const { return livingNpcs; }
    // Puts the living heroes whose stealth time is over (the ones enemies may pick) into the list, in
    // place of what it held.
    void getDamagableNpcs(std::vector<std::weak_ptr<CharacterBase>>& damagable) const;

    // Told by the death and revival states.
    void dieNpc(std::weak_ptr<Npc> npc);
    void reviveNpc(std::weak_ptr<Npc> npc);
    // Makes the hero a target again without any event or notification (nothing when it lives).
    void continueNpc(std::weak_ptr<Npc> npc);
    void reviveAllNpc();
    // Player skill 7: every living hero back to full HP.
    void useHealSkill();
    // Withdraws the return notification once no dead hero has more than 9 s left to wait.
    void updateNotification();

    int getLastNpcId() const { return lastNpcId; }
    const BigInt& getLivingBaseDps() const { return livingBaseDps; }
    int getLongestReviveWait() const { return longestReviveWait; }

private:
    bool isLiving(const Npc* npc) const;
    void updateLivingBaseDps();
    void cancelNotification();

    std::vector<std::shared_ptr<Npc>> npcs;
    std::vector<std::shared_ptr<Npc>> livingNpcs;
    // onFrame's copies of the two lists, kept for their room.
    std::vector<std::shared_ptr<Npc>> walkAll;
    std::vector<std::shared_ptr<Npc>> walkLiving;
    int lastNpcId = 0;
    BigInt livingBaseDps = 0;
    int longestReviveWait = 0;
    // A notification from an earlier run may be scheduled: the first quiet frame withdraws it.
    bool notificationMayBePending = true;
    EventSubscription statusUpdates;
};
