#ifndef ZEL_BULKDEF_VIEW_ARRAY_VIEW_DEF_H
#define ZEL_BULKDEF_VIEW_ARRAY_VIEW_DEF_H

#include "zel/bulkdef/view_def.h"
#include "zel/export.h"
#include "zel/foundation/geometry/extent_impl.h"
#include "zel/foundation/geometry/extent_k.h"

#include <boost/shared_ptr.hpp>

#include <utility>

namespace Kova::Tirsel::Zel::BulkDef::View {

// A view definition that maps one axis extent at a time between view indices
// and target coordinates, in both directions. An axis extent is a pair of an
// axis number and an extent on that axis; the axis of a result says on which
// axis of the other side the extent lies.
class ZEL_API ArrayViewDef : public ViewDef
{
public:
    using AxisExtent = std::pair<int, ExtentImpl<int>>;

    // Swaps the two directions of another array view; made only by inverse().
    class InverseArrayViewDef;

    ArrayViewDef() = default;
    ArrayViewDef(const ArrayViewDef&) = default;
    ArrayViewDef& operator=(const ArrayViewDef&) = default;
    ~ArrayViewDef() override;

    // An extent of view indices as target coordinates.
    virtual AxisExtent viewToTargetAxisExtent(const AxisExtent& viewExtent) const = 0;

    // An extent of target coordinates as view indices.
    virtual AxisExtent targetToViewAxisExtent(const AxisExtent& targetExtent) const = 0;

    // p as an array view; null (empty) when p is null (empty) or of another
    // kind. The shared form shares ownership with p.
    static const ArrayViewDef* Cast(const ViewDef* p);
    static boost::shared_ptr<const ArrayViewDef> Cast(const boost::shared_ptr<const ViewDef>& p);

    boost::shared_ptr<ArrayViewDef> clone() const;

    // The view with its two directions swapped. The inverse of an inverse is
    // the definition it wraps, shared, not copied.
    boost::shared_ptr<const ArrayViewDef> inverse() const;

    // Each axis extent of in mapped through viewToTargetAxisExtent. Output
    // axes that no input axis maps to stay {0, 1, 0}; when two input axes map
    // to the same output axis, the later one wins. axisMap, when given,
    // receives the output axis of every input axis.
    template <int N>
    ExtentK<N, int> viewToTargetExtents(const ExtentK<N, int>& in, int* axisMap = nullptr) const
    {
        return mapExtents<N>(in, axisMap, &ArrayViewDef::viewToTargetAxisExtent);
    }

    // The same through targetToViewAxisExtent, for four axes.
    ExtentK<4, int> targetToViewExtents(const ExtentK<4, int>& in, int axisMap[4]) const;

private:
    template <int N>
    ExtentK<N, int> mapExtents(const ExtentK<N, int>& in, int* axisMap,
                               AxisExtent (ArrayViewDef::*map)(const AxisExtent&) const) const
    {
        ExtentK<N, int> out;
        for (int i = 0; i < N; ++i) {
            const AxisExtent q = (this->*map)(AxisExtent(i, in[i]));
            if (axisMap) axisMap[i] = q.first;
            if (q.first >= 0 && q.first < N) out[q.first] = q.second;
        }
        return out;
    }
};

}

#endif
