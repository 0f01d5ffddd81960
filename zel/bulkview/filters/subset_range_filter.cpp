#include "zel/bulkview/filters/subset_range_filter.h"

#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

SubsetRangeFilter::SubsetRangeFilter(std::unique_ptr<IBufferAccessor> target, const OpenEndedRange<4, int>& range)
    : SubsetFilter(std::move(target)), range_(range)
{
}

SubsetRangeFilter::SubsetRangeFilter(const SubsetRangeFilter& other) = default;

SubsetRangeFilter& SubsetRangeFilter::operator=(const SubsetRangeFilter& other) = default;

SubsetRangeFilter::~SubsetRangeFilter() = default;

ExtentK<4, int> SubsetRangeFilter::getSubset() const
{
    ExtentK<4, int> subset;
    for (int d = 0; d < 4; ++d)
        subset[d] = ExtentImpl<int>(range_.begin[d], range_.end[d] - range_.begin[d], 1);
    return subset;
}

void SubsetRangeFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    const FixedVector<4, int>& low = range_.begin;
    const FixedVector<4, int>& high = range_.end;
    for (int d = 0; d < 4; ++d) index[d] += low[d];
    targetAccessor().getBuffer(index, access, handle);

    // Renumber the box into view indices and cut it to the subset. The box
    // may start before the subset; then the offset moves to its first sample.
    BufferHandle::ArrayInfo& info = handle.info();
    for (int d = 0; d < 4; ++d) {
        info.begin[d] -= low[d];
        if (info.begin[d] < 0) {
            info.bufferOffset += info.strides[d] * -info.begin[d];
            info.begin[d] = 0;
        }
        info.end[d] = (info.end[d] < high[d] ? info.end[d] : high[d]) - low[d];
    }
}

void SubsetRangeFilter::setHint(HintType type, const OpenEndedRange<4, int>& range, float weight)
{
    OpenEndedRange<4, int> shifted(range);
    for (int d = 0; d < 4; ++d) {
        shifted.begin[d] += range_.begin[d];
        shifted.end[d] += range_.begin[d];
    }
    targetAccessor().setHint(type, shifted, weight);
}

IBufferAccessor* SubsetRangeFilter::createClone() const
{
    return new SubsetRangeFilter(*this);
}

}
