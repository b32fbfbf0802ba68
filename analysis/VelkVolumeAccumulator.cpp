#include "analysis/VelkVolumeAccumulator.h"

#include <algorithm>

#include "analysis/VelkPolygonTriangleClassifier.h"

#include "platform/math/VelkClipTriangleToPolygons.h"

namespace {

// d lies strictly between the two elevations: an end on the datum does not make a crossing.
bool crossesDatum(double za, double zb, double d)
{
    return (za < d && d < zb) || (zb < d && d < za);
}

// The vertex (0, 1, 2) through which a triangle with a crossing edge is split at the datum: it lies
// alone on its side, and the cut runs to the datum points on its two edges (one of them may be the
// other vertex itself when that vertex lies on the datum).
int splitApex(bool e12, bool e23, double z1, double d)
{
    if (e12 && e23) return 1;
    if (e12) return 0;
    if (e23) return z1 == d ? 1 : 2;
    return 2; // only P1-P3 crosses: P2 lies on the datum
}

} // namespace

VelkVolumeAccumulator::VelkVolumeAccumulator() = default;

VelkVolumeAccumulator::~VelkVolumeAccumulator() = default;

std::unique_ptr<VelkVolumeAccumulator> VelkVolumeAccumulator::create()
{
    return std::unique_ptr<VelkVolumeAccumulator>(new VelkVolumeAccumulator());
}

std::unique_ptr<VelkVolumeAccumulator> VelkVolumeAccumulator::createClipped(const KoArray<KoGePoint3d>& boundary)
{
    auto accumulator = create();
    if (boundary.length() == 0) return accumulator;
    accumulator->m_clipper =
        std::make_unique<VelkClipTriangleToPolygons>(boundary, &addClippedPiece, accumulator.get(), true);
    if (accumulator->m_clipper->isValid()) {
        accumulator->m_classifier = std::make_unique<VelkPolygonTriangleClassifier>(boundary);
        if (!accumulator->m_classifier->isValid()) accumulator->m_classifier.reset();
    }
    return accumulator;
}

void VelkVolumeAccumulator::addTriangle(const KoGePoint3d& p1, const KoGePoint3d& p2, const KoGePoint3d& p3)
{
    if (!m_clipper) {
        m_sums += triangleVolumes(p1, p2, p3);
        return;
    }
    if (m_classifier) {
        // A triangle the boundary misses counts whole or not at all, as its clipped pieces would.
        switch (m_classifier->classify(p1, p2, p3)) {
        case VelkPolygonTriangleClassifier::Relation::kInside:
            m_sums += triangleVolumes(p1, p2, p3);
            return;
        case VelkPolygonTriangleClassifier::Relation::kOutside:
            return;
        case VelkPolygonTriangleClassifier::Relation::kMayMeetBorder:
            break;
        }
    }
    // The clipper hands counter-clockwise pieces whatever the triangle's turn: the pieces of a
    // clockwise triangle are subtracted, so that its parts count negative as it would whole.
    m_pieceSign = (p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x) < 0.0 ? -1.0 : 1.0;
    (void)m_clipper->clipTriangle(p1, p2, p3);
}

bool VelkVolumeAccumulator::addClippedPiece(KoArray<KoGePoint3d>& piece, void* accumulator)
{
    auto& self = *static_cast<VelkVolumeAccumulator*>(accumulator);
    std::int32_t count = piece.length();
    if (count > 1 && piece[count - 1].isEqualTo(piece[0])) --count;
    for (std::int32_t k = 1; k + 1 < count; ++k) {
        VelkVolumeSums fan = self.triangleVolumes(piece[0], piece[k], piece[k + 1]);
        if (self.m_pieceSign < 0.0) fan = {-fan.net, -fan.below, -fan.above, -fan.planArea};
        self.m_sums += fan;
    }
    return true;
}

VelkVolumeSums VelkVolumeAccumulator::triangleVolumes(const KoGePoint3d& p1, const KoGePoint3d& p2,
                                                      const KoGePoint3d& p3) const
{
    const double d = m_datum;
    const double planArea = ((p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x)) * 0.5;
    // Heights over the datum first: the mean of the elevations would lose the small differences of a
    // surface lying high above the coordinate origin.
    const double h1 = p1.z - d, h2 = p2.z - d, h3 = p3.z - d;
    const double net = (h1 + h2 + h3) / 3.0 * planArea;
    // An edge crosses the datum exactly when one vertex lies strictly below it and one strictly above.
    const double lowest = std::min(std::min(h1, h2), h3), highest = std::max(std::max(h1, h2), h3);
    if (!(lowest < 0.0 && highest > 0.0)) {
        // One side only; vertices on the datum belong to neither, so a flat triangle on it counts as above.
        if (lowest < 0.0) return {net, -net, 0.0, planArea};
        return {net, 0.0, net, planArea};
    }
    const bool e12 = crossesDatum(p1.z, p2.z, d), e23 = crossesDatum(p2.z, p3.z, d);
    const KoGePoint3d* corners[3] = {&p1, &p2, &p3};
    const int apex = splitApex(e12, e23, p1.z, d);
    const KoGePoint3d& q = *corners[apex];
    const KoGePoint3d& r1 = *corners[(apex + 1) % 3];
    const KoGePoint3d& r2 = *corners[(apex + 2) % 3];
    // The datum points q + t (r - q) cut off the sub-triangle at the apex; (q, r1, r2) runs the
    // triangle's way, so its plan area is t1 t2 times the triangle's, and its mean height a third of
    // the apex's (both other corners lie on the datum).
    const double t1 = (d - q.z) / (r1.z - q.z);
    const double t2 = (d - q.z) / (r2.z - q.z);
    const double apexVolume = (q.z - d) / 3.0 * (t1 * t2 * planArea);
    // The rest of the triangle takes the remainder of the net volume, so that above - below = net.
    if (q.z >= d) return {net, apexVolume - net, apexVolume, planArea};
    return {net, -apexVolume, net - apexVolume, planArea};
}
