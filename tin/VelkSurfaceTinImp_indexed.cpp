/*
 * Builds a TIN from meshes that arrive as points, triangles and neighbour links, keeping the
 * reader's indices as record numbers. Each of the two public entries empties the TIN and passes it
 * to a loader object that lives for that one call. Points are written first, because a triangle's
 * turn is judged on their coordinates, and a triangle's corners are stored before its links. The
 * links are then compared, either directly or by a final validation, blank triangle records are
 * freed, and the network is closed out to range points unless the reader supplied four of its own.
 * Bit arrays of the written records tie the passes together, since a second pass over the reader
 * is not trusted to name the same triangles.
 */
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <set>
#include <vector>

#include "VelkSurfaceReaders.h"
#include "VelkSurfaceTinReaders.h"
#include "foundation/VelkBitArray.h"
#include "foundation/VelkSurfaceProgressTask.h"
#include "platform/math/VelkGeUtils.h"
#include "platform/math/VelkLineCombine.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinIndexedBuild.h"
#include "tin/VelkTinPredicates.h"

// Loaders of meshes whose topology the host decided. Every index a reader hands over is checked
// against the records before it is used; any failure after the start empties the TIN.

namespace {

using Status = VelkSurfaceStatus::Status;

// The comparison is strict: a mesh of 400 faces loads with the progress flag off, one of 401 with
// it on.
constexpr std::uint32_t kProgressFromFaces = 400;
constexpr unsigned kReadingMeshText = 1019;
constexpr unsigned kLinkingText = 1009;
constexpr std::uint32_t kLineCombineHint = 47;

// Counts what the combiner delivers: the open edges of the faces joined into polylines.
struct BorderCount {
    std::uint32_t closed = 0;
    std::uint32_t open = 0;
    // The combiner hands back the pointer given to its constructor as data, so the BorderCount has
    // to outlive the combiner. The points are ignored; only whether the polyline closed matters.
    static std::int32_t count(KoArray<KoGePoint3d>&, bool closed, void* data)
    {
        auto* self = static_cast<BorderCount*>(data);
        ++(closed ? self->closed : self->open);
        return 0;
    }
};

// Faces read but not yet tested for their turn, with the corners they name. Their corner records
// load while the next faces are read, so a test does not wait for three far reads in turn. The
// faces are tested, and their corners take them as owners, in the order read: the first face
// that fails still decides the status, and each point keeps the last face read that names it.
class PendingFaceTurns {
public:
    // Also the fixed size of m_faces, so a batch needs no allocation.
    static constexpr std::uint32_t kCapacity = 32;

    PendingFaceTurns(VelkSurfaceTinImp& tin, const VelkSurfaceProgressTask& task) : m_tin(tin), m_task(task) {}

    bool full() const { return m_count == kCapacity; }
    // Needs a free slot and corners below the point count. Neither is checked here: readFaces
    // settles when full() holds and tests the corners before it pushes.
    void push(std::uint32_t tri, const std::uint32_t corners[3])
    {
        const VelkSurfaceTinFile& records = m_tin.records();
        Face& face = m_faces[m_count++];
        face.tri = tri;
        for (std::uint32_t k = 0; k < 3; ++k) {
            face.corners[k] = corners[k];
            // The second argument asks for the record with intent to write, because settle()
            // stores the owner in the same record whose coordinates it reads.
            __builtin_prefetch(records.pointsInUse() + corners[k], 1);
        }
    }
    // kNotCounterClockwise at the first face whose corners do not turn counter-clockwise, the
    // faces before it settled; else kOk, every face settled and ticked, none left pending.
    Status settle()
    {
        VelkSurfaceTinFile& records = m_tin.records();
        const VelkSurfaceTinPoint* points = records.pointsInUse();
        for (std::uint32_t k = 0; k < m_count; ++k) {
            const Face& face = m_faces[k];
            // The test below is written as a negated "greater than", so a result of exactly 0 or
            // one that is not a number fails as well, not just a negative one.
            const std::uint32_t* v = face.corners;
            // The turn validation tests, so that it need not read these corners again.
            if (!(VelkTinPredicates::twiceSignedArea(&points[v[0]].m_x, &points[v[1]].m_x, &points[v[2]].m_x) > 0.0))
                return VelkSurfaceStatus::kNotCounterClockwise;
            for (std::uint32_t c = 0; c < 3; ++c) records.point(v[c])->m_owner = face.tri;
            m_task.tick();
        }
        // Reached only when the whole batch passed. After a failure the batch stays as it is, and
        // readFaces returns the status at once without using it again.
        m_count = 0;
        return VelkSurfaceStatus::kOk;
    }

private:
    struct Face {
        std::uint32_t tri;
        std::uint32_t corners[3];
    };
    VelkSurfaceTinImp& m_tin;
    const VelkSurfaceProgressTask& m_task;
    Face m_faces[kCapacity];
    std::uint32_t m_count = 0;
};

// The three edge locks of a record in one write.
void setEdgeLocks(VelkSurfaceTinImp& tin, std::uint32_t tri, const bool locked[3])
{
    // The locks of edges 0, 1 and 2 are taken as three adjacent bits, so kLock0 * 7 masks them
    // together. With locks {true, false, true} the bits kLock0 and kLock0 << 2 are set, kLock0 <<
    // 1 is cleared, and the other flags of the record stay. Only this triangle's side of an edge
    // is written; its neighbour gets its own locks when its turn comes.
    constexpr std::uint32_t kLock0 = VelkSurfaceTinTriangle::kEdge0Locked;
    VelkSurfaceTinTriangle& record = *tin.triangleRecord(tri);
    std::uint32_t flags = record.m_flags & ~(kLock0 * 7);
    for (std::uint32_t e = 0; e < 3; ++e) flags |= locked[e] ? kLock0 << e : 0u;
    record.m_flags = flags;
}

// Loads a mesh whose outline must be one closed loop. The steps in run() depend on each other:
// faces are checked against the points read, links against the faces written, and the closing
// against the border counted while linking.
class FaceMeshLoad {
public:
    FaceMeshLoad(VelkSurfaceTinImp& tin, VelkPointAndFaceReader& reader) : m_tin(tin), m_reader(reader) {}
    Status run();

private:
    Status readPoints();
    Status readFaces();
    bool nextFacePoints(std::uint32_t& index, std::uint32_t corners[3]);
    bool faceInRange(std::uint32_t index, const std::uint32_t corners[3]);
    void writeFace(std::uint32_t index, const std::uint32_t corners[3]);
    Status linkFaces(BorderCount& border);
    Status closeToRange(const BorderCount& border);

    VelkSurfaceTinImp& m_tin;
    VelkPointAndFaceReader& m_reader;
    VelkTinIndexedExtent m_extent;
    // Marks the records a face was written to. linkFaces accepts no other record as a face or as a
    // neighbour.
    VelkBitArray m_created;
    // 0 means the reader named no highest index; faces then have no upper limit and records are
    // added as they come.
    std::uint32_t m_maxFaceIndex = 0;
    // A placeholder of size 0 until readFaces has allocated the triangles and knows their number.
    VelkTinNetworkMarks m_marks{0};
    bool m_progress = false;
};

// The first status other than kOk ends the load; the half-built network is left for the caller to
// empty.
Status FaceMeshLoad::run()
{
    m_progress = m_reader.numFaces() > kProgressFromFaces;
    if (const Status st = readPoints(); st != VelkSurfaceStatus::kOk) return st;
    if (const Status st = readFaces(); st != VelkSurfaceStatus::kOk) return st;
    BorderCount border;
    if (const Status st = linkFaces(border); st != VelkSurfaceStatus::kOk) return st;
    return closeToRange(border);
}

Status FaceMeshLoad::readPoints()
{
    const std::uint32_t maxIndex = m_reader.maxPointIndex();
    // A highest index of 9 asks for 10 records, 0 to 9, while 0 means no highest index was named
    // and the point count is used instead. The sum is made in 64 bits so that adding one cannot
    // wrap.
    const std::uint64_t count = maxIndex != 0 ? std::uint64_t{maxIndex} + 1 : m_reader.numPoints();
    if (!VelkTinIndexedBuild::allocatePoints(m_tin, count)) return VelkSurfaceStatus::kCannotAddRecord;
    const VelkSurfaceProgressTask task(m_progress, kReadingMeshText, m_reader.numFaces() + m_reader.numPoints());
    m_reader.startOverPoints();
    double x, y, z;
    std::uint32_t index;
    while (m_reader.nextPoint(nullptr)) {
        if (!m_reader.currentPoint(x, y, z, index)) continue;
        if (maxIndex != 0 && index > maxIndex) return VelkSurfaceStatus::kFailed;
        // Matters when no highest index was named: indices may then have gaps and run past the
        // number of points.
        if (!VelkTinIndexedBuild::growPointsTo(m_tin, index)) return VelkSurfaceStatus::kCannotAddRecord;
        m_tin.setCoordinates(index, x, y, z);
        task.tick();
    }
    return VelkSurfaceStatus::kOk;
}

// Writes each face at once but tests its turn later, in batches. The corners are range-checked
// before the write, so a record never holds a corner index beyond the points.
Status FaceMeshLoad::readFaces()
{
    m_maxFaceIndex = m_reader.maxFaceIndex();
    const std::uint64_t count = m_maxFaceIndex != 0 ? std::uint64_t{m_maxFaceIndex} + 1 : m_reader.numFaces();
    if (!VelkTinIndexedBuild::allocateTriangles(m_tin, count)) return VelkSurfaceStatus::kCannotAddRecord;
    m_marks = VelkTinNetworkMarks(m_tin.records().triangleCount());
    const VelkSurfaceProgressTask task(m_progress, kReadingMeshText, 0);
    m_created.resize(m_tin.records().triangleCount());
    PendingFaceTurns pending(m_tin, task);
    m_reader.startOverFaces();
    std::uint32_t index, corners[3];
    while (nextFacePoints(index, corners)) {
        const bool inRange = faceInRange(index, corners);
        // A face that fails, or needs records appended, waits until every face before it turned right.
        if (!inRange || index >= m_tin.records().triangleCount() || pending.full())
            if (const Status turn = pending.settle(); turn != VelkSurfaceStatus::kOk) return turn;
        if (!inRange) return VelkSurfaceStatus::kFailed;
        if (!VelkTinIndexedBuild::growTrianglesTo(m_tin, index)) return VelkSurfaceStatus::kCannotAddRecord;
        writeFace(index, corners);
        pending.push(index, corners);
    }
    // Tests the faces still waiting when the reader runs out. With 70 faces and no records to
    // append, the loop settles at the 33rd and the 65th face and the last 6 are settled here; a
    // mesh of 20 faces is tested here alone.
    return pending.settle();
}

// The next face whose points the reader gives: false after the last.
bool FaceMeshLoad::nextFacePoints(std::uint32_t& index, std::uint32_t corners[3])
{
    // A face whose points cannot be read is passed over and stays unmarked in m_created. If
    // linkFaces meets that index again and no other face filled it, the load fails there.
    while (m_reader.nextFace(index))
        if (m_reader.currentFacePoints(corners[0], corners[1], corners[2])) return true;
    return false;
}

bool FaceMeshLoad::faceInRange(std::uint32_t index, const std::uint32_t corners[3])
{
    // Taken from the records rather than from the reader, so points appended during readPoints
    // count as well.
    const std::uint32_t points = m_tin.records().pointCount();
    return (m_maxFaceIndex == 0 || index <= m_maxFaceIndex) && corners[0] < points && corners[1] < points &&
           corners[2] < points;
}

// Corners and visibility into the face's record; the corners' owners wait for the turn test.
void FaceMeshLoad::writeFace(std::uint32_t index, const std::uint32_t corners[3])
{
    VelkSurfaceTinTriangle& record = *m_tin.triangleRecord(index);
    std::copy(corners, corners + 3, record.m_points);
    m_tin.updateRangeTriangleBit(index, record);
    m_created.set(index, true);
    std::uint32_t unused;
    bool visible;
    // The record stores the opposite of what the reader reports, hence the negation. When the
    // reader gives no visibility, the flag is left as it was.
    if (m_reader.currentFaceVisible(unused, visible)) m_tin.setDeletedFlag(index, !visible);
}

// Neighbours and locks; a neighbour 0 is none, and that edge joins the border.
Status FaceMeshLoad::linkFaces(BorderCount& border)
{
    // Declared outside the block so that it outlives the progress task and can be flushed once the
    // last face has been linked.
    VelkLineCombine combine(&BorderCount::count, &border, kLineCombineHint);
    {
        const VelkSurfaceProgressTask task(m_progress, kLinkingText, m_reader.numFaces());
        const std::uint32_t triangles = m_tin.records().triangleCount();
        m_reader.startOverFaces();
        std::uint32_t index, n[3];
        bool locked[3];
        while (m_reader.nextFace(index)) {
            // The faces are read a second time here, and nothing forces the reader to repeat
            // itself, so an index that was not written in the first pass ends the load.
            if (index >= triangles || index >= m_created.size() || !m_created[index])
                return VelkSurfaceStatus::kCannotAddRecord;
            if (!m_reader.currentFaceNeighbors(n[0], n[1], n[2]) ||
                !m_reader.currentFaceLockedEdges(locked[0], locked[1], locked[2]))
                return VelkSurfaceStatus::kFailed;
            setEdgeLocks(m_tin, index, locked);
            for (std::uint32_t e = 0; e < 3; ++e) {
                // Because 0 stands for no neighbour, a face with index 0 cannot be named as one.
                // The value is turned into kNoIndex before it is stored, since 0 is a valid record
                // number in the TIN.
                if (n[e] == 0) {
                    n[e] = kNoIndex;
                    KoGePoint3d p, q;
                    m_tin.endPointsOfEdge(index, e, p, q);
                    combine.go(p, q);
                } else if (n[e] >= m_created.size() || !m_created[n[e]]) {
                    return VelkSurfaceStatus::kFailed;
                }
            }
            m_marks.setAllNeighbors(m_tin, index, n);
            task.tick();
        }
    }
    // Has to come before the counts are read: closeToRange decides on them right after this method
    // returns.
    combine.flush(true);
    return VelkSurfaceStatus::kOk;
}

// Accepts one closed outline and nothing else. A ring-shaped mesh has an outer and an inner loop,
// so closed is 2 and it is refused, as is a mesh with no border at all. The link comparison comes
// before anything that relies on the links.
Status FaceMeshLoad::closeToRange(const BorderCount& border)
{
    if (border.closed != 1 || border.open != 0) return VelkSurfaceStatus::kBoundaryNotSimple;
    if (!VelkTinIndexedBuild::linksAgree(m_tin)) return VelkSurfaceStatus::kInconsistentTopology;
    VelkTinIndexedBuild::freeBlankTriangles(m_tin, m_marks);
    // Measured before the range points are set, so that they cannot widen the extent of the mesh.
    m_extent.trackNetworkPoints(m_tin);
    m_tin.resetRangePoints();
    // Every face written was tested for its turn as the validation tests it, on the corners it
    // keeps, and linksAgree passed over their links; the range points are new records, so no
    // corner moved.
    if (!VelkTinIndexedBuild::closeToRange(m_tin, m_extent, &m_created))
        return VelkSurfaceStatus::kInconsistentTopology;
    return VelkSurfaceStatus::kOk;
}

// The reader's type numbers; 0 keeps the type 2 of a new record.
void applyReaderPointType(VelkSurfaceTinPoint& record, int readerType)
{
    // The reader's 1, 2, 4 and 8 each have a type of their own; any other number except 0, such as
    // 3 or 16, becomes kAddedPoint.
    VelkSurfacePoint::VelkSurfacePointType type;
    switch (readerType) {
    case 0:
        return;
    case 1:
        type = VelkSurfacePoint::kRangePoint;
        break;
    case 2:
        type = VelkSurfacePoint::kPointType4;
        break;
    case 4:
        type = VelkSurfacePoint::kPointType8;
        break;
    case 8:
        type = VelkSurfacePoint::kGridPoint;
        break;
    default:
        type = VelkSurfacePoint::kAddedPoint;
        break;
    }
    // Built only to obtain the flag bits of the type. Masking both sides replaces the type and
    // keeps the record's remaining flags.
    const VelkSurfacePoint word(type);
    record.m_flags =
        (record.m_flags & ~VelkSurfaceTinPoint::kTypeMask) | (word.flagWord() & VelkSurfaceTinPoint::kTypeMask);
}

// Loads triangles whose reader marks absent values with kNoIndex instead of 0. Unlike FaceMeshLoad
// it adds no records while reading, skips indices beyond those allocated, and fills inner holes
// instead of refusing them.
class TriangleMeshLoad {
public:
    TriangleMeshLoad(VelkSurfaceTinImp& tin, VelkIndexedPointAndTriangleReader& reader) : m_tin(tin), m_reader(reader)
    {
    }
    Status run();

private:
    Status allocate();
    Status readPoints(const VelkSurfaceProgressTask& task);
    // Both passes: the vertices (checked, counter-clockwise unless the range points were given),
    // then the neighbours and locks; either or both at once.
    Status readTriangles(bool vertices, bool links, bool checkCcw, const VelkSurfaceProgressTask& task);
    Status withGivenRange();
    Status withoutGivenRange();
    void collectRangeCandidates();
    Status fillHoles();

    VelkSurfaceTinImp& m_tin;
    VelkIndexedPointAndTriangleReader& m_reader;
    // kNoIndex means the reader named no highest index; the counts it reports then decide the
    // allocation.
    std::uint32_t m_maxPoint = kNoIndex, m_maxTriangle = kNoIndex;
    // Fixed once allocate() is done, and the limit for the point and triangle indices read
    // afterwards.
    std::uint32_t m_pointRecords = 0, m_triangleRecords = 0;
    // A set, so a range point delivered twice counts once towards the four that withGivenRange
    // needs.
    std::set<std::uint32_t> m_givenRange;
    // Holds at most four points, in ascending index order.
    std::vector<std::uint32_t> m_candidates;
    VelkTinIndexedExtent m_extent;
    VelkBitArray m_filled;
    // Like m_marks, of size 0 until allocate() knows the number of triangle records.
    VelkTinOwnerLog m_owners{0};
    VelkTinNetworkMarks m_marks{0};
    bool m_progress = false;
};

Status TriangleMeshLoad::run()
{
    if (const Status st = allocate(); st != VelkSurfaceStatus::kOk) return st;
    m_progress = m_reader.numTriangles() > kProgressFromFaces;
    {
        const VelkSurfaceProgressTask task(m_progress, kReadingMeshText,
                                           m_reader.numTriangles() + m_reader.numPoints());
        if (const Status st = readPoints(task); st != VelkSurfaceStatus::kOk) return st;
    }
    // Only exactly four distinct range points take the direct route. With three or five the load
    // goes on as if none had been given, and range points are chosen afterwards.
    return m_givenRange.size() == 4 ? withGivenRange() : withoutGivenRange();
}

// Four spare point records beyond the reader's, for range points.
Status TriangleMeshLoad::allocate()
{
    m_maxPoint = m_reader.maxPointIndex();
    m_maxTriangle = m_reader.maxTriangleIndex();
    // A highest index of 9 gives 10 points, and 14 records are requested with the four spare ones.
    // Both sums are made in 64 bits, so a very large index cannot wrap to a small allocation.
    const std::uint64_t points = m_maxPoint != kNoIndex ? std::uint64_t{m_maxPoint} + 1 : m_reader.numPoints();
    const std::uint64_t triangles =
        m_maxTriangle != kNoIndex ? std::uint64_t{m_maxTriangle} + 1 : m_reader.numTriangles();
    if (!VelkTinIndexedBuild::allocatePoints(m_tin, points + 4) ||
        !VelkTinIndexedBuild::allocateTriangles(m_tin, triangles))
        return VelkSurfaceStatus::kCannotAddRecord;
    m_pointRecords = m_tin.records().pointCount();
    m_triangleRecords = m_tin.records().triangleCount();
    m_owners = VelkTinOwnerLog(m_triangleRecords);
    m_marks = VelkTinNetworkMarks(m_triangleRecords);
    m_filled.resize(m_triangleRecords);
    return VelkSurfaceStatus::kOk;
}

// A point whose index the reader leaves unset, or one beyond the records, is skipped; one past the
// highest index the reader named is an inconsistent reader.
Status TriangleMeshLoad::readPoints(const VelkSurfaceProgressTask& task)
{
    m_reader.startOverPoints();
    double x = 0.0, y = 0.0, z = 0.0;
    int type = 0;
    while (m_reader.nextPoint()) {
        // Reset for each point, so that an index the reader leaves unset is recognised and the one
        // of the point before is not used again.
        std::uint32_t index = kNoIndex;
        if (!m_reader.currentPoint(index, x, y, z, type) || index == kNoIndex) continue;
        if (m_maxPoint != kNoIndex && index > m_maxPoint) return VelkSurfaceStatus::kFailed;
        if (index >= m_pointRecords) continue;
        VelkSurfaceTinPoint& record = *m_tin.pointRecord(index);
        record.setCoordinates(x, y, z);
        applyReaderPointType(record, type);
        if (type == 1) m_givenRange.insert(index);
        task.tick();
    }
    return VelkSurfaceStatus::kOk;
}

// The flags choose the work. With given range points one pass does vertices and links together;
// otherwise a first pass writes the vertices and a second the links, with owners and range
// candidates settled in between.
Status TriangleMeshLoad::readTriangles(bool vertices, bool links, bool checkCcw, const VelkSurfaceProgressTask& task)
{
    VelkIndexedTriangle record{{kNoIndex, kNoIndex, kNoIndex}, {kNoIndex, kNoIndex, kNoIndex}, true, {}};
    // Can be held for the whole loop because no point records are added in it.
    const VelkSurfaceTinPoint* coordinates = m_tin.records().pointsInUse();
    m_reader.startOverTriangles();
    std::uint32_t index;
    while (m_reader.nextTriangle()) {
        index = kNoIndex;
        if (!m_reader.currentTriangle(index, record) || index == kNoIndex) continue;
        if (m_maxTriangle != kNoIndex && index > m_maxTriangle) return VelkSurfaceStatus::kFailed;
        if (index >= m_triangleRecords) continue;
        if (vertices) {
            const std::uint32_t* v = record.point;
            if (v[0] >= m_pointRecords || v[1] >= m_pointRecords || v[2] >= m_pointRecords)
                return VelkSurfaceStatus::kFailed;
            // Has to run before the bit is set on the next line: the last argument tells the log
            // whether this record already held a triangle, as happens when the reader delivers an
            // index twice.
            m_owners.setPoints(m_tin, index, v, m_filled[index]);
            m_filled.set(index, true);
            m_tin.setDeletedFlag(index, !record.visible);
            if (checkCcw && !VelkGeUtils::pointsInCcwOrder(coordinates[v[0]], coordinates[v[1]], coordinates[v[2]], 0.0))
                return VelkSurfaceStatus::kNotCounterClockwise;
        }
        if (links) {
            // Holds trivially when the vertices were written just above. In a separate link pass
            // it stops a triangle that the first pass did not deliver.
            if (index >= m_filled.size() || !m_filled[index]) return VelkSurfaceStatus::kFailed;
            // Only the range is checked, because in a combined pass a neighbour may come later in
            // the reader. Whether the two sides agree is tested once everything is read.
            for (const std::uint32_t nb : record.neighbour)
                if (nb != kNoIndex && nb >= m_triangleRecords) return VelkSurfaceStatus::kFailed;
            setEdgeLocks(m_tin, index, record.locked);
            m_marks.setAllNeighbors(m_tin, index, record.neighbour);
        }
        task.tick();
    }
    return VelkSurfaceStatus::kOk;
}

Status TriangleMeshLoad::withGivenRange()
{
    {
        const VelkSurfaceProgressTask task(m_progress, kReadingMeshText, 0);
        if (const Status st = readTriangles(true, true, false, task); st != VelkSurfaceStatus::kOk) return st;
    }
    // The loops below tell used points from unused ones by their owner, so the owners must be
    // written first.
    m_owners.writeOwners(m_tin);
    // Marks every point record without a triangle as deleted, which includes spare records that
    // stayed unused.
    for (std::uint32_t p = 0; p < m_pointRecords; ++p)
        if (m_tin.ownerTriangle(p) == kNoIndex && !m_tin.pointRecord(p)->getDeletedFlag())
            m_tin.setPointDeletedFlag(p, true);
    // No walk runs before the validation, which refuses links that disagree.
    VelkTinIndexedBuild::freeBlankTriangles(m_tin, m_marks);
    std::uint32_t range[4];
    std::copy(m_givenRange.begin(), m_givenRange.end(), range);
    // A range point that no triangle uses cannot bound the network, so the load fails before the
    // range is set.
    for (const std::uint32_t r : range)
        if (m_tin.ownerTriangle(r) == kNoIndex) return VelkSurfaceStatus::kFailed;
    // The set yields the points in index order, which says nothing about where they lie.
    m_tin.sortRangePoints(range);
    m_tin.setRangePoints(range[0], range[1], range[2], range[3], true);
    // On this route neither the turn of the triangles nor their links have been checked so far, so
    // the outcome rests on this validation.
    return m_tin.validate(nullptr) ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

Status TriangleMeshLoad::withoutGivenRange()
{
    {
        const VelkSurfaceProgressTask task(m_progress, kReadingMeshText, 0);
        if (const Status st = readTriangles(true, false, true, task); st != VelkSurfaceStatus::kOk) return st;
    }
    m_owners.writeOwners(m_tin);
    // Needs the owners just written, since a candidate is a point without one.
    collectRangeCandidates();
    m_extent.trackNetworkPoints(m_tin);
    {
        const VelkSurfaceProgressTask task(m_progress, kLinkingText, m_reader.numTriangles());
        if (const Status st = readTriangles(false, true, false, task); st != VelkSurfaceStatus::kOk) return st;
    }
    // Compared before the steps that work on the links, such as the hole filling below.
    if (!VelkTinIndexedBuild::linksAgree(m_tin)) return VelkSurfaceStatus::kFailed;
    VelkTinIndexedBuild::freeBlankTriangles(m_tin, m_marks);
    // Without any network point there is no extreme for fillHoles to start from.
    if (!m_extent.any) return VelkSurfaceStatus::kFailed;
    if (const Status st = fillHoles(); st != VelkSurfaceStatus::kOk) return st;
    // Usually the spare records supply these. There can be fewer than four when the reader names
    // no highest index and its triangles use the spare records too; the range points then come
    // from resetRangePoints.
    if (m_candidates.size() == 4) {
        for (const std::uint32_t c : m_candidates) applyReaderPointType(*m_tin.pointRecord(c), 1);
        m_tin.setRangePoints(m_candidates[0], m_candidates[1], m_candidates[2], m_candidates[3], true);
    } else {
        m_tin.resetRangePoints();
    }
    return VelkTinIndexedBuild::closeToRange(m_tin, m_extent) ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

// Points no triangle uses: the first four are kept for range points, the others deleted.
void TriangleMeshLoad::collectRangeCandidates()
{
    // Goes upwards, so unused points of the reader are taken before the spare records. If records
    // 0 to 13 exist and 2, 5 and 10 to 13 are unused, then 2, 5, 10 and 11 are kept and 12 and 13
    // deleted.
    for (std::uint32_t p = 0; p < m_pointRecords; ++p) {
        if (m_tin.ownerTriangle(p) != kNoIndex) continue;
        if (m_candidates.size() < 4)
            m_candidates.push_back(p);
        else
            m_tin.setPointDeletedFlag(p, true);
    }
}

Status TriangleMeshLoad::fillHoles()
{
    // Uses the first extreme of the extent, so m_extent must have been tracked and found non-empty
    // before.
    return VelkTinIndexedBuild::fillInnerBorderLoops(m_tin, m_extent.extremes[0]) ? VelkSurfaceStatus::kOk
                                                                                  : VelkSurfaceStatus::kFailed;
}

} // namespace

// A null reader or a TIN with more than two triangles is refused before anything is emptied, so
// the existing network survives such a call. Once loading has begun the old content is gone,
// whatever the status.
VelkSurfaceStatus::Status VelkSurfaceTinImp::addPointsAndFaces(VelkPointAndFaceReader* reader)
{
    if (!reader || getNumberOfTriangles() > 2) return VelkSurfaceStatus::kFailed;
    emptyAll(false, false);
    const Status status = FaceMeshLoad(*this, *reader).run();
    if (status != VelkSurfaceStatus::kOk) emptyAll(false, false);
    return status;
}

// Refuses and empties under the same conditions as addPointsAndFaces. The second emptyAll drops a
// partly written network, so the caller gets either a complete mesh or an emptied TIN.
VelkSurfaceStatus::Status VelkSurfaceTinImp::createFromPointsAndTriangles(VelkIndexedPointAndTriangleReader* reader)
{
    if (!reader || getNumberOfTriangles() > 2) return VelkSurfaceStatus::kFailed;
    emptyAll(false, false);
    const Status status = TriangleMeshLoad(*this, *reader).run();
    if (status != VelkSurfaceStatus::kOk) emptyAll(false, false);
    return status;
}
