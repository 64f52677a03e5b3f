/*
 * Counts the holders of an object: release deletes it at zero and reports a count already at zero,
 * since decrementing that would wrap around.
 */
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Invariant.h"

namespace engine {

Ref::~Ref() = default;

void Ref::retain() { ++count_; }

void Ref::release() {
    if (count_ == 0) {
        invariantBroken("Ref::release: object %p has no reference left to release", static_cast<void*>(this));
        return;
    }
    if (--count_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

}  // namespace engine
