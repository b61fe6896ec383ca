#include "LiteralScan.h"
#include "scan/FrameSequence.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

struct OrderCase {
    std::vector<int> keys;
    std::vector<int> order;
};

TEST(ExchangeSortOrderTest, WorkedByHand)
{
    const OrderCase cases[] = {
        {{}, {}},
        {{7}, {0}},
        {{3, 1, 2}, {1, 2, 0}},
        {{2, 1, 2}, {1, 0, 2}},
        {{2, 2, 1}, {2, 1, 0}}, // the equal keys change places
        {{3, 2, 2, 1}, {3, 2, 1, 0}},
        {{5, 5, 5}, {0, 1, 2}},
        {{1, 2, 3}, {0, 1, 2}},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(frameseq::ExchangeSortOrder(c.keys), c.order) << ::testing::PrintToString(c.keys);
}

// Random keys from narrow ranges, so that most lists hold many equal keys,
// and from wide ones, including the extremes of the integer range.
TEST(ExchangeSortOrderTest, MatchesTheExchangeProcedure)
{
    std::mt19937 rng(20240611u);
    const int ranges[] = {1, 2, 3, 5, 10, 1000};
    for (int round = 0; round < 6000; ++round) {
        const int size = int(rng() % 60);
        const int range = ranges[rng() % std::size(ranges)];
        std::vector<int> keys(size_t(size), 0);
        for (int& key : keys) {
            key = int(rng() % unsigned(range));
            if (rng() % 50 == 0)
                key = (rng() % 2) ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        }
        ASSERT_EQ(frameseq::ExchangeSortOrder(keys), literal::ExchangeSortTags(keys))
            << "keys " << ::testing::PrintToString(keys);
    }
}

} // namespace
