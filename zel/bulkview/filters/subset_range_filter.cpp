#include "zel/bulkview/filters/subset_range_filter.h"

#include "zel/bulkview/filters/internal/handle_offsets.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

SubsetRangeFilter::SubsetRangeFilter(std::unique_ptr<IBufferAccessor> target, const OpenEndedRange<4, int>& range)
    : SubsetFilter(std::move(target)),
      range_(range)
{
}

SubsetRangeFilter::SubsetRangeFilter(const SubsetRangeFilter& other) = default;

SubsetRangeFilter& SubsetRangeFilter::operator=(const SubsetRangeFilter& other) = default;

SubsetRangeFilter::~SubsetRangeFilter() = default;

ExtentK<4, int> SubsetRangeFilter::getSubset() const
{
    ExtentK<4, int> subset;
    for (int d = 0; d < 4; ++d) subset[d] = ExtentImpl<int>(range_.begin[d], range_.end[d] - range_.begin[d], 1);
    return subset;
}

namespace {

// Renumbers the box a target handed out into view indices and cuts it to the
// subset. The box may start before the subset; then the offset moves to its
// first sample.
void renumberIntoRange(BufferHandle::ArrayInfo& info, const void* context)
{
    const OpenEndedRange<4, int>& range = *static_cast<const OpenEndedRange<4, int>*>(context);
    const char* const beyond =
        "[SubsetRangeFilter::getBuffer] The buffer offset leaves the 32-bit range of the handle.";
    // A box emptied meanwhile (a call-back invalidated the handle) holds no
    // sample to locate: it is renumbered, and its offset left alone.
    bool empty = false;
    for (int d = 0; d < 4; ++d) empty = empty || info.begin[d] >= info.end[d];
    std::int64_t offset = info.bufferOffset;
    for (int d = 0; d < 4; ++d) {
        std::int64_t begin = std::int64_t(info.begin[d]) - range.begin[d];
        if (begin < 0) {
            offset += std::int64_t(info.strides[d]) * -begin;
            begin = 0;
        }
        const std::int64_t end = std::int64_t(std::min(info.end[d], range.end[d])) - range.begin[d];
        info.begin[d] = Internal::toHandleField(begin, beyond);
        info.end[d] = static_cast<int>(std::max<std::int64_t>(end, std::numeric_limits<int>::min()));
    }
    if (!empty) info.bufferOffset = Internal::toHandleField(offset, beyond);
}

}

void SubsetRangeFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    for (int d = 0; d < 4; ++d) index[d] += range_.begin[d];
    targetAccessor().getBuffer(index, access, handle);
    // Under the owner's guard: a worker's reset of the handle comes wholly
    // before (then there is nothing left to renumber) or after.
    handle.editInfo(handle.buffer(), &renumberIntoRange, &range_);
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
