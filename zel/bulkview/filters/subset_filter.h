#ifndef ZEL_BULKVIEW_FILTERS_SUBSET_FILTER_H
#define ZEL_BULKVIEW_FILTERS_SUBSET_FILTER_H

#include "zel/bulkview/buffer_accessor_filter.h"
#include "zel/export.h"
#include "zel/foundation/geometry/extent_k.h"
#include "zel/foundation/geometry/fixed_vector.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// Shows an axis-aligned sub-grid of the target as an accessor of its own,
// indexed from 0 on every axis. All four axes are always mapped; an accessor
// of fewer axes has size 1 on the others.
//
// Subset filters are not clients of their target: setClient goes straight
// through, so the target's call-backs reach the client above unchanged.
class ZEL_API SubsetFilter : public BufferAccessorFilter
{
public:
    // Takes ownership of the target and returns it alone, or under one subset
    // filter showing the given sub-grid (in the target's coordinates). A
    // subset filter handed in is folded into the new one, so a stack of
    // subsets costs one filter. When this throws, the target is destroyed.
    //
    // Throws std::invalid_argument for a null target, an empty subset, a zero
    // step, and a subset that does not lie inside the target.
    static std::unique_ptr<IBufferAccessor> MakeSubset(std::unique_ptr<IBufferAccessor> target, ExtentK<4, int> subset);

    // The counts of the subset; the target is not asked.
    FixedVector<4, int> getSize() const override;

    // The subset in the target's coordinates.
    virtual ExtentK<4, int> getSubset() const = 0;

protected:
    explicit SubsetFilter(std::unique_ptr<IBufferAccessor> target);
    SubsetFilter(const SubsetFilter& other) = default;
    SubsetFilter& operator=(const SubsetFilter& other) = default;
};

}

#endif
