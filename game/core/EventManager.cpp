#include "game/core/EventManager.h"

#include <algorithm>
#include <typeinfo>

std::shared_ptr<EventManager> EventManager::instance;

void EventManager::initialize() {
    if (!instance) instance = std::make_shared<EventManager>();
}

void EventManager::finalize() { instance.reset(); }

EventManager* EventManager::getInstance() { return instance.get(); }

std::uint64_t EventManager::addHandler(std::type_index type, const Handler& handler) {
    ++counter;
    handlers[type].entries.push_back(Entry{counter, std::make_shared<const Handler>(handler)});
    return counter;
}

void EventManager::removeHandler(std::type_index type, std::uint64_t id) {
    auto list = handlers.find(type);
    if (list == handlers.end()) return;
    auto& entries = list->second.entries;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [id](const Entry& entry) { return entry.id == id && entry.handler; });
    if (found == entries.end()) return;
    // What the handler holds may own subscriptions of this bus: let it go only once the list is whole.
    std::shared_ptr<const Handler> gone = std::move(found->handler);
    if (list->second.posting > 0)
        list->second.hasGaps = true;
    else
        entries.erase(found);
}

bool EventManager::isRegistered(std::type_index type, std::uint64_t id) const {
    auto list = handlers.find(type);
    if (list == handlers.end()) return false;
    return std::any_of(list->second.entries.begin(), list->second.entries.end(),
                       [id](const Entry& entry) { return entry.id == id && entry.handler; });
}

void EventManager::sendEvent(std::shared_ptr<EventBase> event) {
    if (!event) return;
    const std::type_index type(typeid(*event));
    auto found = handlers.find(type);
    if (found == handlers.end()) return;

    // A handler may end the bus itself (finalize): keep it alive until this post returns, and call
    // nobody else once it has been ended, since the owners of the remaining handlers may be gone.
    std::shared_ptr<EventManager> keepAlive = instance.get() == this ? instance : nullptr;

    // The handlers registered when the post began are the first `count` entries: one added meanwhile
    // goes after them, and one removed meanwhile leaves its entry empty until the post is over.
    HandlerList& list = found->second;
    const std::size_t count = list.entries.size();
    struct Posting {
        HandlerList& list;
        explicit Posting(HandlerList& l) : list(l) { ++list.posting; }
        ~Posting() {
            if (--list.posting > 0 || !list.hasGaps) return;
            list.hasGaps = false;
            std::erase_if(list.entries, [](const Entry& entry) { return !entry.handler; });
        }
        Posting(const Posting&) = delete;
        Posting& operator=(const Posting&) = delete;
    } posting(list);
    for (std::size_t i = 0; i < count; ++i) {
        if (keepAlive && instance != keepAlive) return;
        const std::shared_ptr<const Handler> handler = list.entries[i].handler;
        if (handler) (*handler)(event);
    }
}

void EventManager::removeFrom(const std::weak_ptr<EventManager>& bus, std::type_index type, std::uint64_t id) {
    if (id == 0) return;
    if (std::shared_ptr<EventManager> live = bus.lock()) live->removeHandler(type, id);
}

bool EventManager::registeredOn(const std::weak_ptr<EventManager>& bus, std::type_index type, std::uint64_t id) {
    if (id == 0) return false;
    std::shared_ptr<EventManager> live = bus.lock();
    return live && live->isRegistered(type, id);
}

EventSubscription::EventSubscription(EventSubscription&& other) noexcept
    : bus(std::move(other.bus)), type(other.type), handlerId(std::exchange(other.handlerId, 0)) {}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
    if (this == &other) return *this;
    reset();
    bus = std::move(other.bus);
    type = other.type;
    handlerId = std::exchange(other.handlerId, 0);
    return *this;
}

void EventSubscription::reset() {
    EventManager::removeFrom(bus, type, std::exchange(handlerId, 0));
    bus.reset();
}

std::uint64_t EventSubscription::id() const { return EventManager::registeredOn(bus, type, handlerId) ? handlerId : 0; }

std::uint64_t EventSlot::id() const { return EventManager::registeredOn(bus, type, handlerId) ? handlerId : 0; }

void EventSlot::forget() {
    bus.reset();
    handlerId = 0;
}

void EventSlot::reset() {
    EventManager::removeFrom(bus, type, handlerId);
    forget();
}
