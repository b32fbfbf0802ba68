#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VelkSurface.h"
#include "analysis/VelkSurfaceImpEnumContoursData.h"
#include "platform/math/VelkLineCombine.h"

struct VelkSurfaceContoursParams;

// What the filter of joined polylines needs of a request.
struct VelkContourFilterContext {
    double base = 0.0;
    double interval = 0.0;
    std::uint32_t minorsPerMajor = 0;
    std::vector<double> specificElevations;
    VelkSurface::ContourCallback insideCallback = nullptr;
    void* insideData = nullptr;
    VelkSurface::ContourCallback outsideCallback = nullptr;
    void* outsideData = nullptr;
    VelkSurfaceImp* surface = nullptr;
    std::uint32_t options = 0;
    double minimumArea = 0.0;
};

// Clips each level's segments to the request's polygons, joins them into polylines and hands every
// polyline through the filter to its callback, level by level in ascending order. True when every
// level was reported; false when a callback asked to stop (after that level).
bool joinContourSegments(const std::vector<VelkSurfaceContourLevel>& levels, const VelkSurfaceContoursParams& request);

// What joinContourSegments does for one level at a time, with the request's clippers made once: a
// driver that joins levels on several threads keeps one per thread (the clippers are rewired for
// every level). The request must outlive it.
class VelkContourLevelJoiner {
public:
    explicit VelkContourLevelJoiner(const VelkSurfaceContoursParams& request);
    ~VelkContourLevelJoiner();
    VelkContourLevelJoiner(const VelkContourLevelJoiner&) = delete;
    VelkContourLevelJoiner& operator=(const VelkContourLevelJoiner&) = delete;

    // Joins one level; its polylines go to the request's callbacks, with insideData and outsideData
    // as their data. False when a callback asked to stop.
    bool joinLevel(const VelkSurfaceContourLevel& level, void* insideData, void* outsideData);

    // The request's clippers, known only to the joining code.
    struct Clippers;

private:
    std::unique_ptr<Clippers> m_clippers;
    VelkContourFilterContext m_context;
};

// Fills base, interval, minors per major and the specific elevations from the request.
void initContourFilterContext(VelkContourFilterContext& context, const VelkSurfaceContoursParams& request);

// z lies on a major level: within the major tolerance of base + k x (minors + 1) x interval.
bool isMajorContour(const VelkContourFilterContext& context, double z);

// Drops a small closed polyline (area filter), flags it and calls the callback: 0 to go on, 1 when
// the callback asked to stop. Nothing is reported without a callback.
std::int32_t filterContour(const KoArray<KoGePoint3d>& polyline, bool closed, const VelkContourFilterContext& context,
                           VelkSurface::ContourCallback callback, void* data);
// The joiner callbacks: filterContour with the inside or the outside callback of the context.
std::int32_t filterInsideContour(KoArray<KoGePoint3d>& polyline, bool closed, void* context);
std::int32_t filterOutsideContour(KoArray<KoGePoint3d>& polyline, bool closed, void* context);

// The clipper callback: hands the piece to the joiner given as data. Always true.
bool clipSegmentToLineCombine(const KoGePoint3d& start, const KoGePoint3d& end, void* combiner);

// A joiner that keeps duplicate segments and leaves open polylines open, delivering to callback.
std::unique_ptr<VelkLineCombine> makeContourLineCombine(VelkLineCombine::Callback callback, void* data);
