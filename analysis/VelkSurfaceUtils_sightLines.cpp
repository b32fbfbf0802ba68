// Sight-line obstruction on one surface and over a stack of surfaces.
#include <cmath>

#include "VelkSurfaceUtils.h"
#include "analysis/VelkSightLineCheck.h"
#include "platform/geometry/KoGeTol.h"

namespace {

bool isFinitePoint(const KoGePoint3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double planDistance(const KoGePoint3d& a, const KoGePoint3d& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Compared axis by axis, so every coordinate may be off by tol and the points still count as
// equal.
bool differsBeyond(const KoGePoint3d& a, const KoGePoint3d& b, double tol)
{
    return std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol || std::fabs(a.z - b.z) > tol;
}

} // namespace

bool VelkSurfaceUtils::getFirstObstructPointsAlongLines(VelkSurface* surface, const KoGePoint3d& from,
                                                        const KoGePoint3d& to, KoGePoint3d& firstObstruct,
                                                        std::list<std::pair<KoGePoint3d, KoGePoint3d>>& gaps)
{
    // Cleared before the checks, so a failed call leaves gaps empty and firstObstruct untouched.
    gaps.clear();
    if (!isFinitePoint(from) || !isFinitePoint(to)) return false;
    KoArray<KoGePoint3d> samples, observers;
    samples.append(from);
    observers.append(to);
    VelkSightLineOutcome outcome;
    if (!VelkSightLineCheck::checkSightLines(surface, {&samples, false, &observers, from, to}, outcome)) return false;
    // One sample and one observer go in, so the only sight line's result is at index 0.
    firstObstruct = outcome.obstructions[0];
    gaps.swap(outcome.gaps);
    return true;
}

// Works down the stack by recursion: the front surface is checked here and the remaining ones by a
// call on a list one shorter, so the depth cannot exceed the number of surfaces. A false return
// leaves firstObstruct unwritten.
bool VelkSurfaceUtils::getFirstObstructPoint(const std::vector<VelkSurface*>& surfaces, const KoGePoint3d& from,
                                             const KoGePoint3d& to, KoGePoint3d& firstObstruct)
{
    if (surfaces.empty()) return false;
    std::list<std::pair<KoGePoint3d, KoGePoint3d>> gaps;
    if (!getFirstObstructPointsAlongLines(surfaces.front(), from, to, firstObstruct, gaps)) return false;
    const double tol = KoGeContext::gTol.equalPoint();
    const double length = planDistance(from, to);
    // The ratios below divide by the plan length, so for a vertical sight line the first surface's
    // answer stands.
    if (length <= tol || surfaces.size() < 2 || gaps.empty()) return true;

    // The later surfaces are asked along each gap of the first, with the gap's ends put on the
    // sight line; a failure there only leaves that gap unconsulted.
    const std::vector<VelkSurface*> below(surfaces.begin() + 1, surfaces.end());
    const auto onSightLine = [&](KoGePoint3d p) {
        // With from.z 10, to.z 20 and length 100, a point 25 away in plan gets z 12.5.
        p.z = from.z + (to.z - from.z) * planDistance(from, p) / length;
        return p;
    };
    double nearest = planDistance(from, firstObstruct) / length;
    for (const auto& gap : gaps) {
        const KoGePoint3d a = onSightLine(gap.first), b = onSightLine(gap.second);
        KoGePoint3d blocked;
        // A result at the gap's far end b counts as nothing blocking inside the gap.
        if (!getFirstObstructPoint(below, a, b, blocked) || !differsBeyond(blocked, b, tol)) continue;
        // Must be strictly nearer: 0.3 replaces 0.8, while a tie keeps the point already found.
        if (const double ratio = planDistance(from, blocked) / length; ratio < nearest) {
            firstObstruct = blocked;
            nearest = ratio;
        }
    }
    return true;
}
