#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VelkSurfaceTinReaders.h"
#include "foundation/VelkBitArray.h"
#include "tin/VelkSurfaceTinImp.h"
#include "tin/VelkTinEdgeRecord.h"

// A grid becomes a TIN without any insertion: node (r, c) is point N0 + r nC + c, and the cell of
// rows r-1, r and columns c-1, c gets the triangles
//   A = (node(r-1, c-1), node(r, c-1), node(r-1, c)) and B = (node(r-1, c), node(r, c-1), node(r, c)),
// split on the diagonal node(r, c-1) - node(r-1, c). When the rows and columns run so that these
// come out clockwise, every triangle is written reversed (vertices 1 and 2, neighbours 0 and 2
// swapped), which keeps the numbering and the diagonal.

namespace {

using Status = VelkSurfaceStatus::Status;

// Consecutive no-data columns of one row.
struct GridRun {
    std::uint64_t first;
    std::uint64_t last;
    bool grouped = false;
};
using GridRunRows = std::map<std::uint64_t, std::vector<GridRun>>;

// An 8-connected group of no-data runs, as (row, run position) pairs.
struct GridRegion {
    std::vector<std::pair<std::uint64_t, std::size_t>> runs;
};

// Twice the signed area of cell triangle A from its three corners.
double cellTurn(const VelkSurfaceTinPoint& a, const VelkSurfaceTinPoint& b, const VelkSurfaceTinPoint& c)
{
    return (b.m_x - a.m_x) * (c.m_y - a.m_y) - (b.m_y - a.m_y) * (c.m_x - a.m_x);
}

class GridBuild {
public:
    GridBuild(VelkSurfaceTinImp& tin, VelkGridReader& reader) : m_tin(tin), m_reader(reader) {}
    Status run();

private:
    Status readNodes();
    void clearNewOwners(std::uint64_t points);
    std::uint32_t nodeOwner(std::uint64_t r, std::uint64_t c) const;
    void noteNoData(std::uint64_t r, std::uint64_t c);
    void noteValid(std::uint32_t point, const VelkSurfaceTinPoint& p);
    Status groupNoData();
    void growRegion(std::uint64_t row, std::size_t run, GridRegion& region);
    std::vector<std::uint32_t> regionPoints(const GridRegion& region) const;
    void writeCells();
    Status cutBorderRegions();
    int cellTrianglesAt(std::uint32_t point, std::uint32_t triangles[6]) const;
    bool anchorExtremes();
    bool anchorExtreme(std::uint32_t point);
    bool recomputeExtremes();
    std::int64_t eulerCharacteristicWithout(const std::vector<std::uint32_t>& removal);
    Status cutHoles();
    bool buildHoleOutline(const std::vector<std::uint32_t>& points, const std::vector<std::uint32_t>& around,
                          std::deque<VelkTinEdgeRecord>& loop);
    bool collectAround(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& around);
    std::uint32_t node(std::uint64_t r, std::uint64_t c) const
    {
        return m_firstPoint + static_cast<std::uint32_t>(r * m_columns + c);
    }
    std::uint32_t cellA(std::uint64_t r, std::uint64_t c) const
    {
        return m_firstTriangle + static_cast<std::uint32_t>((r - 1) * m_perRow + 2 * (c - 1));
    }

    VelkSurfaceTinImp& m_tin;
    VelkGridReader& m_reader;
    std::uint64_t m_columns = 0, m_rows = 0, m_perRow = 0;
    std::uint32_t m_firstPoint = 0, m_firstTriangle = 0;
    std::uint64_t m_noDataCount = 0;
    GridRunRows m_runs;
    std::vector<GridRegion> m_borderRegions, m_interiorRegions;
    bool m_anyValid = false;
    double m_minX = DBL_MAX, m_minY = DBL_MAX, m_minZ = DBL_MAX;
    double m_maxX = -DBL_MAX, m_maxY = -DBL_MAX, m_maxZ = -DBL_MAX;
    std::uint32_t m_extremes[5] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex, kNoIndex};
    // Twice the summed signed area of the A triangles whose nodes all hold data.
    double m_orientation = 0.0;
    bool m_reversed = false;
    // Whether the owners are written with the points: the cells then go in at the current
    // triangle count, as no earlier triangles are emptied first.
    bool m_ownersWithPoints = false;
};

Status GridBuild::run()
{
    m_columns = m_reader.numColumns();
    m_rows = m_reader.numRows();
    if (m_columns == 0 || m_rows == 0) return VelkSurfaceStatus::kInsufficientData;
    if (m_tin.getNumberOfPoints(0xFFFFFFFFu, nullptr, nullptr, nullptr) > 4) return VelkSurfaceStatus::kFailed;
    std::uint32_t ll;
    m_tin.getRangePoints(&ll, nullptr, nullptr, nullptr);
    if (ll == kNoIndex) m_tin.resetRangePoints();
    // The only triangles a TIN of range points can hold join them; the grid's ring replaces them
    // after reading, and emptying them clears every owner.
    const bool emptyFirst = m_tin.getNumberOfTriangles() > 0;
    m_ownersWithPoints = !emptyFirst && m_columns >= 2 && m_rows >= 2;
    m_perRow = 2 * (m_columns - 1);
    m_firstTriangle = m_tin.records().triangleCount();
    if (const Status st = readNodes(); st != VelkSurfaceStatus::kOk) return st;
    // Until the cells exist the owners written with the points name nothing: a build that ends
    // before them leaves the points without owners.
    const std::uint64_t total = m_columns * m_rows;
    if (!m_anyValid) {
        clearNewOwners(total);
        for (std::uint64_t k = 0; k < total; ++k)
            m_tin.setPointDeletedFlag(m_firstPoint + static_cast<std::uint32_t>(k), true);
        return VelkSurfaceStatus::kInsufficientData;
    }
    // One row or one column, whichever way the grid is turned, spans no cell.
    if (m_columns < 2 || m_rows < 2 || std::min(m_maxX - m_minX, m_maxY - m_minY) <= 0.0) {
        clearNewOwners(total);
        return VelkSurfaceStatus::kFailed;
    }
    if (const Status st = groupNoData(); st != VelkSurfaceStatus::kOk) {
        clearNewOwners(total);
        return st;
    }
    m_reversed = m_orientation < 0.0;
    if (emptyFirst) m_tin.emptyTriangles(true);
    writeCells();
    m_tin.setRange(m_minX, m_minY, m_minZ, m_maxX, m_maxY, m_maxZ);
    if (const Status st = cutBorderRegions(); st != VelkSurfaceStatus::kOk) return st;
    if (!m_tin.triangulateExteriorRegion(m_extremes[0], m_extremes[1], m_extremes[2], m_extremes[3], true))
        return VelkSurfaceStatus::kInvalidBoundary;
    if (const Status st = cutHoles(); st != VelkSurfaceStatus::kOk) return st;
    for (const auto* regions : {&m_borderRegions, &m_interiorRegions})
        for (const GridRegion& region : *regions)
            for (const std::uint32_t p : regionPoints(region)) m_tin.setPointDeletedFlag(p, true);
    return VelkSurfaceStatus::kOk;
}

Status GridBuild::readNodes()
{
    const std::uint64_t total = m_columns * m_rows;
    if (m_columns > 0x7FFFFFFFu || total / m_columns != m_rows || total >= 0x80000000u)
        return VelkSurfaceStatus::kFailed;
    m_reader.startOver();
    m_firstPoint = m_tin.records().pointCount();
    // Exactly the room needed: a growth of a large array would copy it and hold both at once.
    m_tin.records().reservePoints(m_firstPoint + total);
    // Each row is stored whole; the previous one stays for the orientation of the cells between.
    std::vector<VelkSurfaceTinPoint> records(m_columns), previous(m_columns);
    std::vector<std::uint8_t> previousValid(m_columns), valid(m_columns);
    for (std::uint64_t r = 0; r < m_rows; ++r) {
        bool atEnd = false;
        const KoArray<KoGePoint3d>* row = m_reader.nextRow(&atEnd);
        if (!row || row->length() < 0 || static_cast<std::uint64_t>(row->length()) < m_columns) {
            clearNewOwners(r * m_columns);
            return VelkSurfaceStatus::kFailed;
        }
        for (std::uint64_t c = 0; c < m_columns; ++c) {
            const KoGePoint3d& p = (*row)[static_cast<std::int32_t>(c)];
            records[c].setCoordinates(p.x, p.y, p.z);
            if (m_ownersWithPoints) records[c].m_owner = nodeOwner(r, c);
            valid[c] = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && m_reader.isValidPoint(p);
            if (r > 0 && c > 0 && previousValid[c - 1] && valid[c - 1] && previousValid[c])
                m_orientation += cellTurn(previous[c - 1], records[c - 1], previous[c]);
        }
        m_tin.records().appendPoints(records.data(), m_columns);
        for (std::uint64_t c = 0; c < m_columns; ++c) {
            if (valid[c])
                noteValid(node(r, c), records[c]);
            else
                noteNoData(r, c);
        }
        std::swap(previous, records);
        std::swap(previousValid, valid);
        // A reader that ends early would leave rows of blank records inside the cells.
        if (atEnd && r + 1 < m_rows) {
            clearNewOwners((r + 1) * m_columns);
            return VelkSurfaceStatus::kFailed;
        }
    }
    return VelkSurfaceStatus::kOk;
}

void GridBuild::clearNewOwners(std::uint64_t points)
{
    if (!m_ownersWithPoints) return;
    for (std::uint64_t k = 0; k < points; ++k)
        m_tin.pointRecord(m_firstPoint + static_cast<std::uint32_t>(k))->m_owner = kNoIndex;
}

// Node (r, c) lies on the B of the cell below-left of it, else on a triangle of the first row or
// column of cells.
std::uint32_t GridBuild::nodeOwner(std::uint64_t r, std::uint64_t c) const
{
    return r > 0 && c > 0 ? cellA(r, c) + 1 : r > 0 ? cellA(r, 1) : c > 0 ? cellA(1, c) + 1 : cellA(1, 1);
}

void GridBuild::noteNoData(std::uint64_t r, std::uint64_t c)
{
    ++m_noDataCount;
    std::vector<GridRun>& row = m_runs[r];
    if (!row.empty() && row.back().last + 1 == c)
        row.back().last = c;
    else
        row.push_back({c, c});
}

void GridBuild::noteValid(std::uint32_t point, const VelkSurfaceTinPoint& p)
{
    if (!m_anyValid) {
        m_anyValid = true;
        std::fill(std::begin(m_extremes), std::end(m_extremes), point);
    } else {
        // The extremes hold the least and greatest x and y so far: a node beats one only where it
        // reaches that extreme's side of them, ties included.
        if (p.m_x <= m_minX) m_tin.updateExtremePoint(m_extremes, 0, point);
        if (p.m_y <= m_minY) m_tin.updateExtremePoint(m_extremes, 1, point);
        if (p.m_x >= m_maxX) m_tin.updateExtremePoint(m_extremes, 2, point);
        if (p.m_y >= m_maxY) m_tin.updateExtremePoint(m_extremes, 3, point);
    }
    m_minX = std::min(m_minX, p.m_x), m_maxX = std::max(m_maxX, p.m_x);
    m_minY = std::min(m_minY, p.m_y), m_maxY = std::max(m_maxY, p.m_y);
    m_minZ = std::min(m_minZ, p.m_z), m_maxZ = std::max(m_maxZ, p.m_z);
}

// Regions that touch the outer rows or columns are cut from the edge; the others become holes.
Status GridBuild::groupNoData()
{
    for (auto& [r, runs] : m_runs) {
        const bool outerRow = r == 0 || r + 1 == m_rows;
        for (std::size_t k = runs.size(); k-- > 0;) {
            const GridRun& run = runs[k];
            if (run.grouped || !(outerRow || run.first == 0 || run.last + 1 == m_columns)) continue;
            m_borderRegions.emplace_back();
            growRegion(r, k, m_borderRegions.back());
        }
    }
    for (auto& [r, runs] : m_runs)
        for (std::size_t k = runs.size(); k-- > 0;) {
            if (runs[k].grouped) continue;
            m_interiorRegions.emplace_back();
            growRegion(r, k, m_interiorRegions.back());
        }
    std::uint64_t grouped = 0;
    for (const auto* regions : {&m_borderRegions, &m_interiorRegions})
        for (const GridRegion& region : *regions)
            for (const auto& [r, k] : region.runs) grouped += m_runs[r][k].last - m_runs[r][k].first + 1;
    return grouped == m_noDataCount ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

// Flood over runs of neighbouring rows whose columns overlap once widened by one column.
void GridBuild::growRegion(std::uint64_t row, std::size_t run, GridRegion& region)
{
    std::vector<std::pair<std::uint64_t, std::size_t>> work{{row, run}};
    m_runs[row][run].grouped = true;
    while (!work.empty()) {
        const auto [r, k] = work.back();
        work.pop_back();
        region.runs.emplace_back(r, k);
        const GridRun seed = m_runs[r][k];
        for (const std::int64_t step : {-1, 1}) {
            if ((step < 0 && r == 0) || (step > 0 && r + 1 == m_rows)) continue;
            const auto near = m_runs.find(r + step);
            if (near == m_runs.end()) continue;
            std::vector<GridRun>& runs = near->second;
            const std::uint64_t from = seed.first == 0 ? 0 : seed.first - 1;
            auto it = std::lower_bound(runs.begin(), runs.end(), from,
                                       [](const GridRun& g, std::uint64_t col) { return g.last < col; });
            for (; it != runs.end() && it->first <= seed.last + 1; ++it) {
                if (it->grouped) continue;
                it->grouped = true;
                work.emplace_back(near->first, static_cast<std::size_t>(it - runs.begin()));
            }
        }
    }
    std::sort(region.runs.begin(), region.runs.end());
}

std::vector<std::uint32_t> GridBuild::regionPoints(const GridRegion& region) const
{
    std::vector<std::uint32_t> points;
    for (const auto& [r, k] : region.runs) {
        const GridRun& run = m_runs.at(r)[k];
        for (std::uint64_t c = run.first; c <= run.last; ++c) points.push_back(node(r, c));
    }
    return points;
}

// The cells go in row by row, each record written once; every node gets an owner among them, here
// unless the owners went in with the points.
void GridBuild::writeCells()
{
    // The cells, the exterior ring (about one triangle per outline node) and the hole refills.
    const std::uint64_t cells = m_perRow * (m_rows - 1);
    const std::uint64_t extra = 2 * (m_columns + m_rows) + 8 * m_noDataCount + 64;
    m_tin.records().reserveTriangles(m_tin.records().triangleCount() + cells + extra);
    m_tin.records().prefaultTriangleAppends(cells);
    m_firstTriangle = m_tin.records().triangleCount();
    const auto perRow = static_cast<std::uint32_t>(m_perRow);
    std::vector<VelkSurfaceTinTriangle> row(m_perRow);
    const auto write = [this](VelkSurfaceTinTriangle& t, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                              std::uint32_t n0, std::uint32_t n1, std::uint32_t n2) {
        t.m_flags = 0;
        if (m_reversed) std::swap(b, c), std::swap(n0, n2);
        t.m_points[0] = a, t.m_points[1] = b, t.m_points[2] = c;
        t.m_neighbors[0] = n0, t.m_neighbors[1] = n1, t.m_neighbors[2] = n2;
    };
    for (std::uint64_t r = 1; r < m_rows; ++r) {
        for (std::uint64_t c = 1; c < m_columns; ++c) {
            const std::uint32_t a = cellA(r, c), b = a + 1;
            VelkSurfaceTinTriangle* pair = &row[2 * (c - 1)];
            write(pair[0], node(r - 1, c - 1), node(r, c - 1), node(r - 1, c), c > 1 ? a - 1 : kNoIndex, b,
                  r > 1 ? a - perRow + 1 : kNoIndex);
            write(pair[1], node(r - 1, c), node(r, c - 1), node(r, c), a, r + 1 < m_rows ? a + perRow : kNoIndex,
                  c + 1 < m_columns ? a + 2 : kNoIndex);
        }
        m_tin.records().appendTriangles(row.data(), m_perRow);
    }
    if (m_ownersWithPoints) return;
    for (std::uint64_t r = 0; r < m_rows; ++r)
        for (std::uint64_t c = 0; c < m_columns; ++c) m_tin.pointRecord(node(r, c))->m_owner = nodeOwner(r, c);
}

bool GridBuild::collectAround(const std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& around)
{
    std::vector<std::uint32_t> star;
    for (const std::uint32_t p : points) {
        if (m_tin.findAllTrianglesAtPoint(p, star) != VelkSurfaceStatus::kOk || star.empty()) return false;
        around.insert(around.end(), star.begin(), star.end());
    }
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());
    return true;
}

Status GridBuild::cutBorderRegions()
{
    if (m_borderRegions.empty()) return VelkSurfaceStatus::kOk;
    std::vector<std::uint32_t> removal;
    for (const GridRegion& region : m_borderRegions)
        if (!collectAround(regionPoints(region), removal)) return VelkSurfaceStatus::kFailed;
    std::sort(removal.begin(), removal.end());
    removal.erase(std::unique(removal.begin(), removal.end()), removal.end());
    // What is left must be one piece without holes.
    const bool oneDisc = eulerCharacteristicWithout(removal) == 1;
    m_tin.removeTriangles(removal);
    if (!anchorExtremes() && (!recomputeExtremes() || !anchorExtremes())) return VelkSurfaceStatus::kFailed;
    return oneDisc ? VelkSurfaceStatus::kOk : VelkSurfaceStatus::kFailed;
}

// The cell triangles that have node point as a vertex (at most six): the B of the cell of rows
// r-1, r and columns c-1, c; the B, then the A of the cell of rows r, r+1 and columns c-1, c; the
// A, then the B of the cell of rows r-1, r and columns c, c+1; the A of the cell of rows r, r+1
// and columns c, c+1; where those cells exist.
int GridBuild::cellTrianglesAt(std::uint32_t point, std::uint32_t triangles[6]) const
{
    const std::uint64_t at = point - m_firstPoint, r = at / m_columns, c = at % m_columns;
    int n = 0;
    const auto cellExists = [&](std::uint64_t row, std::uint64_t col) {
        return row >= 1 && row < m_rows && col >= 1 && col < m_columns;
    };
    if (cellExists(r, c)) triangles[n++] = cellA(r, c) + 1;
    if (cellExists(r + 1, c)) triangles[n++] = cellA(r + 1, c) + 1, triangles[n++] = cellA(r + 1, c);
    if (cellExists(r, c + 1)) triangles[n++] = cellA(r, c + 1), triangles[n++] = cellA(r, c + 1) + 1;
    if (cellExists(r + 1, c + 1)) triangles[n++] = cellA(r + 1, c + 1);
    return n;
}

bool GridBuild::anchorExtremes()
{
    for (int k = 0; k < 4; ++k)
        if (!anchorExtreme(m_extremes[k])) return false;
    return true;
}

// An extreme node that lost its owner takes a surviving cell triangle around it.
bool GridBuild::anchorExtreme(std::uint32_t point)
{
    if (m_tin.ownerTriangle(point) != kNoIndex) return true;
    std::uint32_t candidates[6];
    const int n = cellTrianglesAt(point, candidates);
    for (int k = 0; k < n; ++k) {
        const VelkSurfaceTinTriangle& t = *m_tin.triangleRecord(candidates[k]);
        if (t.m_points[0] == kNoIndex || t.findPointIndexFromPoint(point) >= 3) continue;
        m_tin.pointRecord(point)->m_owner = candidates[k];
        return true;
    }
    return false;
}

bool GridBuild::recomputeExtremes()
{
    VelkBitArray seen(m_tin.records().pointCount());
    std::vector<std::uint32_t> vertices;
    const std::uint32_t end = m_tin.records().triangleCount();
    for (std::uint32_t t = m_firstTriangle; t < end; ++t) {
        const VelkSurfaceTinTriangle& tri = *m_tin.triangleRecord(t);
        if (tri.m_points[0] == kNoIndex || m_tin.getDeletedFlag(t)) continue;
        for (const std::uint32_t v : tri.m_points)
            if (!seen[v]) seen.set(v, true), vertices.push_back(v);
    }
    if (vertices.empty()) return false;
    std::sort(vertices.begin(), vertices.end());
    std::fill(std::begin(m_extremes), std::end(m_extremes), vertices.front());
    for (const std::uint32_t v : vertices) m_tin.updateExtremePoints(m_extremes, v);
    return true;
}

// Vertices - edges + triangles of the cells left once the sorted removal is taken out, read
// while the cells are still whole: the whole grid of cells is one disc (1), and the removal takes
// its triangles, the edges none of whose triangles stay and the nodes none of whose triangles
// stay. An edge is counted once, at the lower of its two triangles.
std::int64_t GridBuild::eulerCharacteristicWithout(const std::vector<std::uint32_t>& removal)
{
    const auto removed = [&](std::uint32_t t) { return std::binary_search(removal.begin(), removal.end(), t); };
    std::int64_t edges = 0;
    std::vector<std::uint32_t> vertices;
    vertices.reserve(3 * removal.size());
    for (const std::uint32_t t : removal) {
        const VelkSurfaceTinTriangle& tri = *m_tin.triangleRecord(t);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t nb = tri.m_neighbors[k];
            if (nb == kNoIndex || (nb > t && removed(nb))) ++edges;
            vertices.push_back(tri.m_points[k]);
        }
    }
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    std::int64_t nodes = 0;
    for (const std::uint32_t v : vertices) {
        std::uint32_t around[6];
        const int n = cellTrianglesAt(v, around);
        if (std::all_of(around, around + n, removed)) ++nodes;
    }
    return 1 - nodes + edges - static_cast<std::int64_t>(removal.size());
}

// Each hole's star is cut out and its outline refilled with hidden triangles: by the scratch TIN,
// else by ear clipping. A hole that cannot be cut or refilled stays and fails the build.
Status GridBuild::cutHoles()
{
    Status status = VelkSurfaceStatus::kOk;
    for (const GridRegion& region : m_interiorRegions) {
        const std::vector<std::uint32_t> points = regionPoints(region);
        std::vector<std::uint32_t> around;
        if (!collectAround(points, around)) return VelkSurfaceStatus::kInvalidBoundary;
        std::deque<VelkTinEdgeRecord> loop;
        if (!buildHoleOutline(points, around, loop)) {
            status = VelkSurfaceStatus::kInvalidBoundary;
            continue;
        }
        m_tin.removeTriangles(around);
        const std::deque<VelkTinEdgeRecord> outline = loop;
        int filled = m_tin.fillPolygonByScratchTin(loop, nullptr, nullptr, true);
        if (filled == 1) {
            loop = outline;
            filled = m_tin.fillPolygonByEarClipping(loop, nullptr, nullptr, true, true);
        }
        if (filled != 0) status = VelkSurfaceStatus::kInvalidBoundary;
    }
    return status;
}

// The outline: the edges of the triangles just outside the star, facing it, chained so that each
// record ends where the one before starts (the hole on their right).
bool GridBuild::buildHoleOutline(const std::vector<std::uint32_t>& points, const std::vector<std::uint32_t>& around,
                                 std::deque<VelkTinEdgeRecord>& loop)
{
    const auto collected = [&](std::uint32_t t) { return std::binary_search(around.begin(), around.end(), t); };
    const auto inRegion = [&](std::uint32_t p) { return std::binary_search(points.begin(), points.end(), p); };
    std::unordered_map<std::uint32_t, VelkTinEdgeRecord> byEnd;
    for (const std::uint32_t t : around) {
        const VelkSurfaceTinTriangle tri = *m_tin.triangleRecord(t);
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t nb = tri.m_neighbors[e];
            if (nb != kNoIndex && collected(nb)) continue;
            if (!inRegion(tri.m_points[(e + 2) % 3])) continue;
            if (nb == kNoIndex) return false;
            const VelkTinEdgeRecord record(nb, m_tin.findEdgeFacingNeighbor(nb, t), &m_tin);
            if (!byEnd.emplace(record.end, record).second) return false;
        }
    }
    if (byEnd.size() < 3) return false;
    loop.push_back(byEnd.begin()->second);
    while (loop.size() < byEnd.size()) {
        // Closing before every record is used means more than one loop.
        if (loop.back().start == loop.front().end) return false;
        const auto next = byEnd.find(loop.back().start);
        if (next == byEnd.end()) return false;
        loop.push_back(next->second);
    }
    return loop.front().end == loop.back().start;
}

} // namespace

VelkSurfaceStatus::Status VelkSurfaceTinImp::createFromGrid(VelkGridReader* reader)
{
    if (!reader) return VelkSurfaceStatus::kFailed;
    return GridBuild(*this, *reader).run();
}
