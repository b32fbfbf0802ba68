#pragma once

#include <mutex>

// A recursive mutex that belongs to one object: a copy of the object gets a new one and assignment
// leaves each object its own. Caches that readers fill on first use are built and read under it, so
// that concurrent readers build them once; recursive, because a host callback run while it is held
// may call back into the same surface.
class VelkOwnedMutex {
public:
    VelkOwnedMutex() = default;
    VelkOwnedMutex(const VelkOwnedMutex&) {}
    VelkOwnedMutex& operator=(const VelkOwnedMutex&) { return *this; }
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};
