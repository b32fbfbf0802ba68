#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"
#include "tin/VelkSurfaceFindPointsAlongLineCallback.h"

class VelkSurfaceTinImp;

// A stitched border edge that the line walk split: its end points in the work TIN and the points
// created along it, in walk order from start to end.
struct NonSimpleChildFootprintEdge {
    std::uint32_t start;
    std::uint32_t end;
    std::vector<std::uint32_t> points;
};

// The split border edges of one paste or replacement, looked up by their directed end points.
class NonSimpleChildFootprintEdgeList {
public:
    NonSimpleChildFootprintEdgeList() { m_entries.setGrowLength(8); }
    virtual ~NonSimpleChildFootprintEdgeList();
    NonSimpleChildFootprintEdgeList(const NonSimpleChildFootprintEdgeList&) = delete;
    NonSimpleChildFootprintEdgeList& operator=(const NonSimpleChildFootprintEdgeList&) = delete;

    // Null when no entry runs from start to end.
    NonSimpleChildFootprintEdge* find(std::uint32_t start, std::uint32_t end) const;
    void append(std::unique_ptr<NonSimpleChildFootprintEdge> entry);
    void remove(const NonSimpleChildFootprintEdge* entry);
    std::int32_t size() const { return m_entries.length(); }
    NonSimpleChildFootprintEdge& at(std::int32_t k) const { return *m_entries[k]; }

private:
    KoArray<NonSimpleChildFootprintEdge*> m_entries; // owned
};

// The line walk's questions while a child's border edge goes into the work TIN: border points this
// paste inserted are never snapped to, and an end vertex is taken only when it lies strictly inside
// the child triangle's two other sides.
class VelkSurfaceFindPointsAlongLineCallbackForPaste : public VelkSurfaceFindPointsAlongLineCallback {
public:
    explicit VelkSurfaceFindPointsAlongLineCallbackForPaste(VelkSurfaceTinImp* tin, std::uint32_t first)
        : m_tin(tin), m_first(first)
    {
    }
    bool acceptPoint(std::uint32_t point, bool testPosition) override;
    void setEnd(std::uint32_t end) { m_end = end; }
    // The child triangle of the border edge: start, end, third vertex.
    void setTriangle(const std::vector<KoGePoint3d>& triangle);

private:
    VelkSurfaceTinImp* m_tin;
    std::uint32_t m_first;
    std::uint32_t m_end = 0xFFFFFFFFu;
    KoGePoint3d m_triangle[3];
};
