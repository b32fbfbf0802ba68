#pragma once

#include <cstdint>
#include <set>

#include "VelkSurfaceExport.h"

class VelkSurface;

// A cache that a surface keeps to speed up long series of queries, switched by a count: each
// enable adds one, each disable takes one away, and the cache works while the count is above 0.
class VELK_EXPORT IVelkTerrainEngineCachableServices {
public:
    // The new count.
    virtual std::int32_t enable() = 0;
    // The new count; never below 0.
    virtual std::int32_t disable() = 0;
    virtual ~IVelkTerrainEngineCachableServices() = default;
};

// The base the engine's caches derive from.
class VELK_EXPORT VelkTerrainEngineCachableServices : public IVelkTerrainEngineCachableServices {};

// Enables services (1 = the TIN's triangle services, the only value a surface serves) on a set of
// surfaces for one scope and disables them again when destroyed. Enablers nest: a surface stays
// enabled until its outermost enabler ends. The surfaces must outlive the enabler.
class VELK_EXPORT VelkSurfaceServicesCacheEnabler {
public:
    // A null surface is held but never called.
    VelkSurfaceServicesCacheEnabler(const VelkSurface* surface, int services);
    VelkSurfaceServicesCacheEnabler(const std::set<const VelkSurface*>& surfaces, int services);
    // Copies enable nothing, yet disable their surfaces once more when destroyed: a surface's
    // count never drops below 0, so an extra disable only ends its caching early.
    VelkSurfaceServicesCacheEnabler(const VelkSurfaceServicesCacheEnabler& other);
    VelkSurfaceServicesCacheEnabler& operator=(const VelkSurfaceServicesCacheEnabler& other);
    ~VelkSurfaceServicesCacheEnabler();

private:
    void enableServices(bool on);

    std::set<const VelkSurface*> m_surfaces;
    int m_services;
};
