#pragma once

#include <cstdint>

#include "VelkSurfaceTinRecords.h"
#include "foundation/VelkManagedRecordArray.h"

class VelkSurfaceTinImp;

// The record store of one TIN: points, triangles and per-triangle data, each a managed record
// array of 64 KiB chunks with 128 chunks reserved. Records only grow at the end; removal is by
// flags. A record pointer stays valid until the next append to the same array.
class VelkSurfaceTinFile {
public:
    using IndexCallback = bool (*)(std::uint32_t index, void* user);
    using CoordinateCallback = bool (*)(const KoGePoint3d* point, void* user);
    using ChunkCallback = bool (*)(const void* first, std::uint32_t firstIndex, std::uint32_t count, void* user);

    // A surface's store reserves its 128 chunks per array and asks for large pages for its points;
    // a scratch store, which holds one short-lived fill of a few records, starts at one chunk of
    // points and of triangles on small pages, so that making and dropping it costs next to nothing.
    enum class Use { kSurface, kScratch };
    // The owner's deleted-triangle and range-triangle bits follow every triangle append.
    explicit VelkSurfaceTinFile(VelkSurfaceTinImp* owner, Use use = Use::kSurface);
    virtual ~VelkSurfaceTinFile();
    virtual int lowHeapMemoryWarning() { return 0; }
    VelkSurfaceTinFile(const VelkSurfaceTinFile&) = delete;
    // Copies every record of other to the same indices; the storage blocks are kept.
    VelkSurfaceTinFile& operator=(const VelkSurfaceTinFile& other);
    // Exchanges every record and count with other's, without copying: each keeps its owner.
    void swapRecords(VelkSurfaceTinFile& other);

    // The record at index; an index at or past the count grows the array to it.
    VelkSurfaceTinPoint* point(std::uint32_t index)
    {
        return m_points.recordAt<VelkSurfaceTinPoint>(index);
    }
    VelkSurfaceTinTriangle* triangle(std::uint32_t index)
    {
        return m_triangles.recordAt<VelkSurfaceTinTriangle>(index);
    }
    // The record of a point index below the count, else null: a read that never grows the array.
    const VelkSurfaceTinPoint* pointInUse(std::uint32_t index) const
    {
        return index < m_pointCount ? reinterpret_cast<const VelkSurfaceTinPoint*>(m_points.data()) + index : nullptr;
    }
    // The first point and triangle records, for reads of records the network names (a vertex, a
    // neighbour or an owner): indexed directly, no check and no growth. Valid until the next append.
    const VelkSurfaceTinPoint* pointsInUse() const
    {
        return reinterpret_cast<const VelkSurfaceTinPoint*>(m_points.data());
    }
    const VelkSurfaceTinTriangle* trianglesInUse() const
    {
        return reinterpret_cast<const VelkSurfaceTinTriangle*>(m_triangles.data());
    }
    VelkTinTriangleData* triangleData(std::uint32_t index)
    {
        return m_triangleData.recordAt<VelkTinTriangleData>(index);
    }
    std::uint32_t pointCount() const { return m_pointCount; }
    std::uint32_t triangleCount() const { return m_triangleCount; }
    std::uint32_t triangleDataCount() const { return m_triangleDataCount; }

    // Each returns the first new index (the old count).
    std::uint32_t appendPoints(const VelkSurfaceTinPoint* records, std::uint64_t n);
    std::uint32_t appendPointCopies(const VelkSurfaceTinPoint& record, std::uint64_t n);
    std::uint32_t appendTriangles(const VelkSurfaceTinTriangle* records, std::uint64_t n);
    std::uint32_t appendTriangleCopies(const VelkSurfaceTinTriangle& record, std::uint64_t n, bool mirrorDeleted);
    // Room for this many records in all, so that appends up to it never move the arrays.
    void reservePoints(std::uint64_t records) { m_points.reserve(records); }
    void reserveTriangles(std::uint64_t records) { m_triangles.reserve(records); }
    // For a caller about to append n triangles in order into reserved room: their small pages are
    // faulted in by one call instead of one fault each.
    void prefaultTriangleAppends(std::uint64_t n) { m_triangles.prefaultForWriting(m_triangleCount, n); }
    std::uint32_t appendTriangleData(const VelkTinTriangleData& record);

    // Point, then triangle, then triangle-data array; the first failure stops (those switched
    // stay switched).
    bool setWriteEnabled(bool enable)
    {
        return m_points.setWriteEnabled(enable) && m_triangles.setWriteEnabled(enable) &&
               m_triangleData.setWriteEnabled(enable);
    }

    // Count 0, storage kept.
    void emptyPoints();
    void emptyTriangles();

    // Points whose type has a bit in common with typeMask; inNetworkOnly skips points without an
    // owner and removed points. False when the callback stopped the walk.
    bool enumPoints(IndexCallback callback, void* user, std::uint32_t typeMask, bool inNetworkOnly) const;
    bool enumPointCoordinates(CoordinateCallback callback, void* user, std::uint32_t typeMask,
                              bool inNetworkOnly) const;
    // Every triangle index in order; records not in the network only when asked for.
    bool enumTriangles(IndexCallback callback, void* user, bool includeNotInNetwork) const;
    bool enumRawPointChunks(ChunkCallback callback, void* user) const;
    bool enumRawTriangleChunks(ChunkCallback callback, void* user) const;
    bool enumRawTriangleDataChunks(ChunkCallback callback, void* user) const;

    // Raw record files: the arrays themselves, saved and loaded whole; syncCountsWithArrays makes
    // the three counts the arrays' lengths after a load.
    VelkManagedRecordArray& pointArray() { return m_points; }
    VelkManagedRecordArray& triangleArray() { return m_triangles; }
    VelkManagedRecordArray& triangleDataArray() { return m_triangleData; }
    void syncCountsWithArrays()
    {
        m_pointCount = static_cast<std::uint32_t>(m_points.count());
        m_triangleCount = static_cast<std::uint32_t>(m_triangles.count());
        m_triangleDataCount = static_cast<std::uint32_t>(m_triangleData.count());
    }

    // The type value (0, 1, 2, 4, 8) of a point's flag word.
    static std::uint32_t pointTypeOf(const VelkSurfaceTinPoint& point);

private:
    void noteAppendedTriangle(std::uint32_t index, const VelkSurfaceTinTriangle& record, bool mirrorDeleted);

    VelkSurfaceTinImp* m_owner;
    std::uint32_t m_pointCount = 0;
    std::uint32_t m_triangleCount = 0;
    std::uint32_t m_triangleDataCount = 0;
    VelkManagedRecordArray m_points;
    VelkManagedRecordArray m_triangles;
    VelkManagedRecordArray m_triangleData;
};
