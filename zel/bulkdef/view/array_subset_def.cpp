/*
 * Maps extents between view indices and the target coordinates of a strided grid, one axis at a
 * time. Both directions first cut the input down to what the grid covers, then compose with the
 * axis or invert it. Constructor and setter refuse zero steps, which the maps rely on.
 */
#include "zel/bulkdef/view/array_subset_def.h"

#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkDef::View {

namespace {

// ExtentImpl::contains for an extent of step 1, such as the index space of an
// axis: every step is a multiple of 1, so only the emptiness and bounds tests
// remain, without the divisions (this runs for every box a view converts).
inline bool unitStepContains(const ExtentImpl<int>& unit, const ExtentImpl<int>& o)
{
    // Tested first, so an empty extent counts as contained even in an empty index space.
    if (o.isEmpty()) return true;
    if (unit.isEmpty()) return false;
    return unit.bounds().contains(o.bounds());
}

}

template <int N>
ArraySubsetDef<N>::ArraySubsetDef(const ExtentK<N, int>& subset) : subset_(subset)
{
    checkSteps(subset);
}

template <int N>
ArraySubsetDef<N>::~ArraySubsetDef() = default;

template <int N>
void ArraySubsetDef<N>::setSubset(const ExtentK<N, int>& subset)
{
    // Checked before the assignment, so a throw leaves the old subset in place.
    checkSteps(subset);
    subset_ = subset;
}

template <int N>
void ArraySubsetDef<N>::checkSteps(const ExtentK<N, int>& subset)
{
    // Every map divides by the steps.
    for (int a = 0; a < N; ++a)
        if (subset[a].step == 0)
            throw std::invalid_argument("[ArraySubsetDef] Invalid argument: the step of an axis is zero.");
}

template <int N>
int ArraySubsetDef<N>::getHashCode() const
{
    // Equal subsets may differ in the step of a one-element axis; a constant keeps their hashes
    // equal regardless.
    return 19;
}

template <int N>
ArrayViewDef::AxisExtent ArraySubsetDef<N>::viewToTargetAxisExtent(const AxisExtent& viewExtent) const
{
    const int a = viewExtent.first;
    // One unsigned comparison covers both ends: axis -1 turns into a huge value and passes through
    // like axis N.
    if (static_cast<unsigned>(a) >= static_cast<unsigned>(N)) return viewExtent;
    const ExtentImpl<int>& s = subset_[a];
    const ExtentImpl<int>& e = viewExtent.second;
    if (unitStepContains(s.indexExtent(), e)) return AxisExtent(a, s.compose(e));
    // With subset {10, 2, 5}, the extent {6, -1, 4} holds 6, 5, 4, 3; the cut leaves {3, 1, 2},
    // which composes to {16, 2, 2}.
    return AxisExtent(a, s.compose(s.indexExtent().intersect(e)));
}

template <int N>
ArrayViewDef::AxisExtent ArraySubsetDef<N>::targetToViewAxisExtent(const AxisExtent& targetExtent) const
{
    const int a = targetExtent.first;
    if (static_cast<unsigned>(a) >= static_cast<unsigned>(N)) return targetExtent;
    const ExtentImpl<int>& s = subset_[a];
    // Intersecting first leaves only coordinates on the grid: for {10, 2, 5}, the extent 13 to 16
    // shares 14 and 16, giving view indices 2 and 3.
    return AxisExtent(a, s.inverseMap(targetExtent.second.intersect(s)));
}

template <int N>
const ArraySubsetDef<N>* ArraySubsetDef<N>::Cast(const ViewDef* p)
{
    return dynamic_cast<const ArraySubsetDef*>(p);
}

template <int N>
bool ArraySubsetDef<N>::compare(const ViewDef& o) const
{
    const ArraySubsetDef* other = Cast(&o);
    return other && subset_ == other->subset_;
}

template <int N>
ViewDef* ArraySubsetDef<N>::makeClone() const
{
    return new ArraySubsetDef(*this);
}

template class ArraySubsetDef<1>;
template class ArraySubsetDef<2>;
template class ArraySubsetDef<3>;
template class ArraySubsetDef<4>;

}
