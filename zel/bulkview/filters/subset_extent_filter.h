#ifndef ZEL_BULKVIEW_FILTERS_SUBSET_EXTENT_FILTER_H
#define ZEL_BULKVIEW_FILTERS_SUBSET_EXTENT_FILTER_H

#include "zel/bulkview/filters/subset_filter.h"
#include "zel/export.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// A strided sub-grid of the target: view index i on axis d is target index
// extent[d].first + extent[d].step * i, for i in [0, extent[d].count). A
// negative step runs the axis backwards. The constructor takes the extents as
// they are; SubsetFilter::MakeSubset is the checked way in.
class ZEL_API SubsetExtentFilter : public SubsetFilter
{
public:
    SubsetExtentFilter(std::unique_ptr<IBufferAccessor> target, const ExtentK<4, int>& extent);
    SubsetExtentFilter(const SubsetExtentFilter& other);
    SubsetExtentFilter& operator=(const SubsetExtentFilter& other);
    ~SubsetExtentFilter() override;

    ExtentK<4, int> getSubset() const override;

    // Asks the target for the mapped index and describes the handed-out
    // buffer in view indices: the members of the subset inside the buffer's
    // box, with the strides scaled by the steps (negative for a reversed
    // axis). The index is not checked: callers keep it inside getSize().
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override;

    // Forwards the hint with the range replaced by the bounding box, in
    // target indices, of the subset's members it covers.
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override;

    IBufferAccessor* createClone() const override;

private:
    ExtentK<4, int> extent_;
};

}

#endif
