// A host of the installed engine: builds a TIN from a few hundred survey points on a tilted plane, checks the
// elevations it interpolates against the plane, and checks that a progress title loaded from the engine's
// resource library reaches the host's listener. Exits nonzero when any check fails.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "VelkSurfaceTin.h"
#include "platform/utility/VelkProgress.h"

namespace {

double plane(double x, double y)
{
    return 140.0 + 0.02 * x - 0.035 * y;
}

// A jittered 20 x 20 survey over 190 m by 190 m, from a fixed seed.
KoArray<KoGePoint3d> surveyPoints()
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    KoArray<KoGePoint3d> points;
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < 20; ++col) {
            const double x = 10.0 * col + (col % 19 ? jitter(gen) : 0.0);
            const double y = 10.0 * row + (row % 19 ? jitter(gen) : 0.0);
            points.append(KoGePoint3d(x, y, plane(x, y)));
        }
    }
    return points;
}

bool checkElevations(VelkSurfaceTin& tin)
{
    bool ok = true;
    for (const double t : {0.1, 0.37, 0.5, 0.81}) {
        const double x = 5.0 + 180.0 * t, y = 185.0 - 170.0 * t;
        double z = 0.0;
        const auto st = tin.findElevationAtXY(x, y, &z, false);
        const bool good = st == VelkSurfaceStatus::kOk && std::fabs(z - plane(x, y)) < 1e-9;
        std::printf("elevation at (%.1f, %.1f): %.6f, plane %.6f %s\n", x, y, z, plane(x, y), good ? "ok" : "WRONG");
        ok = ok && good;
    }
    double z = 0.0;
    if (tin.findElevationAtXY(500.0, 500.0, &z, false) == VelkSurfaceStatus::kOk) {
        std::printf("a position beyond the survey has an elevation: WRONG\n");
        ok = false;
    }
    return ok;
}

class TitleListener : public VelkProgress::Listener {
public:
    void progressStarted(const wchar_t* title, std::uint32_t) override { m_titles.append(title).append(L"|"); }
    void taskStarted(const wchar_t* text, std::uint32_t) override { m_titles.append(text).append(L"|"); }
    const std::wstring& titles() const { return m_titles; }

private:
    std::wstring m_titles;
};

// Renumbering reports a task whose title the engine loads from its resource library; when that library is not
// found beside the engine the title arrives empty.
bool checkProgressTitle(VelkSurfaceTin& tin)
{
    TitleListener listener;
    VelkProgress::setListener(&listener);
    tin.renumberFile();
    VelkProgress::setListener(nullptr);
    const std::wstring& titles = listener.titles();
    const bool ok = !titles.empty() && titles.front() != L'|';
    std::printf("progress titles: \"%ls\" %s\n", titles.c_str(), ok ? "ok" : "MISSING");
    return ok;
}

} // namespace

int main()
{
    const KoArray<KoGePoint3d> points = surveyPoints();
    VelkSurfaceTin tin(L"host", L"installed-engine check", true);
    if (tin.addPointArray(points, VelkSurfacePoint::kAddedPoint, nullptr) != VelkSurfaceStatus::kOk) {
        std::printf("building the TIN failed\n");
        return 1;
    }
    std::printf("%d points, %u surface points, %u triangles\n", points.length(), tin.getNumberOfSurfacePoints(),
                tin.getNumberOfSurfaceTriangles());
    const bool elevations = checkElevations(tin);
    const bool title = checkProgressTitle(tin);
    const bool valid = tin.checkTin(nullptr);
    std::printf("after renumbering the TIN is %s\n", valid ? "valid" : "INVALID");
    return elevations && title && valid ? 0 : 1;
}
