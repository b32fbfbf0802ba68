/*
 * Pulls points from the wrapped reader until one lies inside the clip or has a non-finite x or y;
 * the caller's coordinates change only then.
 */
#include "platform/math/VelkClippedPointReader.h"

#include <cmath>

#include "platform/math/VelkClip.h"

bool VelkClippedPointReader::nextPoint(double& x, double& y, double& z, bool* atEnd)
{
    double px = 0.0, py = 0.0, pz = 0.0;
    while (m_reader.nextPoint(px, py, pz, nullptr)) {
        if (std::isfinite(px) && std::isfinite(py) && !m_clip.pointInPolygon({px, py, pz})) continue;
        x = px;
        y = py;
        z = pz;
        if (atEnd) *atEnd = false;
        return true;
    }
    if (atEnd) *atEnd = true;
    return false;
}
