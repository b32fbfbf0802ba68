#pragma once

#include <deque>
#include <vector>

#include "VelkSurfaceReaders.h"

class VelkClip;

// Passes on the pieces of another reader's breaklines that lie inside a clip, one piece per
// breakline delivered; a breakline wholly outside gives none. Neither the reader nor the clip is
// owned; both must outlive it.
class VELK_EXPORT VelkClippedBreaklineReader : public VelkBreaklinesReader {
public:
    VelkClippedBreaklineReader(VelkBreaklinesReader& reader, const VelkClip& clip) : m_reader(reader), m_clip(clip) {}

    bool nextBreakline(KoArray<KoGePoint3d>& points) override;
    void startOver() override;
    // The wrapped reader's count: one breakline may give several pieces or none.
    std::int32_t numBreaklines() override { return m_reader.numBreaklines(); }

    // Replaces pieces by the stretches of the polyline inside the clip, in order along it: inside
    // pieces of consecutive segments that meet join into one piece. A single point gives itself
    // when inside. Returns whether any piece was found; an invalid clip gives none.
    static bool getClippedSegmentsInPolygon(const VelkClip& clip, const KoArray<KoGePoint3d>& polyline,
                                            std::vector<KoArray<KoGePoint3d>>& pieces);

private:
    VelkBreaklinesReader& m_reader;
    const VelkClip& m_clip;
    std::deque<KoArray<KoGePoint3d>> m_pending;
};
