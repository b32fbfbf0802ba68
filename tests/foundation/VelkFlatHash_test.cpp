#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>

#include "foundation/VelkFlatHash.h"

namespace {

struct Item {
    std::uint64_t key;
    std::uint32_t value;
};

struct ItemTraits {
    static std::uint64_t keyOf(const Item& item) { return item.key; }
    static Item empty() { return {~std::uint64_t{0}, 0}; }
    static bool isEmpty(const Item& item) { return item.key == ~std::uint64_t{0}; }
};

using Table = VelkFlatHash<Item, ItemTraits>;

// The k-th item of key in lookup order, or null.
const Item* nth(Table& table, std::uint64_t key, int k)
{
    int seen = 0;
    return table.find(key, [&](const Item&) { return seen++ == k; });
}

// Random inserts and removals over few keys, so that runs grow long, wrap around the end of the
// slots and are rehashed: each key's items must come back newest first, as a stack per key holds
// them.
TEST(VelkFlatHash, MeetsEachKeysItemsNewestFirstThroughRemovalsAndGrowth)
{
    std::mt19937 random(7);
    for (const std::uint64_t keys : {3u, 40u, 1000u}) {
        Table table;
        std::map<std::uint64_t, std::deque<std::uint32_t>> oracle;
        std::size_t held = 0;
        for (std::uint32_t step = 0; step < 20000; ++step) {
            const std::uint64_t key = random() % keys;
            auto& queue = oracle[key];
            if (random() % 3 != 0 || queue.empty()) {
                table.insert({key, step});
                queue.push_front(step);
                ++held;
            } else {
                // Remove the oldest, or one from the middle of the key's items.
                const int at = random() % 2 ? 0 : static_cast<int>(queue.size() / 2);
                Item* item = const_cast<Item*>(nth(table, key, at));
                ASSERT_NE(item, nullptr);
                ASSERT_EQ(item->value, queue[at]);
                table.erase(item);
                queue.erase(queue.begin() + at);
                --held;
            }
            ASSERT_EQ(table.size(), held);
        }
        std::size_t counted = 0;
        for (const auto& [key, queue] : oracle) {
            for (std::size_t k = 0; k < queue.size(); ++k) {
                const Item* item = nth(table, key, static_cast<int>(k));
                ASSERT_NE(item, nullptr) << key;
                EXPECT_EQ(item->value, queue[k]) << key;
            }
            EXPECT_EQ(nth(table, key, static_cast<int>(queue.size())), nullptr);
            counted += queue.size();
        }
        for (const Item& slot : table.slots()) counted -= ItemTraits::isEmpty(slot) ? 0 : 1;
        EXPECT_EQ(counted, 0u);
    }
}

TEST(VelkFlatHash, AnEmptyTableFindsNothing)
{
    Table table;
    EXPECT_EQ(nth(table, 5, 0), nullptr);
    EXPECT_TRUE(table.empty());
}

} // namespace
