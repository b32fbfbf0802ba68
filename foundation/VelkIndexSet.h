#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// A set of 32-bit record indices: one bit per index for membership and the members in insertion
// order. Insertion and lookup are a bit test; the memory is a bit per index up to the largest
// member and four bytes per member, far below a node-based hash set on sets of millions.
class VelkIndexSet {
public:
    using const_iterator = std::vector<std::uint32_t>::const_iterator;

    // True when index was not a member yet.
    bool insert(std::uint32_t index)
    {
        const std::size_t word = index >> 6;
        if (word >= m_bits.size()) m_bits.resize(grownWordCount(word), 0);
        const std::uint64_t bit = std::uint64_t{1} << (index & 63);
        if (m_bits[word] & bit) return false;
        m_bits[word] |= bit;
        m_members.push_back(index);
        return true;
    }
    bool contains(std::uint32_t index) const
    {
        const std::size_t word = index >> 6;
        return word < m_bits.size() && ((m_bits[word] >> (index & 63)) & 1u);
    }
    std::size_t count(std::uint32_t index) const { return contains(index) ? 1 : 0; }
    bool empty() const { return m_members.empty(); }
    std::size_t size() const { return m_members.size(); }
    // Keeps the storage: a set refilled to a similar size allocates nothing.
    void clear()
    {
        if (m_members.size() < m_bits.size() / 8) {
            for (const std::uint32_t index : m_members) m_bits[index >> 6] = 0;
        } else {
            std::fill(m_bits.begin(), m_bits.end(), 0);
        }
        m_members.clear();
    }
    void swap(VelkIndexSet& other) noexcept
    {
        m_bits.swap(other.m_bits);
        m_members.swap(other.m_members);
    }
    // The members in insertion order.
    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }

private:
    static std::size_t grownWordCount(std::size_t word)
    {
        std::size_t n = 64;
        while (n <= word) n *= 2;
        return n;
    }

    std::vector<std::uint64_t> m_bits;
    std::vector<std::uint32_t> m_members;
};
