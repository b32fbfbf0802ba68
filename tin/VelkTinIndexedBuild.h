#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VelkBitArray.h"

class VelkSurfaceTinImp;

// The vertices met by an indexed loader: z range, plan extent and the extreme points that the
// exterior fill starts from (left, bottom, right, top, left).
struct VelkTinIndexedExtent {
    double minX, minY, minZ, maxX, maxY, maxZ;
    std::uint32_t extremes[5];
    bool any = false;
    // Over the points that a triangle owns, once each.
    void trackNetworkPoints(VelkSurfaceTinImp& tin);
};

// The triangles named as a neighbour while a mesh is read in the host's order. Each one joins the
// network, as a link written by setAllNeighbors makes it; the mark is kept in a bit per triangle
// and written in one pass over the records, instead of a write into a far record per link.
class VelkTinNetworkMarks {
public:
    explicit VelkTinNetworkMarks(std::uint32_t triangles) : m_named(triangles) {}
    // The neighbours of tri, which lies below the record count, as each of them does.
    void setAllNeighbors(VelkSurfaceTinImp& tin, std::uint32_t tri, const std::uint32_t n[3]);
    bool named(std::uint32_t tri) const { return tri < m_named.size() && m_named[tri]; }

private:
    VelkBitArray m_named;
};

// The owner each point gets from the triangles read so far (the last one naming it, as setPoints
// leaves it), kept densely and written into the point records in one pass.
class VelkTinDeferredOwners {
public:
    explicit VelkTinDeferredOwners(std::uint32_t points);
    // setPoints of a record below the count, with vertices below the point count.
    void setPoints(VelkSurfaceTinImp& tin, std::uint32_t tri, const std::uint32_t v[3]);
    void writeOwners(VelkSurfaceTinImp& tin) const;

private:
    std::vector<std::uint32_t> m_owners;
};

// Steps shared by the loaders of host-numbered meshes. Host counts and indices are checked here
// before any record is allocated for them.
class VelkTinIndexedBuild {
public:
    // Appends count point records of type 2 (triangle records): false, nothing appended, when the
    // records would reach the index limit.
    static bool allocatePoints(VelkSurfaceTinImp& tin, std::uint64_t count);
    static bool allocateTriangles(VelkSurfaceTinImp& tin, std::uint64_t count);
    // Appends records up to index: false when index lies beyond the limit.
    static bool growPointsTo(VelkSurfaceTinImp& tin, std::uint32_t index);
    static bool growTrianglesTo(VelkSurfaceTinImp& tin, std::uint32_t index);
    // Every triangle in use names each neighbour's record in use, and that neighbour names it back
    // across the same two points: the walks that follow can then trust the links.
    static bool linksAgree(VelkSurfaceTinImp& tin);
    // Records the host never filled join the freed list; the others that named marks join the
    // network.
    static void freeBlankTriangles(VelkSurfaceTinImp& tin, const VelkTinNetworkMarks& named);
    // Fills every inner border loop of a network that has no exterior yet (holes, gaps) with
    // hidden triangles, tracing from start, a point of the outer border. False when the border
    // cannot be traced or a loop cannot be filled.
    static bool fillInnerBorderLoops(VelkSurfaceTinImp& tin, std::uint32_t start);
    // Range from the extent, the exterior ring from the border, then validation: false on a failure.
    static bool closeToRange(VelkSurfaceTinImp& tin, const VelkTinIndexedExtent& extent);

    // Record indices stay below 2^31, as everywhere the host hands counts over.
    static constexpr std::uint64_t kRecordLimit = 0x7FFFFFFFu;
};
