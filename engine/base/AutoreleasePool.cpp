#include "engine/base/AutoreleasePool.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace engine {

AutoreleasePool* AutoreleasePool::instance_ = nullptr;

AutoreleasePool* AutoreleasePool::getInstance() {
    if (instance_ == nullptr) instance_ = new AutoreleasePool;  // lives until the process ends
    return instance_;
}

void AutoreleasePool::destroyInstance() {
    if (instance_ == nullptr) return;
    // Objects released now may autorelease others; drain until the pool stays empty.
    while (instance_->size() > 0) instance_->clear();
    delete instance_;
    instance_ = nullptr;
}

void AutoreleasePool::addObject(Ref* object) {
    if (object) objects_.push_back(object);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> batch;
    batch.swap(objects_);
    for (Ref* object : batch) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
