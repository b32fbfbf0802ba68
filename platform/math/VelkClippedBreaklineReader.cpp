/*
 * Wraps a breakline reader and queues the inside stretches of each breakline it reads. The queue
 * is emptied one piece per call before the next breakline is fetched, so pieces keep the order of
 * their source.
 */
#include "platform/math/VelkClippedBreaklineReader.h"

#include "platform/math/VelkClip.h"

namespace {

// Receives one inside stretch from the clip. It extends the last piece when it starts exactly at
// that piece's end and opens a new one otherwise.
bool appendInsidePiece(const KoGePoint3d& start, const KoGePoint3d& end, void* data)
{
    auto& pieces = *static_cast<std::vector<KoArray<KoGePoint3d>>*>(data);
    if (pieces.empty() || !(pieces.back().last() == start)) {
        pieces.emplace_back();
        pieces.back().append(start);
    }
    if (!(end == start)) pieces.back().append(end);
    return true;
}

} // namespace

bool VelkClippedBreaklineReader::getClippedSegmentsInPolygon(const VelkClip& clip, const KoArray<KoGePoint3d>& polyline,
                                                             std::vector<KoArray<KoGePoint3d>>& pieces)
{
    pieces.clear();
    if (!clip.isValid() || polyline.isEmpty()) return false;
    if (polyline.length() == 1) {
        if (clip.pointInPolygon(polyline[0])) appendInsidePiece(polyline[0], polyline[0], &pieces);
        return !pieces.empty();
    }
    // A piece that ends where the next segment's inside piece starts continues it.
    for (std::int32_t k = 0; k + 1 < polyline.length(); ++k) {
        if (polyline[k] == polyline[k + 1]) continue;
        clip.go(polyline[k], polyline[k + 1], &appendInsidePiece, &pieces, nullptr, nullptr);
    }
    return !pieces.empty();
}

bool VelkClippedBreaklineReader::nextBreakline(KoArray<KoGePoint3d>& points)
{
    std::vector<KoArray<KoGePoint3d>> pieces;
    // A loop, because a breakline wholly outside leaves the queue empty.
    while (m_pending.empty()) {
        if (!m_reader.nextBreakline(points)) return false;
        getClippedSegmentsInPolygon(m_clip, points, pieces);
        for (auto& piece : pieces) m_pending.push_back(std::move(piece));
    }
    points = m_pending.front();
    m_pending.pop_front();
    return true;
}

void VelkClippedBreaklineReader::startOver()
{
    // Pieces left from the earlier pass would otherwise come before the first breakline.
    m_pending.clear();
    m_reader.startOver();
}
