#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

// The observable results of a set (its points, size, bounds and answers to
// containment and overlap) are compared with the brute-force model of
// tests/support, a grid of flags. Faults in the placement of pieces show up
// only in rare sequences, so many short sequences run on small grids.

namespace {

using namespace Kova::Tirsel::Zel;

template <int N>
OpenEndedRange<N, int> randomBox(std::mt19937& rng, int side, int maxLength)
{
    std::uniform_int_distribution<int> start(0, side - 1);
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> rare(0, 19);
    OpenEndedRange<N, int> r;
    for (int d = 0; d < N; ++d) {
        r.begin[d] = start(rng);
        r.end[d] = r.begin[d] + length(rng);
        if (r.end[d] > side) r.end[d] = side;
    }
    if (rare(rng) == 0) r.end[0] = r.begin[0]; // now and then an empty box
    return r;
}

// The queries answer as the model does; overlap with random boxes too.
template <int N>
std::string queryFault(const IndexSet<N, int>& set, const Kova::Tirsel::Zel::Testing::PointModel<N>& model,
                       std::mt19937& rng, int maxLength)
{
    std::string fault = Kova::Tirsel::Zel::Testing::modelFault(set, model);
    for (int probe = 0; fault.empty() && probe < 8; ++probe) {
        const OpenEndedRange<N, int> r = randomBox<N>(rng, model.side(), maxLength);
        if (!r.isEmpty() && set.intersects(r) != model.meets(r)) fault = "intersects is wrong";
    }
    return fault;
}

// Leaves are checked after every step, the queries at the end of each
// sequence (on sequences whose seed is a multiple of 8 also half way).
template <int N>
void compareWithModel(int side, int maxLength, int sequences, int steps)
{
    for (int seed = 0; seed < sequences; ++seed) {
        std::mt19937 rng(static_cast<std::mt19937::result_type>(seed * 7919 + N));
        IndexSet<N, int> set;
        Kova::Tirsel::Zel::Testing::PointModel<N> model(side);
        for (int step = 0; step < steps; ++step) {
            const OpenEndedRange<N, int> r = randomBox<N>(rng, side, maxLength);
            set.add(r);
            model.add(r);
            const bool full = step == steps - 1 || (seed % 8 == 0 && step == steps / 2);
            const std::string fault =
                full ? queryFault(set, model, rng, maxLength) : Kova::Tirsel::Zel::Testing::leafFault(set, model);
            if (!fault.empty()) {
                ADD_FAILURE() << "N = " << N << ", seed " << seed << ", step " << step << ", added " << r << ": "
                              << fault << "\n"
                              << set.toString();
                return;
            }
        }
        if (seed % 16 == 0) {
            // A copy holds the same tree and stays independent of the source.
            IndexSet<N, int> copy(set);
            ASSERT_EQ(set.toString(), copy.toString());
            copy.add(OpenEndedRange<N, int>(FixedVector<N, int>(side + 2), FixedVector<N, int>(side + 3)));
            ASSERT_EQ(set.size() + 1, copy.size());
            ASSERT_EQ("", Kova::Tirsel::Zel::Testing::leafFault(set, model));
        }
    }
}

TEST(IndexSetModel, OneAxis)
{
    compareWithModel<1>(40, 9, 4000, 14);
}
TEST(IndexSetModel, TwoAxes)
{
    compareWithModel<2>(9, 5, 6000, 12);
}
TEST(IndexSetModel, ThreeAxes)
{
    compareWithModel<3>(6, 4, 4000, 10);
}
TEST(IndexSetModel, FourAxes)
{
    compareWithModel<4>(4, 3, 2500, 9);
}

}
