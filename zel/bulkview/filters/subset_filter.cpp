#include "zel/bulkview/filters/subset_filter.h"

#include "zel/bulkview/filters/subset_extent_filter.h"
#include "zel/bulkview/filters/subset_range_filter.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

namespace {

// Composes the subset of an inner filter with a subset of it. The composed
// firsts are members of the inner subset and fit; a composed step that does
// not fit can only occur on an axis of count 1, where it selects nothing
// further, and is held at the largest magnitude with its sign (a wrapped step
// could come out as 0).
ExtentK<4, int> composeSubsets(const ExtentK<4, int>& inner, const ExtentK<4, int>& outer)
{
    ExtentK<4, int> composed;
    for (int d = 0; d < 4; ++d) {
        const std::int64_t first = std::int64_t(inner[d].first) + std::int64_t(inner[d].step) * outer[d].first;
        std::int64_t step = std::int64_t(inner[d].step) * outer[d].step;
        const std::int64_t limit = std::numeric_limits<int>::max();
        if (step > limit) step = limit;
        if (step < -limit) step = -limit;
        composed[d] = ExtentImpl<int>(static_cast<int>(first), outer[d].count, static_cast<int>(step));
    }
    return composed;
}

}

SubsetFilter::SubsetFilter(std::unique_ptr<IBufferAccessor> target) : BufferAccessorFilter(std::move(target)) {}

FixedVector<4, int> SubsetFilter::getSize() const
{
    return getSubset().getCount();
}

std::unique_ptr<IBufferAccessor> SubsetFilter::MakeSubset(std::unique_ptr<IBufferAccessor> target,
                                                          ExtentK<4, int> subset)
{
    if (!target) throw std::invalid_argument("[SubsetFilter::MakeSubset] Invalid argument: target is null.");

    FixedVector<4, int> size = target->getSize();

    for (int d = 0; d < 4; ++d)
        if (subset[d].count <= 0)
            throw std::invalid_argument("[SubsetFilter::MakeSubset] Invalid argument: subset is empty.");

    for (int d = 0; d < 4; ++d)
        if (subset[d].step == 0)
            throw std::invalid_argument("[SubsetFilter::MakeSubset] Invalid argument: subset has a zero step.");

    // The last member first + (count - 1) * step is formed in 64 bits: in 32
    // bits it can wrap back into [0, size).
    for (int d = 0; d < 4; ++d) {
        const std::int64_t first = subset[d].first;
        const std::int64_t last = first + std::int64_t(subset[d].count - 1) * subset[d].step;
        const std::int64_t low = first < last ? first : last;
        const std::int64_t high = first < last ? last : first;
        if (low < 0 || high >= size[d])
            throw std::invalid_argument(
                "[SubsetFilter::MakeSubset] Invalid argument: subset exceeds size of target accessor.");
    }

    // Fold a stack of subset filters into one over the first accessor below
    // them that is not a subset filter.
    while (SubsetFilter* inner = dynamic_cast<SubsetFilter*>(target.get())) {
        subset = composeSubsets(inner->getSubset(), subset);
        std::unique_ptr<IBufferAccessor> below = inner->releaseTargetAccessor();
        target = std::move(below);
        size = target->getSize();
    }

    bool unitSteps = true;
    for (int d = 0; d < 4; ++d)
        if (subset[d].step != 1) unitSteps = false;

    if (!unitSteps) return std::make_unique<SubsetExtentFilter>(std::move(target), subset);

    OpenEndedRange<4, int> range;
    for (int d = 0; d < 4; ++d) {
        range.begin[d] = subset[d].first;
        range.end[d] = subset[d].first + subset[d].count;
    }
    if (range.begin == FixedVector<4, int>(0) && range.end == size) return target;
    return std::make_unique<SubsetRangeFilter>(std::move(target), range);
}

}
