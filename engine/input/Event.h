#pragma once

// What a listener's callback is told besides the touches or the key: the kind of event and the node
// the listener belongs to (nullptr for fixed-priority listeners).
namespace engine {

class Node;

class Event {
public:
    enum class Type { Touch, Keyboard };

    Event(Type type, Node* currentTarget) : type_(type), currentTarget_(currentTarget) {}
    Type getType() const { return type_; }
    Node* getCurrentTarget() const { return currentTarget_; }

private:
    Type type_;
    Node* currentTarget_;
};

}  // namespace engine
