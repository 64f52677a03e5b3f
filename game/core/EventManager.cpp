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
    handlers[type].push_back(EventData{counter, handler});
    return counter;
}

void EventManager::removeHandler(std::type_index type, std::uint64_t id) {
    auto& list = handlers[type];
    auto found = std::find_if(list.begin(), list.end(), [id](const EventData& data) { return data.id == id; });
    if (found == list.end()) return;
    // What the handler holds may own subscriptions of this bus: let it go only once the list is whole.
    Handler gone = std::move(found->handler);
    list.erase(found);
}

bool EventManager::isRegistered(std::type_index type, std::uint64_t id) const {
    auto list = handlers.find(type);
    if (list == handlers.end()) return false;
    return std::any_of(list->second.begin(), list->second.end(), [id](const EventData& data) { return data.id == id; });
}

void EventManager::sendEvent(std::shared_ptr<EventBase> event) {
    if (!event) return;
    const std::type_index type(typeid(*event));
    auto list = handlers.find(type);
    if (list == handlers.end()) return;

    // A handler may end the bus itself (finalize): keep it alive until this post returns, and call
    // nobody else once it has been ended, since the owners of the remaining handlers may be gone.
    std::shared_ptr<EventManager> keepAlive = instance.get() == this ? instance : nullptr;

    const std::vector<EventData> snapshot = list->second;
    for (const EventData& entry : snapshot) {
        if (keepAlive && instance != keepAlive) return;
        if (!isRegistered(type, entry.id)) continue;
        Handler handler = entry.handler;
        handler(event);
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
