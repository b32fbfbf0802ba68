#include "foundation/VelkBitArray.h"

namespace {
constexpr std::uint64_t kMaxStep = std::uint64_t{1} << 31;

std::uint64_t wordCount(std::uint64_t bits)
{
    return (bits + 31) / 32;
}
} // namespace

VelkBitArray::VelkBitArray(std::uint64_t bits) : m_words(wordCount(bits), 0u), m_size(bits) {}

std::uint32_t VelkBitArray::set(std::uint64_t index, bool value)
{
    if (index >= m_size) {
        resize(index + m_step);
        if (m_step < kMaxStep) m_step *= 2;
    }
    std::uint32_t& word = m_words[index >> 5];
    const std::uint32_t mask = 1u << (index & 31);
    word = value ? (word | mask) : (word & ~mask);
    return word;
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
