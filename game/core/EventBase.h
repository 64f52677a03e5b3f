#pragma once

// Root of every event posted on the bus. Events are made as shared objects of their concrete
// class and handed around as std::shared_ptr<EventBase>; a subscription hands each handler the
// event as the class it subscribed to.
class EventBase {
public:
    virtual ~EventBase() = default;
};
