#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/VelkBitArray.h"
#include "tin/VelkSurfaceTinImp.h"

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

// The triangles whose vertices a loader wrote, in the order written. Their vertices get them as
// owners in one pass afterwards, the last one naming a point as setPoints leaves it: stores into
// far point records would each hold up the reading loop, the pass prefetches them instead.
class VelkTinOwnerLog {
public:
    // Room for expected entries, a count of records that exist.
    explicit VelkTinOwnerLog(std::uint32_t expected) { m_order.reserve(expected); }
    // setPoints of a record below the count, with vertices below the point count, its owners
    // deferred. rewritten: the record got vertices before, which take their owners first.
    void setPoints(VelkSurfaceTinImp& tin, std::uint32_t tri, const std::uint32_t v[3], bool rewritten)
    {
        if (rewritten) writeOwners(tin);
        m_order.push_back(tri);
        VelkSurfaceTinTriangle& record = *tin.triangleRecord(tri);
        std::copy(v, v + 3, record.m_points);
        tin.updateRangeTriangleBit(tri, record);
    }
    // Writes the owners of every triangle logged and empties the log.
    void writeOwners(VelkSurfaceTinImp& tin);

private:
    std::vector<std::uint32_t> m_order;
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
    // cannot be traced or a loop cannot be filled. loopCount, when given, receives the number of
    // loops traced.
    static bool fillInnerBorderLoops(VelkSurfaceTinImp& tin, std::uint32_t start,
                                     std::size_t* loopCount = nullptr);
    // Range from the extent, the exterior ring from the border, then validation: false on a failure.
    // proven, when given, marks triangles proven as VelkSurfaceTinImp::validate takes them. The
    // exterior ring keeps them so: it only appends triangles, links them to open edges and swaps
    // edges between its own, so no corner of a proven triangle and no link between two changes.
    static bool closeToRange(VelkSurfaceTinImp& tin, const VelkTinIndexedExtent& extent,
                             const VelkBitArray* proven = nullptr);

    // Record indices stay below 2^31, as everywhere the host hands counts over.
    static constexpr std::uint64_t kRecordLimit = 0x7FFFFFFFu;
};
