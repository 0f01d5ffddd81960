#include "zel/bulkview/filters/subset_extent_filter.h"

#include "zel/bulkview/filters/internal/handle_offsets.h"

#include <cstdint>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

SubsetExtentFilter::SubsetExtentFilter(std::unique_ptr<IBufferAccessor> target, const ExtentK<4, int>& extent)
    : SubsetFilter(std::move(target)),
      extent_(extent)
{
}

SubsetExtentFilter::SubsetExtentFilter(const SubsetExtentFilter& other) = default;

SubsetExtentFilter& SubsetExtentFilter::operator=(const SubsetExtentFilter& other) = default;

SubsetExtentFilter::~SubsetExtentFilter() = default;

ExtentK<4, int> SubsetExtentFilter::getSubset() const
{
    return extent_;
}

namespace {

// Renumbers the box a target handed out into view indices: on each axis the
// members of the subset inside the box, with the stride between them.
void renumberIntoExtent(BufferHandle::ArrayInfo& info, const void* context)
{
    const ExtentK<4, int>& extent = *static_cast<const ExtentK<4, int>*>(context);
    const char* const beyond =
        "[SubsetExtentFilter::getBuffer] The buffer offset or a stride leaves the 32-bit range of the handle.";
    // A box emptied meanwhile (a call-back invalidated the handle) holds no
    // sample to locate: it is renumbered, and its offset left alone.
    bool empty = false;
    for (int d = 0; d < 4; ++d) empty = empty || info.begin[d] >= info.end[d];
    std::int64_t offset = info.bufferOffset;
    for (int d = 0; d < 4; ++d) {
        const ExtentImpl<int>& axis = extent[d];
        const int b = info.begin[d];
        const std::int64_t s = info.strides[d];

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

        const std::int64_t firstSample = std::int64_t(axis.first) + std::int64_t(axis.step) * vmin;
        offset += (firstSample - b) * s;
        info.begin[d] = vmin;
        info.end[d] = vmax + 1;
        // A stride is applied only between two samples of the box; along an
        // axis of at most one sample it never is, and 0 stands in for one
        // that the handle cannot hold.
        const std::int64_t stride = s * axis.step;
        info.strides[d] = vmax > vmin && !empty ? Internal::toHandleField(stride, beyond)
                                                : (Internal::fitsHandle(stride) ? static_cast<int>(stride) : 0);
    }
    if (!empty) info.bufferOffset = Internal::toHandleField(offset, beyond);
}

}

void SubsetExtentFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    FixedVector<4, int> target;
    for (int d = 0; d < 4; ++d) target[d] = extent_[d].first + extent_[d].step * index[d];
    targetAccessor().getBuffer(target, access, handle);
    // Under the owner's guard: a worker's reset of the handle comes wholly
    // before (then there is nothing left to renumber) or after.
    handle.editInfo(handle.buffer(), &renumberIntoExtent, &extent_);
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
