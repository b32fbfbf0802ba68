#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurfaceExport.h"

// A growable vector of bits for visited, deleted and range-triangle marks. Reading a bit does no
// range check: owners keep the array at least as long as the indices they read.
class VELK_EXPORT VelkBitArray {
public:
    explicit VelkBitArray(std::uint64_t bits = 0);

    bool test(std::uint64_t index) const { return (m_words[index >> 5] >> (index & 31)) & 1u; }
    bool operator[](std::uint64_t index) const { return test(index); }
    // Writes the bit, growing by the doubling step when index lies at or past the size; returns the
    // word that was written.
    std::uint32_t set(std::uint64_t index, bool value)
    {
        if (index >= m_size) grow(index);
        std::uint32_t& word = m_words[index >> 5];
        const std::uint32_t mask = 1u << (index & 31);
        word = value ? (word | mask) : (word & ~mask);
        return word;
    }
    // Writes the bits first .. first + count - 1, growing exactly as count calls of set in that
    // order would, a word at a time.
    void setRun(std::uint64_t first, std::uint64_t count, bool value);
    // Starts loading the word of the bit for an access soon after; nothing for a bit past the size.
    void prefetch(std::uint64_t index) const
    {
        if (index < m_size) __builtin_prefetch(&m_words[index >> 5], 1);
    }
    // Word count = bits / 32 rounded up; new words are zero and bits past the size are cleared.
    void resize(std::uint64_t bits);

    std::uint64_t size() const { return m_size; }
    std::uint64_t step() const { return m_step; }
    const std::vector<std::uint32_t>& words() const { return m_words; }

private:
    // Makes index fit: the size grows by the step, which doubles up to its cap.
    void grow(std::uint64_t index);

    std::vector<std::uint32_t> m_words;
    std::uint64_t m_size = 0;
    std::uint64_t m_step = 1;
};

// Writes a bit of a plain bit vector, growing it to index + 1 bits when index is at or past its size.
VELK_EXPORT void setVectorBit(std::vector<bool>& bits, std::uint32_t index, bool value);
