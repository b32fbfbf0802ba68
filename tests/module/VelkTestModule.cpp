// A small plug-in linked to the engine, loaded and unloaded by VelkModuleHost: it computes a natural-neighbour
// elevation, which makes the engine's scratch TIN, and reports whether the engine's texts could be loaded.
#include <cmath>
#include <cstdio>

#include "VelkSurfaceRes.h"
#include "VelkSurfaceTin.h"
#include "platform/utility/VelkResString.h"

// 0 when the elevation is right and texts load exactly when expectTexts is nonzero; 1 otherwise.
extern "C" __attribute__((visibility("default"))) int velkTestModuleRun(int expectTexts)
{
    VelkSurfaceTin tin(L"module", nullptr, true);
    KoArray<KoGePoint3d> points;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col) {
            const double x = 10.0 * col + (row % 2) * 3.0, y = 10.0 * row + (col % 3);
            points.append(KoGePoint3d(x, y, 20.0 + 0.3 * x - 0.1 * y));
        }
    if (tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr) != VelkSurfaceStatus::kOk) return 1;
    double z = 0.0;
    const bool elevation = tin.findElevationAtXYByNaturalNeighbor(52.5, 47.5, z) == VelkSurfaceStatus::kOk &&
                           std::fabs(z - (20.0 + 0.3 * 52.5 - 0.1 * 47.5)) < 1e-9;
    bool texts = false;
    {
        const VelkSurfaceRes scope;
        VelkResString text;
        texts = text.loadString(1014) && !text.text().empty();
    }
    std::printf("natural-neighbour elevation %s, texts %s\n", elevation ? "right" : "WRONG",
                texts ? "loaded" : "missing (no module to fall back on)");
    return elevation && texts == (expectTexts != 0) ? 0 : 1;
}
