/*
 * Adds breaklines to the TIN, either between two existing points or from coordinates supplied as
 * an array or a reader. The variants that take point indices check them here, while those that
 * take coordinates go straight to m_imp.
 */
#include "VelkSurfaceTin.h"
#include "tin/VelkSurfaceTinImp.h"

VelkSurfaceStatus::Status VelkSurfaceTin::insertBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock,
                                                              std::vector<std::uint32_t>* newPoints)
{
    // Both ends must name existing records before the implementation follows them. A bad index
    // gives kFailed and leaves newPoints untouched.
    if (!isPointIndex(p1) || !isPointIndex(p2)) return VelkSurfaceStatus::kFailed;
    return m_imp->insertBreaklineEdge(p1, p2, lock, newPoints, true, false, nullptr, false);
}

VelkSurfaceStatus::Status VelkSurfaceTin::insertSimpleBreaklineEdge(std::uint32_t p1, std::uint32_t p2, bool lock)
{
    if (!isPointIndex(p1) || !isPointIndex(p2)) return VelkSurfaceStatus::kFailed;
    return m_imp->insertSimpleBreaklineEdge(p1, p2, lock);
}

VelkSurfaceStatus::Status VelkSurfaceTin::addBreakline(const KoArray<KoGePoint3d>& points, bool minimizeFlatFaces,
                                                       bool lock)
{
    return m_imp->addBreakline(points, minimizeFlatFaces, lock);
}

VelkSurfaceStatus::Status VelkSurfaceTin::addBreakline(VelkBreaklinesReader* reader, bool minimizeFlatFaces, bool lock)
{
    return m_imp->addBreakline(reader, minimizeFlatFaces, lock);
}

VelkSurfaceStatus::Status VelkSurfaceTin::insertNDBreakline(KoArray<KoGePoint3d>& points, bool lock)
{
    return m_imp->insertNDBreakline(points, 2, nullptr, true, lock);
}
