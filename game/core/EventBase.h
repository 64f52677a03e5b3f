#pragma once

// Root of every event posted on the bus. Events are made as shared objects of their concrete
// class and handed around as std::shared_ptr<EventBase>; handlers down-cast to the class they expect.
class EventBase {
public:
    virtual ~EventBase() = default;
};
