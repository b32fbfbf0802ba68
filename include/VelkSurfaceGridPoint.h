#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "VelkSurfaceExport.h"
#include "VelkSurfacePoint.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurfaceGridImp;

// The stored 16-byte record of one grid node, also its byte layout in the grid stream. All flags of
// a cell live in the record of its corner 0.
struct VELK_EXPORT VelkSurfaceGridPointRecord {
    static constexpr std::uint32_t kHasElevation = 0x1;
    static constexpr std::uint32_t kActualCell = 0x2; // all four corners have elevations
    static constexpr std::uint32_t kVisibleCell = 0x4;
    static constexpr std::uint32_t kPointProcessed = 0x8;
    // Side-checked marks of border tracing, by cell edge.
    static constexpr std::uint32_t kSideChecked0 = 0x10;
    static constexpr std::uint32_t kSideChecked3 = 0x20;
    static constexpr std::uint32_t kSideChecked2 = 0x40;
    static constexpr std::uint32_t kSideChecked1 = 0x80;
    static constexpr std::uint32_t kSideCheckedMask = 0xF0;
    // Triangulation methods: 0x100 wins over 0x200, and 0x200 over 0x400.
    static constexpr std::uint32_t kMethod1 = 0x100; // diagonal corner 1 - corner 3
    static constexpr std::uint32_t kMethod0 = 0x200; // diagonal corner 0 - corner 2
    static constexpr std::uint32_t kMethod2 = 0x400; // four triangles around the midpoint
    static constexpr std::uint32_t kMethodMask = 0x700;
    static constexpr std::uint32_t kMidpointProcessed = 0x800;
    // Record kinds: a node of the block store, a subdivision midpoint, a side point.
    static constexpr std::uint32_t kRegularPoint = 0x1000;
    static constexpr std::uint32_t kSubdivisionPoint = 0x2000;
    static constexpr std::uint32_t kSidePoint = 0x4000;
    static constexpr std::uint32_t kKindMask = 0x7000;
    static constexpr std::uint32_t kCellProcessed = 0x8000;
    static constexpr std::uint32_t kCellProcessed2 = 0x10000;
    static constexpr std::uint32_t kTriangleMarks = 0x0FF00000;
    // A new record: a regular point without elevation whose cell would use method 2.
    static constexpr std::uint32_t kNewRecordFlags = kRegularPoint | kMethod2;
    static constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;

    double z; // meaningful only with kHasElevation
    std::uint32_t flags;
    std::uint32_t link; // a regular point: index in the subdivision array of its cell's midpoint
};
static_assert(sizeof(VelkSurfaceGridPointRecord) == 16);
static_assert(std::is_trivially_copyable_v<VelkSurfaceGridPointRecord>);
static_assert(offsetof(VelkSurfaceGridPointRecord, z) == 0);
static_assert(offsetof(VelkSurfaceGridPointRecord, flags) == 8);
static_assert(offsetof(VelkSurfaceGridPointRecord, link) == 12);

// The 48-byte midpoint record of a subdivided cell; its first 16 bytes read as a point record.
// Sub-cells by quadrant around the midpoint M (upper is larger j, right larger i):
//   link 0 upper right, 1 lower right, 2 lower left, 3 upper left: index of the sub-cell's own
//   midpoint, kNoLink when it is not divided further;
//   link 4 right, 5 bottom, 6 left, 7 top: index of the side point in the side-point array;
//   link 8: carried through streams and copies, followed by nothing.
struct VELK_EXPORT VelkSurfaceGridSubdivisionRecord {
    double z;
    std::uint32_t flags;
    std::uint32_t links[9];
};
static_assert(sizeof(VelkSurfaceGridSubdivisionRecord) == 48);
static_assert(std::is_trivially_copyable_v<VelkSurfaceGridSubdivisionRecord>);
static_assert(offsetof(VelkSurfaceGridSubdivisionRecord, z) == 0);
static_assert(offsetof(VelkSurfaceGridSubdivisionRecord, flags) == 8);
static_assert(offsetof(VelkSurfaceGridSubdivisionRecord, links) == 12);

// The index pair of a grid point (-1, -1 when reset), with the algebra of link identifiers: 0 to 3
// are corner links (sub-cells), 4 to 7 side links. A locator keeps top-level indices only, so the
// link-stack members do nothing.
class VELK_EXPORT VelkSurfaceGridPointLocator {
public:
    enum VelkSurfaceGridPointLinkIdentifier : int {
        kUpperRight = 0,
        kLowerRight = 1,
        kLowerLeft = 2,
        kUpperLeft = 3,
        kRightSide = 4,
        kBottomSide = 5,
        kLeftSide = 6,
        kTopSide = 7,
    };

    VelkSurfaceGridPointLocator() = default;
    VelkSurfaceGridPointLocator(std::int32_t i, std::int32_t j) : m_i(i), m_j(j) {}

    void reset()
    {
        m_i = -1;
        m_j = -1;
    }
    void reset(std::int32_t i, std::int32_t j)
    {
        m_i = i;
        m_j = j;
    }
    void topLevelCoords(std::int32_t& i, std::int32_t& j) const
    {
        i = m_i;
        j = m_j;
    }
    std::int32_t i() const { return m_i; }
    std::int32_t j() const { return m_j; }
    void otherPathToSidePoint(VelkSurfaceGridPointLocator& other) const { other.reset(m_i, m_j); }
    void appendLink(VelkSurfaceGridPointLinkIdentifier) {}
    void pop() {}
    bool pop(VelkSurfaceGridPointLinkIdentifier&) { return false; }
    int numDownLinks() const { return 0; }

    static bool isASideLink(VelkSurfaceGridPointLinkIdentifier link) { return link >= 4 && link < 8; }
    // The link is one of the side's two corner links; sides other than 4, 6 and 7 count as side 5.
    static bool linkIsToSameSide(VelkSurfaceGridPointLinkIdentifier link, VelkSurfaceGridPointLinkIdentifier side);
    // Sides 4 and 6 swap 0 with 3, 1 with 2 and 4 with 6; any other side swaps 0 with 1, 2 with 3 and 5
    // with 7. Other links come back unchanged.
    static VelkSurfaceGridPointLinkIdentifier mirrorWithRespectToSide(VelkSurfaceGridPointLinkIdentifier link,
                                                                      VelkSurfaceGridPointLinkIdentifier side);
    // The side's two corner links: 4 gives (0, 1), 6 (3, 2), 7 (0, 3), any other side (1, 2).
    static void sublinksToSide(VelkSurfaceGridPointLinkIdentifier side, VelkSurfaceGridPointLinkIdentifier& first,
                               VelkSurfaceGridPointLinkIdentifier& second);

private:
    std::int32_t m_i = -1;
    std::int32_t m_j = -1;
};

// A handle that resolves to a stored record: a known record pointer first, then a second known
// pointer, else the owner's record of node (i, j). A handle built from indices alone resolves through
// its owner every time; it never fills its pointers itself.
struct VELK_EXPORT VelkSurfaceGridPointDataEx {
    static constexpr std::int32_t kUnsetIndex = static_cast<std::int32_t>(0x80000001u);

    std::int32_t i = kUnsetIndex;
    std::int32_t j = kUnsetIndex;
    bool create = false; // resolving may create a missing record (and widen the grid's index rectangle)
    VelkSurfaceGridImp* owner = nullptr;
    VelkSurfaceGridPointRecord* record = nullptr;
    VelkSurfaceGridPointRecord* secondRecord = nullptr;

    // Null when the handle resolves to no record.
    VelkSurfaceGridPointRecord* getRecord() const;
    // 0.0 without a record.
    double getZ() const;
    // ORs the bits into the record's flags; nothing without a record.
    void setFlags(std::uint32_t bits) const;
    // Clears the three method bits, then sets the given one.
    void setTriangulationMethod(std::uint32_t bits) const;
};

// A grid point as enumerations hand it out: position, indices, the handle of its record and two
// status bytes. It is also a VelkSurfacePoint whose type code is 0 (a grid point).
class VELK_EXPORT VelkSurfaceGridPoint : public VelkSurfacePoint {
public:
    VelkSurfaceGridPoint() = default;
    VelkSurfaceGridPoint(const VelkSurfaceGridPoint&) = default;
    VelkSurfaceGridPoint& operator=(const VelkSurfaceGridPoint&) = default;
    ~VelkSurfaceGridPoint() = default;

    // In the grid when the handle resolves to a record with an elevation.
    void set(double x, double y, const VelkSurfaceGridPointLocator& locator, const VelkSurfaceGridPointDataEx& data);
    // Clears isSet only.
    void reset() { m_isSet = false; }
    bool isSet() const { return m_isSet; }
    bool isInGrid() const { return m_isSet && m_inGrid; }
    bool getDeletedFlag() const { return !isInGrid(); }
    void coordinates(double& x, double& y, double& z) const;
    // (0, 0) when the point is not set.
    void gridIndices(std::int32_t& i, std::int32_t& j) const;
    double getX() const { return m_x; }
    double getY() const { return m_y; }
    double getZ() const { return m_data.getZ(); }
    bool isASubdivisionPoint() const { return false; }
    const VelkSurfaceGridPointDataEx& data() const { return m_data; }
    VelkSurfaceGridPointLocator locator() const { return {m_i, m_j}; }
    operator KoGePoint3d() const { return {m_x, m_y, getZ()}; }
    operator KoGePoint2d() const { return {m_x, m_y}; }

private:
    std::int32_t m_i = -1;
    std::int32_t m_j = -1;
    VelkSurfaceGridPointDataEx m_data;
    double m_x = 0.0;
    double m_y = 0.0;
    bool m_isSet = false;
    bool m_inGrid = false;
};
