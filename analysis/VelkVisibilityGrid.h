#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/KoArray.h"
#include "platform/geometry/KoGePoint2d.h"
#include "platform/geometry/KoGePoint3d.h"

class VelkSurface;

// The polar grid of a visibility map of radius R around a centre: 160 rings of equal width by
// 1024 sectors of one byte each, every ring a row of its own (ring 0 innermost). Ring r spans the
// radii R r/160 to R (r+1)/160, sector c the angles 2 pi c/1024 to 2 pi (c+1)/1024 counter-
// clockwise from +x. Sectors wrap (sector -1 is 1023, sector 1024 is 0); rings do not.
//
//   bit  7          6                   5 4 3 2             1 0
//        processed  some side unmarked  side marks 3 to 0   visibility state
class VelkVisibilityGrid {
public:
    static constexpr int kRings = 160;
    static constexpr int kSectors = 1024;
    enum State : std::uint8_t { kSeenFromBoth = 0, kSeenFromOne = 1, kSeenFromNeither = 2, kNotSampled = 3 };
    static constexpr std::uint8_t kStateBits = 0x03;
    static constexpr std::uint8_t kSomeSideUnmarked = 0x40;

    // Every cell unsampled, with no side marked.
    VelkVisibilityGrid();

    int ringCount() const { return kRings; }
    int sectorCount() const { return kSectors; }
    std::uint8_t& cell(int ring, int sector) { return m_rows[static_cast<std::size_t>(ring)][wrap(sector)]; }
    std::uint8_t cell(int ring, int sector) const { return m_rows[static_cast<std::size_t>(ring)][wrap(sector)]; }
    State state(int ring, int sector) const { return static_cast<State>(cell(ring, sector) & kStateBits); }
    void setState(int ring, int sector, State state)
    {
        std::uint8_t& c = cell(ring, sector);
        c = static_cast<std::uint8_t>((c & ~kStateBits) | state);
    }

    // Samples which parts of the surface within radius of the centre the first two observers, the
    // foot (on the surface at the centre) and the eye, see: in each of the 1024 directions one walk from the rim to the
    // foot tests the samples at the middles of the rings, every 8th direction for rings 0-39, every 4th for 40-79,
    // every 2nd for 80-119 and every direction for 120-159. A sample sets its ring's cells from sector i - s/2 to i +
    // s/2 - 1 for direction i and stride s of 2 to 8, and sector i - 1 for stride
    // 1. Samples over no visible surface, and every sample of a direction whose walk failed, leave
    // their cells unsampled; so do all with fewer than two observers. Reports progress; cannot be
    // cancelled.
    static void sampleVisibilityGrid(VelkSurface* surface, const KoGePoint2d& centre, double radius,
                                     const KoArray<KoGePoint3d>& observers, VelkVisibilityGrid& grid);

private:
    static std::size_t wrap(int sector) { return static_cast<std::size_t>(sector & (kSectors - 1)); }

    std::array<std::unique_ptr<std::uint8_t[]>, kRings> m_rows;
};
