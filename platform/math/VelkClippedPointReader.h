#pragma once

#include "VelkSurfaceReaders.h"

class VelkClip;

// Passes on the points of another reader that lie inside a clip (its border rule decides points on
// the border). Points with a non-finite x or y pass too, so that the loader reports them as it
// reports any point without elevation. Neither the reader nor the clip is owned; both must outlive it.
class VELK_EXPORT VelkClippedPointReader : public VelkPointReader {
public:
    VelkClippedPointReader(VelkPointReader& reader, const VelkClip& clip) : m_reader(reader), m_clip(clip) {}

    bool nextPoint(double& x, double& y, double& z, bool* atEnd) override;
    void startOver() override { m_reader.startOver(); }
    // The wrapped reader's count: an upper bound, since counting the inside points would take a pass.
    std::int32_t numPoints() override { return m_reader.numPoints(); }

private:
    VelkPointReader& m_reader;
    const VelkClip& m_clip;
};
