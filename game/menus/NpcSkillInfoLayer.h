#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/Layer.h"
#include "game/core/EventSubscription.h"

namespace engine {
class EventListenerTouchOneByOne;
}
class MyScrollView;
class Npc;

// The hero skill information popup, opened from a hero's row: the hero's picture, its name (with
// the rename form behind the edit button), attack (DPS) and armour (HP) with their levels, and a
// scrolling list of the hero's passive skills, the ones not unlocked yet half transparent. It reads
// everything once when it opens; only the name follows later changes. Game thread only.
class NpcSkillInfoLayer : public engine::Layer {
public:
    // Null when the hero no longer exists or the popup cannot be built. The caller shows it.
    [[nodiscard]] static NpcSkillInfoLayer* create(std::weak_ptr<Npc> npc);

    ~NpcSkillInfoLayer() override;
    [[nodiscard]] bool init() override;
    virtual bool setting(std::weak_ptr<Npc> npc);

    MyScrollView* getScrollView() const { return scrollView; }
    engine::EventListenerTouchOneByOne* getTouchBlocker() const { return touchBlocker; }

    // The slot of the popup's PlayerNameUpdateEvent handler; a new popup replaces it.
    static EventSlot nameUpdateEventId;

private:
    engine::EventListenerTouchOneByOne* touchBlocker = nullptr;
    MyScrollView* scrollView = nullptr;
    EventSubscription nameUpdates;
};
