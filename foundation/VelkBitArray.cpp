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

void VelkBitArray::resize(std::uint64_t bits)
{
    m_words.resize(wordCount(bits), 0u);
    m_size = bits;
    if (const std::uint64_t used = bits % 32; used != 0) m_words.back() &= (1u << used) - 1u;
}

void setVectorBit(std::vector<bool>& bits, std::uint32_t index, bool value)
{
    if (index >= bits.size()) bits.resize(static_cast<std::size_t>(index) + 1);
    bits[index] = value;
}
