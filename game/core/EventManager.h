#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "game/core/EventBase.h"
#include "game/core/EventSubscription.h"
#include "game/core/events/Events.h"

// The event bus. A handler is registered for one exact event class and is called synchronously, in
// registration order, on the poster's thread (the game thread). There is no queue and no filtering
// beyond the event's class: an event of a derived class does not reach the handlers of its base.
// The game subscribes through subscribe(), whose subscription removes its handler when it goes; the
// id form beneath it is the bus's own.
class EventManager {
public:
    using Handler = std::function<void(std::shared_ptr<EventBase>)>;

    EventManager() = default;
    virtual ~EventManager() = default;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Creates the bus when none exists; does nothing otherwise.
    static void initialize();
    // Destroys the bus and every handler it holds.
    static void finalize();
    // The bus, or null while none exists.
    static EventManager* getInstance();

    // Registers a handler for events of exactly the class T and returns its id. Ids come from one
    // counter for all classes, start at 2 on a new bus and are never handed out twice by it.
    template <std::derived_from<EventBase> T>
    std::uint64_t setEventHandler(const Handler& handler) {
        return addHandler(std::type_index(typeid(T)), handler);
    }

    // Removes the handler of class T with that id; an unknown id changes nothing.
    template <std::derived_from<EventBase> T>
    void removeEventHandler(const std::uint64_t& id) {
        removeHandler(std::type_index(typeid(T)), id);
    }

    // Subscribes a handler taking the event class T itself to the bus of the moment; the handler
    // stays registered as long as the returned subscription lives. Without a bus the subscription
    // is empty and the handler is never called.
    template <std::derived_from<EventBase> T, std::invocable<const T&> Fn>
    [[nodiscard]] static EventSubscription subscribe(Fn handler) {
        if (!instance) return {};
        const std::type_index type(typeid(T));
        const std::uint64_t id =
            instance->addHandler(type, [handler = std::move(handler)](std::shared_ptr<EventBase> event) {
                // Handlers are looked up by the event's exact class, so this one is always a T.
                handler(static_cast<const T&>(*event));
            });
        return EventSubscription(instance, type, id);
    }

    // The replacing form, for a class-wide slot: removes the slot's previous handler, subscribes
    // this one in its place and hands its subscription to the caller.
    template <std::derived_from<EventBase> T, std::invocable<const T&> Fn>
    [[nodiscard]] static EventSubscription subscribe(EventSlot& slot, Fn handler) {
        slot.reset();
        EventSubscription subscription = subscribe<T>(std::move(handler));
        slot.bus = subscription.bus;
        slot.type = subscription.type;
        slot.handlerId = subscription.handlerId;
        return subscription;
    }

    // Calls the handlers of the event's exact runtime class, over the list as it stood when the post
    // began: a handler removed meanwhile is skipped, one added meanwhile waits for the next post.
    // A handler's exception passes through to the poster.
    void sendEvent(std::shared_ptr<EventBase> event);

private:
    friend class EventSubscription;
    friend class EventSlot;

    std::uint64_t addHandler(std::type_index type, const Handler& handler);
    // Removal and look-up through a bus that may be gone: nothing happens, or false, when it is.
    static void removeFrom(const std::weak_ptr<EventManager>& bus, std::type_index type, std::uint64_t id);
    static bool registeredOn(const std::weak_ptr<EventManager>& bus, std::type_index type, std::uint64_t id);
    void removeHandler(std::type_index type, std::uint64_t id);
    bool isRegistered(std::type_index type, std::uint64_t id) const;

    // A handler is shared so that a post can call it while the list grows under it. While a post of
    // a class runs, a removal only empties its entry (the post walks the list by index); the list
    // closes up once the outermost post of that class has returned.
    struct Entry {
        std::uint64_t id = 0;
        std::shared_ptr<const Handler> handler;  // null: removed during a post
    };
    struct HandlerList {
        std::vector<Entry> entries;
        int posting = 0;  // posts of this class under way
        bool hasGaps = false;
    };
    std::map<std::type_index, HandlerList> handlers;
    std::uint64_t counter = 1;

    static std::shared_ptr<EventManager> instance;
};
