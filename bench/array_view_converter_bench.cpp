// Conversion of an index set of K leaf boxes (two axes, K = 10^2, 10^3,
// 10^4) through a view-geometry converter, side by side with K
// IndexSet::add calls of the already converted boxes, in the order of the
// walk, into an empty set: the work the conversion cannot avoid. "ratio"
// above 1/1.2 meets the goal of at most 1.2 times the adds.
//
// Two input shapes: a regular grid of boxes added row by row, and boxes of
// random sizes in the cells of a grid added in random order. Two views: a
// shift with unit steps, and a reversed view with step -2 on axis 0.

#include "bench_compare.h"

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/bulkdef/view/array_view_converter.h"
#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/indexset/internal/index_set_iterator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef::View;

typedef OpenEndedRange<2, int> Range;
typedef IndexSet<2, int> Set;

enum Shape
{
    GRID,
    RANDOM
};
enum View
{
    SHIFT,
    REVERSED_STRIDED
};

// Boxes in the cells (side 8) of a square grid of about k cells; the boxes
// keep a gap to their neighbours, so no two merge and the set has k leaves.
std::vector<Range> makeBoxes(int k, Shape shape)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(double(k))));
    std::mt19937 rng(17 + k);
    std::uniform_int_distribution<int> offset(0, 2), length(1, 5);
    std::vector<Range> boxes;
    for (int i = 0; i < k; ++i) {
        const int cx = 8 * (i / side), cy = 8 * (i % side);
        Range r;
        if (shape == GRID) {
            r = Range(FixedVector<2, int>(0), FixedVector<2, int>(4));
        } else {
            for (int d = 0; d < 2; ++d) {
                r.begin[d] = offset(rng);
                r.end[d] = r.begin[d] + length(rng);
            }
        }
        r.begin[0] += cx;
        r.end[0] += cx;
        r.begin[1] += cy;
        r.end[1] += cy;
        boxes.push_back(r);
    }
    if (shape == RANDOM) std::shuffle(boxes.begin(), boxes.end(), rng);
    return boxes;
}

ArrayViewConverter<2> makeConverter(int k, View view)
{
    const int extent = 8 * (static_cast<int>(std::ceil(std::sqrt(double(k)))) + 1);
    ExtentK<2, int> subset;
    if (view == SHIFT) {
        subset[0] = ExtentImpl<int>(100, extent, 1);
        subset[1] = ExtentImpl<int>(-50, extent, 1);
    } else {
        subset[0] = ExtentImpl<int>(3 * extent, extent, -2);
        subset[1] = ExtentImpl<int>(7, extent, 1);
    }
    return ArrayViewConverter<2>(ArraySubsetDef<2>(subset), false);
}

void convertSet(benchmark::State& state, Shape shape, View view)
{
    const int k = static_cast<int>(state.range(0));
    Set input;
    for (const Range& r : makeBoxes(k, shape)) input.add(r);
    const ArrayViewConverter<2> converter = makeConverter(k, view);

    // The converted leaf boxes, in the order of the walk.
    std::vector<Range> converted;
    Internal::IndexSetIterator<2> walk(input);
    while (walk.next()) converted.push_back(converter.convert(*walk.current));
    if (static_cast<int>(converted.size()) != k) throw std::logic_error("the input set has not k leaves");

    Set expected;
    for (const Range& r : converted) expected.add(r);
    if (!(converter.convert(input) == expected)) throw std::logic_error("the conversion differs from the adds");

    ZelBench::compare(
        state,
        [&] {
            Set out = converter.convert(input);
            benchmark::DoNotOptimize(out);
        },
        [&] {
            Set out;
            for (const Range& r : converted) out.add(r);
            benchmark::DoNotOptimize(out);
        },
        0);
    state.counters["leaves"] = k;
}

void ConvertGridShift(benchmark::State& state)
{
    convertSet(state, GRID, SHIFT);
}
void ConvertGridReversedStrided(benchmark::State& state)
{
    convertSet(state, GRID, REVERSED_STRIDED);
}
void ConvertRandomShift(benchmark::State& state)
{
    convertSet(state, RANDOM, SHIFT);
}
void ConvertRandomReversedStrided(benchmark::State& state)
{
    convertSet(state, RANDOM, REVERSED_STRIDED);
}

} // namespace

BENCHMARK(ConvertGridShift)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();
BENCHMARK(ConvertGridReversedStrided)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();
BENCHMARK(ConvertRandomShift)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();
BENCHMARK(ConvertRandomReversedStrided)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();
