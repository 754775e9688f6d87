// Bibliant - personal reference manager.
// The blocked sorted order against a plain vector doing the same insertions and removals.
#include "store/sorted_order.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace vellox {
namespace {

void ExpectSame(const SortedOrder& order, const std::vector<int>& expected) {
    ASSERT_EQ(order.Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(order[i], expected[i]) << "at " << i;
    }
    std::vector<int> visited;
    order.ForEach([&](size_t position, int entry) {
        EXPECT_EQ(position, visited.size());
        visited.push_back(entry);
    });
    EXPECT_EQ(visited, expected);
}

// Insertions at the front, the back and random places (splitting blocks many times), then
// removals that empty whole blocks, each step compared with a vector.
TEST(SortedOrder, MatchesAVectorThroughInsertsSplitsAndRemovals) {
    struct Case {
        const char* name;
        int count;
        int where; // 0 front, 1 back, 2 random
    };
    for (const Case& c : {Case{"front", 5000, 0}, Case{"back", 5000, 1}, Case{"random", 8000, 2}}) {
        SCOPED_TRACE(c.name);
        SortedOrder order;
        std::vector<int> expected;
        std::mt19937 random(17);
        for (int value = 0; value < c.count; ++value) {
            size_t position = c.where == 0 ? 0 : expected.size();
            if (c.where == 2) {
                position = std::uniform_int_distribution<size_t>(0, expected.size())(random);
            }
            order.Insert(position, value);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(position), value);
        }
        ExpectSame(order, expected);
        std::vector<int> removals = expected;
        std::shuffle(removals.begin(), removals.end(), random);
        removals.resize(removals.size() * 3 / 4);
        for (const int value : removals) {
            ASSERT_TRUE(order.Erase(value));
            expected.erase(std::find(expected.begin(), expected.end(), value));
        }
        ExpectSame(order, expected);
        EXPECT_FALSE(order.Erase(removals.front())); // already gone
        // Inserting into what is left still lands where asked.
        order.Insert(expected.size() / 2, -1);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2), -1);
        ExpectSame(order, expected);
    }
    SortedOrder order;
    EXPECT_TRUE(order.Empty());
    EXPECT_FALSE(order.Erase(3));
    order.Insert(0, 3);
    order.Clear();
    EXPECT_EQ(order.Size(), 0u);
}

} // namespace
} // namespace vellox
