/*
 * Checks index sets built from a block size and a region, which start as a tree of empty cells.
 * Alignment and cuts are compared as text, written by a recursive helper that reads the nodes
 * directly. Later tests add boxes to see where the pieces land and how outer cells stretch, and
 * cover geometry that the constructor turns down. Random adds are compared with a point model
 * after each step.
 */
#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"
#include "support/index_set_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
using Kova::Tirsel::Zel::Testing::box;
using Kova::Tirsel::Zel::Testing::shape;
using Kova::Tirsel::Zel::Testing::span;
using Kova::Tirsel::Zel::Testing::vec;

typedef IndexSet<1, int> Set1;
typedef IndexSet<2, int> Set2;

// The cells of a partition: "region{cells}" for a block-structured node,
// the region alone for a leaf cell.
template <int N>
void writeCells(std::ostream& os, const IndexSetNode<N>& n)
{
    os << n.cellRegion;
    if (!n.blockStructured) return;
    os << "{";
    for (std::uint32_t i = 0; i < n.childCount; ++i) {
        if (i) os << " ";
        // Each child of a block-structured node is read as a node without a check, so it must not
        // be a box.
        writeCells(os, IndexSetAccess<N>::node(n.children[i]));
    }
    os << "}";
}

template <int N>
std::string cells(const IndexSet<N, int>& set)
{
    if (!IndexSetAccess<N>::isNode(set)) return "box";
    std::ostringstream os;
    writeCells(os, IndexSetAccess<N>::node(set));
    return os.str();
}

// The set and its child i must both be nodes, and i must be below childCount; nothing here checks
// that.
template <int N>
const IndexSetNode<N>& cell(const IndexSet<N, int>& set, std::uint32_t i)
{
    return IndexSetAccess<N>::node(IndexSetAccess<N>::node(set).children[i]);
}

TEST(IndexSetBlocks, PartitionsTheAlignedRegion)
{
    // Ends move outward to multiples of 4: 1 and 10 become 0 and 12, while -5 goes down to -8 and
    // 3 up to 4.
    EXPECT_EQ("[0,12){[0,4) [4,8) [8,12)}", cells(Set1(vec<1>({4}), span(1, 10))));
    EXPECT_EQ("[-8,4){[-8,-4) [-4,0) [0,4)}", cells(Set1(vec<1>({4}), span(-5, 3))));
    // Axis 0 at least twice as long as axis 1: both cuts fall on axis 0.
    EXPECT_EQ("[0,16) x [0,8){"
              "[0,4) x [0,8){[0,4) x [0,4) [0,4) x [4,8)} [4,8) x [0,8){[4,8) x [0,4) [4,8) x [4,8)} "
              "[8,12) x [0,8){[8,12) x [0,4) [8,12) x [4,8)} [12,16) x [0,8){[12,16) x [0,4) [12,16) x [4,8)}}",
              cells(Set2(vec<2>({4, 4}), box({0, 0}, {16, 8}))));
    // One cut falls on each axis, both at 4. The two parts over [0,4) are single blocks, while the
    // two over [4,12) are cut again at 8.
    EXPECT_EQ("[0,12) x [0,8){[0,4) x [0,4) [0,4) x [4,8) "
              "[4,12) x [0,4){[4,8) x [0,4) [8,12) x [0,4)} [4,12) x [4,8){[4,8) x [4,8) [8,12) x [4,8)}}",
              cells(Set2(vec<2>({4, 4}), box({0, 0}, {12, 8}))));

    // Cells alone hold no points, so a fresh partition is a node and still counts as empty, with
    // zero bounds.
    const Set2 set(vec<2>({4, 4}), box({0, 0}, {12, 8}));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(0, set.size());
    EXPECT_EQ(box({0, 0}, {0, 0}), set.bounds());
    EXPECT_EQ("", Set2(set).toString());
    EXPECT_EQ(box({0, 0}, {0, 0}), set.getAnyRange());
}

TEST(IndexSetBlocks, SplitPoints)
{
    struct Case
    {
        int lo, hi, step, cut;
    };
    // The expected cut is the midpoint brought to a multiple of step, towards zero: 6 gives 4 and
    // -6 gives -4. For [0,4) the midpoint 2 would give the lower end 0, and 4 is expected instead.
    const std::vector<Case> cases = {
        {0, 12, 4, 4},
        {-12, 0, 4, -4},
        {-24, 0, 8, -8},
        {-8, 4, 4, 0},
        {0, 4, 4, 4},
        {3, 13, 4, 8},
        {-7, 7, 3, 0},
        // Midpoints and steps beyond the 32-bit differences.
        {-2147483647 - 1, 2147483647, 1, -1},
        {-2147483647 - 1, 0, 1 << 30, -(1 << 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cut, IndexSetNode<1>::splitPoint(c.lo, c.hi, c.step)) << c.lo << " " << c.hi << " " << c.step;
}

TEST(IndexSetBlocks, AddsAreCutAlongCellsAndGrowTheRim)
{
    Set1 set(vec<1>({4}), span(1, 10));
    set.add(span(2, 6));
    EXPECT_EQ("2:[2,4) 2:[4,6)", shape(set));
    EXPECT_EQ(span(2, 6), set.bounds());

    // The box starts beyond the partition's end at 12, so the last cell stretches to 20 and holds
    // it uncut as its one child.
    set.add(span(14, 20));
    EXPECT_EQ("[0,20){[0,4) [4,8) [8,20)}", cells(set));
    EXPECT_EQ(1u, cell(set, 2).childCount);

    set.add(span(-3, 1));
    EXPECT_EQ("[-3,20){[-3,4) [4,8) [8,20)}", cells(set));
    EXPECT_EQ("2:[2,4) 2:[-3,1) 2:[4,6) 2:[14,20)", shape(set));
    EXPECT_EQ(span(-3, 20), set.bounds());
    EXPECT_EQ(14, set.size());
}

TEST(IndexSetBlocks, OneBlockRegionGivesAPlainRoot)
{
    // Aligned, the region is the single block [0,10), so the root has no cells. The first add then
    // leaves a plain box in place of the node.
    Set1 set(vec<1>({10}), span(0, 5));
    ASSERT_TRUE(IndexSetAccess<1>::isNode(set));
    EXPECT_FALSE(IndexSetAccess<1>::node(set).blockStructured);
    EXPECT_EQ(span(0, 10), IndexSetAccess<1>::node(set).cellRegion);
    set.add(span(2, 3));
    EXPECT_EQ("0:[2,3)", shape(set));
    EXPECT_FALSE(IndexSetAccess<1>::isNode(set));
}

TEST(IndexSetBlocks, InvalidGeometryGivesTheEmptyBoxSet)
{
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    struct Case
    {
        FixedVector<2, int> block;
        OpenEndedRange<2, int> region;
    };
    // Each case makes the constructor return early with the empty box. Block 4 takes the largest
    // int up to 2147483648, and block 3 takes the smallest down to -2147483649.
    const std::vector<Case> cases = {
        {vec<2>({4, 4}), box({3, 0}, {3, 8})},
        {vec<2>({4, 4}), box({5, 0}, {2, 8})},
        {vec<2>({0, 4}), box({0, 0}, {8, 8})},
        {vec<2>({4, -1}), box({0, 0}, {8, 8})},
        // Aligned outward, the region leaves the 32-bit range.
        {vec<2>({4, 4}), box({0, 0}, {max, 8})},
        {vec<2>({3, 4}), box({min, 0}, {0, 8})},
    };
    for (const Case& c : cases) {
        const Set2 set(c.block, c.region);
        EXPECT_FALSE(IndexSetAccess<2>::isNode(set)) << c.region;
        EXPECT_EQ(box({0, 0}, {0, 0}), set.bounds()) << c.region;
    }
}

TEST(IndexSetBlocks, RegionsSpanningMoreThanInt32Extents)
{
    const int min = std::numeric_limits<int>::min();
    const int quarter = 1 << 30;
    Set1 set(vec<1>({quarter}), span(min, quarter));
    EXPECT_EQ("[-2147483648,1073741824){[-2147483648,-1073741824) [-1073741824,0) [0,1073741824)}", cells(set));
    set.add(span(-5, 5));
    EXPECT_EQ("2:[-5,0) 2:[0,5)", shape(set));
    EXPECT_EQ(10, set.size());
}

TEST(IndexSetBlocks, PartitionTooLargeToBuildThrowsAtOnce)
{
    // 2^32 unit cells give a bound of 2^33 - 1 nodes, which is weighed against physical memory
    // before building starts.
    EXPECT_THROW(Set2(vec<2>({1, 1}), box({0, 0}, {1 << 16, 1 << 16})), std::bad_alloc);
    const int max = std::numeric_limits<int>::max();
    EXPECT_THROW((IndexSet<4, int>(FixedVector<4, int>(1),
                                   OpenEndedRange<4, int>(FixedVector<4, int>(0), FixedVector<4, int>(max)))),
                 std::bad_alloc);
}

TEST(IndexSetBlocks, AssignmentsReplaceTheSetByOneBox)
{
    Set2 set(vec<2>({4, 4}), box({0, 0}, {16, 16}));
    set.add(box({1, 1}, {9, 9}));
    set = vec<2>({3, 4});
    EXPECT_EQ(" L 0 (3-4) , (4-5) , \n", set.toString());
    // Inverted on axis 0, the box is stored as given, not normalised, and the set reads as empty.
    set = box({7, 2}, {5, 9});
    EXPECT_EQ(" L 0 (7-5) , (2-9) , \n", set.toString());
    EXPECT_TRUE(set.isEmpty());

    Set1 one(vec<1>({4}), span(0, 16));
    one = span(5, 5);
    EXPECT_TRUE(one.isEmpty());
    EXPECT_EQ(span(5, 5), one.bounds());
    one = vec<1>({std::numeric_limits<int>::max()});
    EXPECT_TRUE(one.isEmpty());
    // The box may lie in the set's own storage.
    Set1 node(span(0, 3));
    node.add(span(5, 9));
    // The operator copies the range to a local before it writes data_, so bounds belonging to the
    // old tree are read in time. The result also fills the gap [3,5).
    node = node.bounds();
    EXPECT_EQ(" L 0 (0-9) , \n", node.toString());
}

TEST(IndexSetBlocks, BlockedSetsMatchTheModel)
{
    // Boxes spread over a partition with long rim cells after growth.
    for (int seed = 0; seed < 300; ++seed) {
        // Seeding each sequence with its own number lets a reported seed and step be replayed
        // alone.
        std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
        Kova::Tirsel::Zel::Testing::EngineSource<std::mt19937> src(rng);
        IndexSet<3, int> set(FixedVector<3, int>(src.pick(1, 3)),
                             OpenEndedRange<3, int>(FixedVector<3, int>(2), FixedVector<3, int>(6)));
        Kova::Tirsel::Zel::Testing::PointModel<3> model(9);
        for (int step = 0; step < 12; ++step) {
            OpenEndedRange<3, int> r;
            for (int d = 0; d < 3; ++d) {
                r.begin[d] = src.pick(0, 8);
                r.end[d] = std::min(9, r.begin[d] + src.pick(1, 4));
            }
            set.add(r);
            model.add(r);
            const std::string fault = Kova::Tirsel::Zel::Testing::modelFault(set, model);
            ASSERT_EQ("", fault) << "seed " << seed << " step " << step;
        }
    }
}

}
