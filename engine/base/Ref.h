#pragma once

#include <cstdint>

// Reference counting for engine objects (nodes, actions, listeners, touches).
//
// A new object starts with a count of 1, owned by whoever created it. `create` functions hand that
// reference to the autorelease pool (autorelease), which gives it up at the end of the frame; a
// parent, the action manager or any other holder takes its own reference with retain and gives it
// back with release. The object deletes itself when the count reaches 0. Never `delete` a Ref that
// someone else may still hold: release it. Counts are not atomic: game thread only.
namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Deletes the object when this was the last reference.
    void release();
    // Hands one reference to the autorelease pool, which releases it at the end of the frame.
    Ref* autorelease();
    std::uint32_t getReferenceCount() const { return count_; }

protected:
    Ref() = default;

private:
    std::uint32_t count_ = 1;
};

// Releases a reference held in a raw pointer and clears the pointer.
template <typename T>
void releaseAndClear(T*& ref) {
    if (ref) {
        T* held = ref;
        ref = nullptr;
        held->release();
    }
}

// Makes `slot` hold `value`: retains the new value, then releases the old one.
template <typename T>
void retainInto(T*& slot, T* value) {
    if (value) value->retain();
    T* old = slot;
    slot = value;
    if (old) old->release();
}

}  // namespace engine
