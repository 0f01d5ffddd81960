#ifndef ZEL_TESTS_SUPPORT_SUBSET_MODEL_H
#define ZEL_TESTS_SUPPORT_SUBSET_MODEL_H

// Brute-force model of an axis subset (view index i on axis d is target
// coordinate first[d] + i * step[d]; axes beyond the subset's pass through)
// and random subsets with steps of both signs, for the view algebra and the
// view-geometry converter.

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/foundation/geometry/fixed_vector.h"

#include <boost/shared_ptr.hpp>

#include <random>

namespace Kova::Tirsel::Zel::Testing {

struct SubsetModel
{
    int axes = 1;
    int first[4] = {0, 0, 0, 0};
    int step[4] = {1, 1, 1, 1};
    int count[4] = {0, 0, 0, 0};

    template <int N>
    bool inView(const FixedVector<N, int>& v) const
    {
        for (int d = 0; d < N && d < axes; ++d)
            if (v[d] < 0 || v[d] >= count[d]) return false;
        return true;
    }

    template <int N>
    FixedVector<N, int> map(const FixedVector<N, int>& v) const
    {
        FixedVector<N, int> t = v;
        for (int d = 0; d < N && d < axes; ++d) t[d] = first[d] + v[d] * step[d];
        return t;
    }

    // The definition: an ArraySubsetDef of `axes` axes.
    boost::shared_ptr<const BulkDef::ViewDef> def() const
    {
        switch (axes) {
        case 1: return make<1>();
        case 2: return make<2>();
        case 3: return make<3>();
        default: return make<4>();
        }
    }

private:
    template <int N>
    boost::shared_ptr<const BulkDef::ViewDef> make() const
    {
        ExtentK<N, int> e;
        for (int d = 0; d < N; ++d) e[d] = ExtentImpl<int>(first[d], count[d], step[d]);
        return boost::shared_ptr<const BulkDef::ViewDef>(new BulkDef::View::ArraySubsetDef<N>(e));
    }
};

// A subset of 1 to maxAxes axes, steps of both signs up to maxStep in
// magnitude, 1 to 6 elements per axis, first coordinates in [-20, 20].
inline SubsetModel randomSubset(std::mt19937& rng, int maxAxes, int maxStep)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SubsetModel s;
    s.axes = pick(1, maxAxes);
    for (int d = 0; d < s.axes; ++d) {
        s.first[d] = pick(-20, 20);
        s.step[d] = pick(1, maxStep) * (pick(0, 1) ? 1 : -1);
        s.count[d] = pick(1, 6);
    }
    return s;
}

}

#endif
