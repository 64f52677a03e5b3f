#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

class EventManager;

// One handler registered on a bus, owned: it is removed from its bus when the subscription is
// destroyed, reset or assigned over. A subscription that outlives its bus (the game scene ended)
// only forgets its handler, so it never removes a handler of a later bus that got the same id.
class EventSubscription {
public:
    EventSubscription() = default;
    ~EventSubscription() { reset(); }
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    EventSubscription(EventSubscription&& other) noexcept;
    EventSubscription& operator=(EventSubscription&& other) noexcept;

    // Removes the handler now (when its bus still lives) and leaves the subscription empty.
    void reset();
    // The handler's id while it is still registered on a living bus, else 0.
    std::uint64_t id() const;
    explicit operator bool() const { return id() != 0; }

private:
    friend class EventManager;
    EventSubscription(std::weak_ptr<EventManager> bus, std::type_index type, std::uint64_t id)
        : bus(std::move(bus)), type(type), handlerId(id) {}

    std::weak_ptr<EventManager> bus;
    std::type_index type = std::type_index(typeid(void));
    std::uint64_t handlerId = 0;
};

// A class-wide place for the one handler of a kind that a screen keeps alive across its
// re-creations (EventManager::subscribe with a slot): a new screen's subscription replaces the
// previous screen's handler, and a screen going away takes its handler along only while it is
// still the slot's.
class EventSlot {
public:
    // The id of the slot's handler while it is still registered on a living bus, else 0.
    std::uint64_t id() const;
    // Removes the slot's handler now, whichever screen holds it.
    void reset();
    // Forgets the slot's handler without removing it: for a fresh start of the class-wide state.
    void forget();

private:
    friend class EventManager;

    // The slot only knows its handler: removing it here leaves its owner's subscription object,
    // whose own removal later changes nothing.
    std::weak_ptr<EventManager> bus;
    std::type_index type = std::type_index(typeid(void));
    std::uint64_t handlerId = 0;
};
