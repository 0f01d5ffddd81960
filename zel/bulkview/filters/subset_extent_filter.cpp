#include "zel/bulkview/filters/subset_extent_filter.h"

#include <cstdint>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

SubsetExtentFilter::SubsetExtentFilter(std::unique_ptr<IBufferAccessor> target, const ExtentK<4, int>& extent)
    : SubsetFilter(std::move(target)), extent_(extent)
{
}

SubsetExtentFilter::SubsetExtentFilter(const SubsetExtentFilter& other) = default;

SubsetExtentFilter& SubsetExtentFilter::operator=(const SubsetExtentFilter& other) = default;

SubsetExtentFilter::~SubsetExtentFilter() = default;

ExtentK<4, int> SubsetExtentFilter::getSubset() const
{
    return extent_;
}

void SubsetExtentFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    FixedVector<4, int> target;
    for (int d = 0; d < 4; ++d) target[d] = extent_[d].first + extent_[d].step * index[d];
    targetAccessor().getBuffer(target, access, handle);

    BufferHandle::ArrayInfo& info = handle.info();
    for (int d = 0; d < 4; ++d) {
        const ExtentImpl<int>& axis = extent_[d];
        const int b = info.begin[d];
        const int s = info.strides[d];

        // The view indices [vmin, vmax] of the subset's members inside the
        // buffer's box on this axis.
        const ExtentImpl<int> clipped = axis.clipTo(OpenEndedRange<1, int>(b, info.end[d]));
        int vmin = 0;
        int vmax = -1;
        if (clipped.count > 0 && axis.contains(clipped)) {
            const int k = (clipped.first - axis.first) / axis.step;
            const int r = clipped.step / axis.step;
            const int span = (clipped.count - 1) * r;
            vmin = r > 0 ? k : k + span;
            vmax = r > 0 ? k + span : k;
        }

        // The offsets are those of samples in the buffer; the stride of an
        // axis of one sample may not fit and is never applied, so it wraps.
        const std::int64_t firstSample = std::int64_t(axis.first) + std::int64_t(axis.step) * vmin;
        info.bufferOffset = static_cast<int>(info.bufferOffset + (firstSample - b) * s);
        info.begin[d] = vmin;
        info.end[d] = vmax + 1;
        info.strides[d] = static_cast<int>(static_cast<std::uint32_t>(s) * static_cast<std::uint32_t>(axis.step));
    }
}

void SubsetExtentFilter::setHint(HintType type, const OpenEndedRange<4, int>& range, float weight)
{
    // The weight passes unchanged: the forwarded box holds the same members
    // of the subset as the hint range.
    const ExtentK<4, int> mapped = extent_.subExtent(range);
    targetAccessor().setHint(type, mapped.toRange(true), weight);
}

IBufferAccessor* SubsetExtentFilter::createClone() const
{
    return new SubsetExtentFilter(*this);
}

}
