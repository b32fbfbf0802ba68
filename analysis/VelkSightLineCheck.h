#pragma once

#include <list>
#include <utility>
#include <vector>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurface;

// A stretch of a walked line over no visible surface: from the last walk point on the surface
// before it to the last walk point off the surface.
using VelkSightGap = std::pair<KoGePoint3d, KoGePoint3d>;

// What one sight-line check tests: the sight segments from every sample to every observer. All of
// them lie on the plan line walked from walkStart to walkEnd (only x and y of those two count);
// the samples come in walk order and the observers after the last of them, at the walk's end.
struct VelkSightLineRequest {
    KoArray<KoGePoint3d>* samples; // with setZ each sample's z becomes the surface's under it
    bool setZ;
    const KoArray<KoGePoint3d>* observers;
    KoGePoint3d walkStart;
    KoGePoint3d walkEnd;
};

// The answers of a check; pair (sample i, observer j) has index i x (observer count) + j.
struct VelkSightLineOutcome {
    std::vector<bool> sampleOnSurface; // false for a sample over a gap
    std::vector<bool> observerOnSurface;
    KoArray<KoGePoint3d> obstructions; // per pair the first point that blocks it, or its observer
    std::list<VelkSightGap> gaps;      // in walk order, up to where the walk stopped
};

// The sight-line check: the surface is walked once along the plan line, and each sight segment is
// tested against every piece of the terrain under it between two walk points. Sight minus terrain
// within t = a tenth of the point-on-point tolerance counts as touching: a sight line touching or
// above the terrain at both ends of a piece is clear there; one that is below at an end is
// blocked, where it enters the ground, or at the piece's start when it was under the ground there
// already (so a sight line from below the ground is blocked where it comes out of it).
class VelkSightLineCheck {
public:
    // A pair leaves the work once it is blocked or its observer is reached, and the walk stops when
    // every pair is blocked. Pieces over gaps are not tested. False for a null surface or when the
    // surface walk fails (the outcome then tells nothing); true otherwise.
    static bool checkSightLines(VelkSurface* surface, const VelkSightLineRequest& request,
                                VelkSightLineOutcome& outcome);
    // The first obstruction of the vertical sight segment from a to b over the surface point s:
    // b (clear) for a segment of no length or one touching or above the ground at both ends; a when
    // a is under the ground, or touches it with b under it; where the segment enters the ground
    // when a is above it and b under it.
    static KoGePoint3d verticalSightObstruction(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& s);
};
