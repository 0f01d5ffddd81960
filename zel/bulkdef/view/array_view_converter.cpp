#include "zel/bulkdef/view/array_view_converter.h"

#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/bulkdef/view/composite_view_def.h"
#include "zel/foundation/exceptions/simple_exception.h"
#include "zel/foundation/indexset/internal/index_set_iterator.h"
#include "zel/foundation/internal/wrapping.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkDef::View {

namespace {

// The count of [begin, end) as a unit-step extent: 0 for an empty axis,
// formed without overflow.
int unitCount(int begin, int end)
{
    const std::int64_t count = std::int64_t(end) - begin;
    return count <= 0 ? 0 : count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// {begin[d], 1, end[d] - begin[d]} on every axis; an axis with end <= begin
// has count 0, so an empty box stays empty.
template <int N>
ExtentK<N, int> unitExtents(const FixedVector<N, int>& begin, const FixedVector<N, int>& end)
{
    ExtentK<N, int> e;
    for (int d = 0; d < N; ++d) e[d] = ExtentImpl<int>(begin[d], unitCount(begin[d], end[d]), 1);
    return e;
}

// The tight bounding box of the view's image of r: viewToTargetExtents of
// r's unit-step extents, then the tight toRange, done axis by axis so that
// the extents stay in registers (this runs for every leaf of a converted
// set). Target axes that no axis maps to stay [0, 0), the tight range of
// the empty extent {0, 1, 0}; when two axes map to the same target axis,
// the later one wins.
template <int N>
OpenEndedRange<N, int> convertBox(const ArrayViewDef& view, const OpenEndedRange<N, int>& r)
{
    OpenEndedRange<N, int> out;
    for (int d = 0; d < N; ++d) {
        const ArrayViewDef::AxisExtent q = view.viewToTargetAxisExtent(
            ArrayViewDef::AxisExtent(d, ExtentImpl<int>(r.begin[d], unitCount(r.begin[d], r.end[d]), 1)));
        if (q.first >= 0 && q.first < N) out.setAxis(q.first, q.second.toRange(true));
    }
    return out;
}

// stride / step. Only a one-element (or empty) axis can have a step other
// than 1 or -1 here, and its stride addresses no second element, so a zero
// step leaves it as it is; -1 negates in wrapping arithmetic.
int divideStride(int stride, int step)
{
    if (step == -1) return Internal::wrappingSub(0, stride);
    if (step == 0) return stride;
    return stride / step;
}

}

template <int N>
ArrayViewConverter<N>::ArrayViewConverter(boost::shared_ptr<const ViewDef> v, bool inverse)
{
    const boost::shared_ptr<const ViewDef> w = inverse ? CompositeViewDef::inverse(v) : v;
    view_ = ArrayViewDef::Cast(w);
    if (view_ || CompleteViewDef::Cast(v.get())) return;
    if (!v) throw std::invalid_argument("[ArrayViewConverter] null view");
    throw std::invalid_argument("[ArrayViewConverter] wiew is of unknown type");
}

template <int N>
ArrayViewConverter<N>::ArrayViewConverter(const ViewDef& v, bool inverse)
{
    if (const ArrayViewDef* a = ArrayViewDef::Cast(&v)) {
        view_ = inverse ? a->inverse() : boost::shared_ptr<const ArrayViewDef>(a->clone());
        return;
    }
    if (CompleteViewDef::Cast(&v)) return;
    throw std::invalid_argument("[ArrayViewConverter] Unknown view type");
}

template <int N>
ArrayViewConverter<N>::ArrayViewConverter(const ArrayViewConverter& other, bool inverse) : view_(other.view_)
{
    if (inverse && view_) view_ = view_->inverse();
}

template <int N>
ArrayViewConverter<N>::ArrayViewConverter(const ArrayViewConverter& other) = default;

template <int N>
ArrayViewConverter<N>& ArrayViewConverter<N>::operator=(const ArrayViewConverter& other) = default;

template <int N>
ArrayViewConverter<N>::~ArrayViewConverter() = default;

template <int N>
ArrayViewConverter<N> ArrayViewConverter<N>::inverse() const
{
    return ArrayViewConverter(*this, true);
}

template <int N>
ExtentK<N, int> ArrayViewConverter<N>::convertExtents(const ExtentK<N, int>& in, FixedVector<N, int>* axisMap) const
{
    if (!view_) {
        if (axisMap)
            for (int d = 0; d < N; ++d) (*axisMap)[d] = d;
        return in;
    }
    return view_->viewToTargetExtents(in, axisMap ? &(*axisMap)[0] : nullptr);
}

template <int N>
ExtentK<N, int> ArrayViewConverter<N>::convertExtents(const ExtentK<N, int>& in) const
{
    return convertExtents(in, nullptr);
}

template <int N>
ExtentK<N, int> ArrayViewConverter<N>::convert(const ExtentK<N, int>& in) const
{
    return convertExtents(in, nullptr);
}

template <int N>
void ArrayViewConverter<N>::convertRegion(const OpenEndedRange<N, int>& r, OpenEndedRange<N, int>* out) const
{
    if (!view_) {
        *out = r;
        return;
    }
    *out = convertBox(*view_, r);
}

template <int N>
OpenEndedRange<N, int> ArrayViewConverter<N>::convert(const OpenEndedRange<N, int>& r) const
{
    OpenEndedRange<N, int> out;
    convertRegion(r, &out);
    return out;
}

template <int N>
void ArrayViewConverter<N>::convertArray(const ArrayConstRef<N>& in, ArrayConstRef<N>* out) const
{
    // The identity renumbers nothing and keeps the layout as it is.
    if (!view_) {
        *out = in;
        return;
    }
    FixedVector<N, int> axisMap(-1);
    const ExtentK<N, int> e = view_->viewToTargetExtents(unitExtents(in.begin(), in.end()), &axisMap[0]);
    for (int d = 0; d < N; ++d)
        if (axisMap[d] != d)
            throw Exceptions::NotImplementedException("[ArrayViewConverter] Axis permutation is not yet supported.");

    const OpenEndedRange<N, int> r = e.toRange(true);
    for (int d = 0; d < N; ++d)
        if (std::int64_t(r.end[d]) - r.begin[d] != e[d].count)
            throw std::invalid_argument("[ArrayViewConverter] Target view is decimated, cannot convert array.");

    *out = in;
    out->rebase(r.begin);
    if (out->begin() != r.begin || out->end() != r.end)
        throw Exceptions::NotSupportedException(
            "[ArrayViewConverter::convertArray] Given array is (partially) outside the view.");

    // The element of the lowest target coordinate on each axis, then the
    // strides turned with the steps.
    int bufferOffset = out->originOffset();
    FixedVector<N, int> strides = out->strides();
    for (int d = 0; d < N; ++d) {
        bufferOffset = Internal::wrappingAdd(bufferOffset, Internal::wrappingMul(strides[d], e[d].first));
        strides[d] = divideStride(strides[d], e[d].step);
    }
    out->setStrides(strides, bufferOffset);
}

template <int N>
ArrayConstRef<N> ArrayViewConverter<N>::convert(const ArrayConstRef<N>& in) const
{
    ArrayConstRef<N> out;
    convertArray(in, &out);
    return out;
}

template <int N>
void ArrayViewConverter<N>::convertRegion(const IndexSet<N, int>& s, IndexSet<N, int>* out) const
{
    if (!view_) {
        if (out != &s) *out = s;
        return;
    }
    // Adding into the set being walked would change the leaves under the
    // walk: the boxes of a set converted into itself are gathered apart and
    // merged at the end.
    if (out == &s) {
        IndexSet<N, int> converted;
        convertRegion(s, &converted);
        out->add(converted);
        return;
    }
    Kova::Tirsel::Zel::Internal::IndexSetIterator<N> leaves(s);
    while (leaves.next()) out->add(convertBox(*view_, *leaves.current));
}

template <int N>
IndexSet<N, int> ArrayViewConverter<N>::convert(const IndexSet<N, int>& s) const
{
    IndexSet<N, int> out;
    convertRegion(s, &out);
    return out;
}

template class ArrayViewConverter<1>;
template class ArrayViewConverter<2>;
template class ArrayViewConverter<3>;
template class ArrayViewConverter<4>;

}
