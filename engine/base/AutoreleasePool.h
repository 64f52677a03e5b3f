#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// The pool that holds the references handed over by Ref::autorelease. The Director drains it at
// the end of every frame (Director::stepFrame); a test that builds nodes outside a frame may drain
// it itself with clear().
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();
    // Drains and ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    void addObject(Ref* object);
    // Releases every object added before the call; objects added while it runs wait for the next one.
    void clear();
    bool contains(const Ref* object) const;
    const std::vector<Ref*>& objects() const { return objects_; }
    std::size_t size() const { return objects_.size(); }

private:
    AutoreleasePool() = default;
    static AutoreleasePool* instance_;
    std::vector<Ref*> objects_;
};

}  // namespace engine
