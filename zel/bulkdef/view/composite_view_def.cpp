/*
 * Composes two view definitions into one, inverts them, and takes their difference when one of
 * them is complete, with the complete view acting as the neutral element. Composition probes up to
 * four axes with a very wide extent, follows it into b's view and back out to a's target, and
 * builds a subset from the extents found.
 */
#include "zel/bulkdef/view/composite_view_def.h"

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/bulkdef/view/array_view_def.h"
#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/foundation/exceptions/simple_exception.h"

#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkDef::View {

namespace {

using AxisExtent = ArrayViewDef::AxisExtent;

// Every coordinate from -1073741824 to 1073741822 (a function, so that no
// global is built at load).
ExtentImpl<int> probeExtent()
{
    return ExtentImpl<int>(-1073741824, 2147483647, 1);
}

template <int N>
boost::shared_ptr<const ViewDef> subsetOf(const ExtentImpl<int> (&axes)[4])
{
    ExtentK<N, int> subset;
    for (int d = 0; d < N; ++d) subset[d] = axes[d];
    return boost::shared_ptr<const ViewDef>(new ArraySubsetDef<N>(subset));
}

}

CompositeViewDef& CompositeViewDef::operator=(const CompositeViewDef&) = default;

boost::shared_ptr<const ViewDef> CompositeViewDef::compose(const ViewDef& a, const ViewDef& b)
{
    if (CompleteViewDef::Cast(&a)) return b.clone();
    if (CompleteViewDef::Cast(&b)) return a.clone();
    // Throws std::bad_cast for a kind that is neither complete nor an array view.
    const ArrayViewDef& av = dynamic_cast<const ArrayViewDef&>(a);
    const ArrayViewDef& bv = dynamic_cast<const ArrayViewDef&>(b);

    const ExtentImpl<int> probe = probeExtent();
    ExtentImpl<int> axes[4];
    int n = 4;
    for (int i = 0; i < 4; ++i) {
        // The probe's trace in b's view; an axis that neither definition acts
        // on ends the result.
        const AxisExtent inA = av.targetToViewAxisExtent(AxisExtent(i, probe));
        const AxisExtent inB = bv.targetToViewAxisExtent(inA);
        if (inB.second == probe) {
            n = i;
            break;
        }
        const ExtentImpl<int> reached = inB.second.ascending();
        // With a = (10, 2, 5) and b = (1, 1, 3) as first, step and count, b's indices 0 to 2 are
        // a's indices 1 to 3, so the axis becomes 12, 14, 16.
        axes[i] = av.viewToTargetAxisExtent(bv.viewToTargetAxisExtent(AxisExtent(i, reached))).second;
    }

    switch (n) {
    case 0: return boost::shared_ptr<const ViewDef>(new CompleteViewDef);
    case 1: return subsetOf<1>(axes);
    case 2: return subsetOf<2>(axes);
    case 3: return subsetOf<3>(axes);
    default: return subsetOf<4>(axes);
    }
}

boost::shared_ptr<const ViewDef> CompositeViewDef::inverse(const ViewDef& v)
{
    if (CompleteViewDef::Cast(&v)) return v.clone();
    return dynamic_cast<const ArrayViewDef&>(v).inverse();
}

boost::shared_ptr<const ViewDef> CompositeViewDef::inverse(boost::shared_ptr<const ViewDef> p)
{
    // An empty pointer or a complete view is handed back as it is, without a clone; this also
    // guards the dereference below.
    if (!p || CompleteViewDef::Cast(p.get())) return p;
    return inverse(*p);
}

boost::shared_ptr<const ViewDef> CompositeViewDef::difference(const ViewDef& a, const ViewDef& b)
{
    // b is tested first, so two complete views give a clone of a.
    if (CompleteViewDef::Cast(&b)) return a.clone();
    if (CompleteViewDef::Cast(&a)) return inverse(b);
    throw Exceptions::NotImplementedException("CompositeViewDef::difference is not fully implemented");
}

}
