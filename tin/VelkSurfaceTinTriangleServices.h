#pragma once

#include <cstdint>

#include "VelkSurfaceServicesCacheEnabler.h"
#include "VelkSurfaceStatus.h"
#include "VelkSurfaceTin.h"

class VelkSurfaceTinImp;

// Cached start triangles for repeated location on one TIN, switched on and off by a count: the
// first enable forgets the cached starts, later ones only count.
class VelkSurfaceTinTriangleServices : public VelkTerrainEngineCachableServices {
public:
    explicit VelkSurfaceTinTriangleServices(VelkSurfaceTinImp* imp) : m_imp(imp) {}
    ~VelkSurfaceTinTriangleServices() override = default;

    // The new count; nothing happens while the count is below 1 and no TIN is bound.
    std::int32_t enable() override;
    // The new count; never below 0.
    std::int32_t disable() override;
    virtual VelkSurfaceTinImp* implementation() const { return m_imp; }

    // The walk from *start; on success *start becomes the triangle found.
    VelkSurfaceStatus::Status findTriangleAtXY(double x, double y, std::uint32_t* tri,
                                               VelkSurfaceTin::VelkSurfaceTinTrianglePoint* vertex,
                                               VelkSurfaceTin::VelkSurfaceTinTriangleEdge* edge, std::uint32_t* start);

    std::int32_t enableCount() const { return m_enableCount; }
    std::uint32_t* startTriangles() { return m_startTriangles; }

private:
    std::int32_t m_enableCount = 0;
    VelkSurfaceTinImp* m_imp;
    std::uint32_t m_startTriangles[3] = {kNoIndex, kNoIndex, kNoIndex};
};
