#ifndef ZEL_BULKVIEW_FILTERS_SUBSET_RANGE_FILTER_H
#define ZEL_BULKVIEW_FILTERS_SUBSET_RANGE_FILTER_H

#include "zel/bulkview/filters/subset_filter.h"
#include "zel/export.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// A box of the target with unit steps: view index i on axis d is target index
// range.begin[d] + i. The constructor takes the box as it is;
// SubsetFilter::MakeSubset is the checked way in.
class ZEL_API SubsetRangeFilter : public SubsetFilter
{
public:
    SubsetRangeFilter(std::unique_ptr<IBufferAccessor> target, const OpenEndedRange<4, int>& range);
    SubsetRangeFilter(const SubsetRangeFilter& other);
    SubsetRangeFilter& operator=(const SubsetRangeFilter& other);
    ~SubsetRangeFilter() override;

    ExtentK<4, int> getSubset() const override;

    // Asks the target for the shifted index and renumbers the handed-out box
    // into view indices, cut to the subset. The index is not checked: callers
    // keep it inside getSize().
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override;

    // Forwards the hint with the range shifted into target indices.
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override;

    IBufferAccessor* createClone() const override;

private:
    OpenEndedRange<4, int> range_;
};

}

#endif
