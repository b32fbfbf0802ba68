#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An open-addressing hash table of items stored in place, for lookups by the million where a
// node-based container's allocations and pointer chasing cost more than the work around them.
// Linear probing at most half full. Items of one key are met newest first, as in the standard
// unordered multimap: an insertion takes the place of the first of its key and moves those on,
// and a removal shifts the items behind it back instead of leaving a tombstone, keeping the order.
// Traits: static std::uint64_t keyOf(const Item&), static Item empty(), static bool isEmpty(const Item&).
template <typename Item, typename Traits>
class VelkFlatHash {
public:
    // Nothing is allocated before the first insertion unless a size is expected.
    explicit VelkFlatHash(std::size_t expected = 0)
    {
        if (expected > 0) resize(expected);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Every slot, empty ones included, for a walk over the items in no particular order.
    const std::vector<Item>& slots() const { return m_slots; }
    std::vector<Item>& slots() { return m_slots; }

    // The newest item of key that match accepts; null when there is none.
    template <typename Match>
    Item* find(std::uint64_t key, Match match)
    {
        if (m_slots.empty()) return nullptr;
        for (std::size_t at = home(key);; at = (at + 1) & m_mask) {
            Item& item = m_slots[at];
            if (Traits::isEmpty(item)) return nullptr;
            if (Traits::keyOf(item) == key && match(item)) return &item;
        }
    }
    template <typename Match>
    const Item* find(std::uint64_t key, Match match) const
    {
        return const_cast<VelkFlatHash*>(this)->find(key, match);
    }

    // Placed before the items of its key already held.
    void insert(const Item& item)
    {
        if (2 * (m_size + 1) > m_slots.size()) rehash(m_slots.size());
        ++m_size;
        const std::uint64_t key = Traits::keyOf(item);
        Item carried = item;
        for (std::size_t at = home(key);; at = (at + 1) & m_mask) {
            Item& slot = m_slots[at];
            if (Traits::isEmpty(slot)) {
                slot = carried;
                return;
            }
            if (Traits::keyOf(slot) == key) std::swap(slot, carried);
        }
    }

    void erase(Item* item)
    {
        std::size_t hole = static_cast<std::size_t>(item - m_slots.data());
        for (std::size_t at = (hole + 1) & m_mask; !Traits::isEmpty(m_slots[at]); at = (at + 1) & m_mask) {
            // An item may fill the hole unless its home lies after the hole, up to the item.
            const std::size_t fromHome = (at - home(Traits::keyOf(m_slots[at]))) & m_mask;
            if (fromHome >= ((at - hole) & m_mask)) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = Traits::empty();
        --m_size;
    }

private:
    void resize(std::size_t expected)
    {
        std::size_t capacity = 16;
        m_shift = 60;
        while (capacity < 2 * expected) capacity *= 2, --m_shift;
        m_slots.assign(capacity, Traits::empty());
        m_mask = capacity - 1;
    }
    std::size_t home(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void place(const Item& item)
    {
        std::size_t at = home(Traits::keyOf(item));
        while (!Traits::isEmpty(m_slots[at])) at = (at + 1) & m_mask;
        m_slots[at] = item;
    }
    // Each run is read from its start, after an empty slot, so one key's items keep their order.
    void rehash(std::size_t expected)
    {
        std::vector<Item> old;
        old.swap(m_slots);
        const std::size_t oldMask = m_mask;
        resize(expected);
        if (old.empty()) return;
        std::size_t start = 0;
        while (!Traits::isEmpty(old[start])) ++start;
        for (std::size_t k = 1; k <= oldMask + 1; ++k) {
            const Item& item = old[(start + k) & oldMask];
            if (!Traits::isEmpty(item)) place(item);
        }
    }

    std::vector<Item> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 60;
    std::size_t m_size = 0;
};
