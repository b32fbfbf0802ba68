#include "tin/VelkTinHilbertOrder.h"

#include <array>
#include <utility>

namespace {

// One step along the curve over a nibble of x and a nibble of y, for each orientation of the
// cells still to come: bit 0 swaps x and y, bit 1 complements both. The four orientations commute,
// so they compose by xor. An entry holds the step's 8 bits of curve position and, in bits 8 and 9,
// the orientation after the step; it is indexed by orientation, x nibble, y nibble, so the entry
// masked to bits 8 and 9 is the base of the next step's index. The steps come from the
// bit-at-a-time definition run over the nibbles.
constexpr std::array<std::uint16_t, 1024> makeSteps()
{
    std::array<std::uint16_t, 1024> steps{};
    for (std::uint32_t orientation = 0; orientation < 4; ++orientation) {
        for (std::uint32_t cell = 0; cell < 256; ++cell) {
            std::uint32_t x = cell >> 4, y = cell & 15;
            if (orientation & 2) {
                x ^= 15;
                y ^= 15;
            }
            if (orientation & 1) std::swap(x, y);
            std::uint32_t d = 0, turned = orientation;
            for (std::uint32_t s = 8; s > 0; s >>= 1) {
                const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
                d += s * s * ((3 * rx) ^ ry);
                if (ry == 0) {
                    if (rx == 1) {
                        x = s - 1 - (x & (s - 1));
                        y = s - 1 - (y & (s - 1));
                        turned ^= 2;
                    }
                    std::swap(x, y);
                    turned ^= 1;
                }
                x &= s - 1;
                y &= s - 1;
            }
            steps[orientation << 8 | cell] = static_cast<std::uint16_t>(turned << 8 | d);
        }
    }
    return steps;
}

constexpr std::array<std::uint16_t, 1024> kSteps = makeSteps();

} // namespace

std::uint32_t VelkTinHilbertOrder::index(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t d = 0, step = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const std::uint32_t cell = ((x >> shift) & 15) << 4 | ((y >> shift) & 15);
        step = kSteps[(step & 0x300) | cell];
        d = d << 8 | (step & 0xFF);
    }
    return d;
}

// A least-significant-digit radix sort, a byte per pass, which is stable; a pass whose byte is the
// same for every key is skipped.
void VelkTinHilbertOrder::sortByKey(std::vector<KeyedPoint>& keyed, std::vector<KeyedPoint>& scratch)
{
    const std::size_t n = keyed.size();
    if (n == 0) return;
    std::uint32_t counts[4][256] = {};
    for (const KeyedPoint& k : keyed)
        for (int pass = 0; pass < 4; ++pass) ++counts[pass][(k.key >> (8 * pass)) & 0xFF];
    scratch.resize(n);
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 8 * pass;
        std::uint32_t(&count)[256] = counts[pass];
        if (count[(keyed[0].key >> shift) & 0xFF] == n) continue;
        // Counts become the first slot of each byte value.
        std::uint32_t first = 0;
        for (std::uint32_t& c : count) first += std::exchange(c, first);
        for (const KeyedPoint& k : keyed) scratch[count[(k.key >> shift) & 0xFF]++] = k;
        keyed.swap(scratch);
    }
}
