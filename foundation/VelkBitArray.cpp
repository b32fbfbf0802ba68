/*
 * Grows and fills bits packed into 32-bit words. The growth step doubles up to a cap, so marks set
 * in rising order seldom reallocate, and the unused bits of the last word stay zero so that later
 * growth exposes only zeros.
 */
#include "foundation/VelkBitArray.h"

namespace {
constexpr std::uint64_t kMaxStep = std::uint64_t{1} << 31;

std::uint64_t wordCount(std::uint64_t bits)
{
    return (bits + 31) / 32;
}
} // namespace

VelkBitArray::VelkBitArray(std::uint64_t bits) : m_words(wordCount(bits), 0u), m_size(bits) {}

void VelkBitArray::grow(std::uint64_t index)
{
    resize(index + m_step);
    if (m_step < kMaxStep) m_step *= 2;
}

void VelkBitArray::setRun(std::uint64_t first, std::uint64_t count, bool value)
{
    const std::uint64_t end = first + count;
    for (std::uint64_t index = first; index < end;) {
        // One growth may not reach end: from size 0, a run of 5 bits passes through sizes 1, 3 and
        // 7.
        if (index >= m_size) grow(index);
        const std::uint64_t stop = end < m_size ? end : m_size;
        for (; index < stop && (index & 31) != 0; ++index) set(index, value);
        for (; index + 32 <= stop; index += 32) m_words[index >> 5] = value ? ~0u : 0u;
        for (; index < stop; ++index) set(index, value);
    }
}

void VelkBitArray::resize(std::uint64_t bits)
{
    m_words.resize(wordCount(bits), 0u);
    m_size = bits;
    // For 40 bits the last word keeps its low 8 bits, mask 0xFF.
    if (const std::uint64_t used = bits % 32; used != 0) m_words.back() &= (1u << used) - 1u;
}

void setVectorBit(std::vector<bool>& bits, std::uint32_t index, bool value)
{
    if (index >= bits.size()) bits.resize(static_cast<std::size_t>(index) + 1);
    bits[index] = value;
}
