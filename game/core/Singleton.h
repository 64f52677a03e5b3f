#pragma once

// A lazily created process-wide instance: the first getInstance() creates it, and it lives until
// the process ends (it is never destroyed, so nothing runs after main in an order we don't control;
// only tests end it, between cases).
// A class T derives from Singleton<T> and befriends it when its constructor is private.
template <typename T>
class Singleton {
public:
    static T* getInstance() {
        if (instance_ == nullptr) instance_ = new T();
        return instance_;
    }

    // True once the instance exists; asking does not create it.
    static bool hasInstance() { return instance_ != nullptr; }

    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance() {
        T* old = instance_;
        instance_ = nullptr;
        delete old;
    }

    virtual ~Singleton() = default;

protected:
    Singleton() = default;

private:
    static inline T* instance_ = nullptr;
};
