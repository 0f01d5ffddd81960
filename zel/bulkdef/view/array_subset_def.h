#ifndef ZEL_BULKDEF_VIEW_ARRAY_SUBSET_DEF_H
#define ZEL_BULKDEF_VIEW_ARRAY_SUBSET_DEF_H

#include "zel/bulkdef/view/array_view_def.h"
#include "zel/export.h"
#include "zel/foundation/geometry/extent_k.h"

namespace Kova::Tirsel::Zel::BulkDef::View {

// A strided sub-grid of an N-axis target (N = 1 to 4): view index i on axis a
// is target coordinate subset[a].first + i*subset[a].step, for i in
// [0, subset[a].count). Negative steps (a view that runs backwards) are
// allowed; a zero step is rejected with std::invalid_argument.
template <int N>
class ZEL_API ArraySubsetDef : public ArrayViewDef
{
public:
    explicit ArraySubsetDef(const ExtentK<N, int>& subset);
    ArraySubsetDef(const ArraySubsetDef&) = default;
    ArraySubsetDef& operator=(const ArraySubsetDef&) = default;
    ~ArraySubsetDef() override;

    const ExtentK<N, int>& subset() const { return subset_; }
    void setSubset(const ExtentK<N, int>& subset);

    // The constant 19, for every N and every subset.
    int getHashCode() const override;

    // View indices on an axis of the subset as target coordinates; the part
    // outside the axis' index range is cut off first (and then comes out
    // ascending). Other axes come back unchanged.
    AxisExtent viewToTargetAxisExtent(const AxisExtent& viewExtent) const override;

    // The target coordinates that an extent shares with the subset's axis, as
    // view indices, ordered like the extent. Other axes come back unchanged.
    AxisExtent targetToViewAxisExtent(const AxisExtent& targetExtent) const override;

    static const ArraySubsetDef* Cast(const ViewDef* p);

protected:
    // Equal to an ArraySubsetDef of the same N with an equal subset.
    bool compare(const ViewDef& o) const override;
    ViewDef* makeClone() const override;

private:
    static void checkSteps(const ExtentK<N, int>& subset);

    ExtentK<N, int> subset_;
};

extern template class ArraySubsetDef<1>;
extern template class ArraySubsetDef<2>;
extern template class ArraySubsetDef<3>;
extern template class ArraySubsetDef<4>;

}

#endif
