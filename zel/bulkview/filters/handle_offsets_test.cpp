// Filters that renumber or convert a target's buffer compute offsets and
// strides in 64 bits: a result that the 32-bit fields of a handle cannot hold
// is refused, never wrapped into an access outside the buffer. The subset
// filters edit the caller's handle under its owner's guard.

#include "zel/bulkview/filters/subset_extent_filter.h"
#include "zel/bulkview/filters/subset_range_filter.h"
#include "zel/bulkview/filters/value_convert_filter.h"

#include "support/arrays.h"
#include "support/cast_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Testing::v4;
using Index = FixedVector<4, int>;

// The largest power of two that an int holds. Doubled it is 2^31, one more than the largest int,
// so a factor of 2 is enough to leave the range.
constexpr int giga = 1 << 30;

// Counts how often a handle change held its lock.
class CountingOwner : public BufferHandle::Owner
{
public:
    CountingOwner() { enableLocking(); }
    // Counts acquisitions and excludes nobody, which is enough here because the tests run on one
    // thread.
    void lock() override { ++locks; }
    void unlock() override {}
    int locks = 0;
};

// Hands out one fixed layout over a buffer that is never read when the
// filter above refuses the layout; the owner locks.
class LayoutAccessor : public IBufferAccessor
{
public:
    LayoutAccessor(const Index& size, const BufferHandle::ArrayInfo& info)
        : size_(size),
          info_(info),
          owner_(new CountingOwner)
    {
    }

    FixedVector<4, int> getSize() const override { return size_; }
    void setClient(IClient*) override {}
    void setHint(HintType, const OpenEndedRange<4, int>&, float) override {}
    // The index is ignored: the same layout comes back for any request. The owner must be set
    // before update, since update takes the lock of the owner that the handle has by then.
    void getBuffer(FixedVector<4, int>, ZelEnums::Access access, BufferHandle& handle) override
    {
        handle.setOwner(owner_.get());
        handle.update(samples_, info_, access);
    }
    // The clone gets an owner of its own, whose count starts at 0, and its own samples.
    IBufferAccessor* createClone() const override { return new LayoutAccessor(size_, info_); }
    void dispose(bool) override {}

    const boost::intrusive_ptr<CountingOwner>& owner() const { return owner_; }

private:
    Index size_;
    BufferHandle::ArrayInfo info_;
    boost::intrusive_ptr<CountingOwner> owner_;
    // Far smaller than the layouts claim. The accepted cases reach offsets such as 2^30, so the
    // tests look at the handle's fields and must not read samples through it.
    short samples_[64] = {};
};

BufferHandle::ArrayInfo layout(const Index& begin, const Index& end, const Index& strides, int offset)
{
    return BufferHandle::ArrayInfo{begin, end, strides, offset};
}

// Sets axis 0 as given and holds the other three at their single sample 0, so axis 0 alone decides
// the offset and stride.
ExtentK<4, int> extents(ExtentImpl<int> e0)
{
    ExtentK<4, int> e;
    e[0] = e0;
    for (int d = 1; d < 4; ++d) e[d] = ExtentImpl<int>(0, 1, 1);
    return e;
}

struct Case
{
    const char* name;
    BufferHandle::ArrayInfo target;
    std::function<std::unique_ptr<IBufferAccessor>(std::unique_ptr<IBufferAccessor>)> filter;
    Index index;
    std::string message; // empty: accepted
};

// Has the same signature as the lambdas in the table, so the conversion can be listed as a filter
// like the others.
std::unique_ptr<IBufferAccessor> convert(std::unique_ptr<IBufferAccessor> a)
{
    return ValueConvertFilter::Apply(std::move(a), 4, Testing::castConverter<short, float>(),
                                     Testing::castConverter<float, short>());
}

TEST(FilterHandleOffsets, ResultsBeyondThe32BitFieldsOfAHandleAreRefused)
{
    // The texts differ per filter, so a refusal by the wrong one fails. The range filter's text
    // names just the offset, because a range keeps the target's strides.
    const std::string extentBeyond =
        "[SubsetExtentFilter::getBuffer] The buffer offset or a stride leaves the 32-bit range of the handle.";
    const std::string rangeBeyond =
        "[SubsetRangeFilter::getBuffer] The buffer offset leaves the 32-bit range of the handle.";
    const std::string windowBeyond =
        "[ValueConvertFilter::getBuffer] The window lies beyond the 32-bit offsets of the target buffer.";
    const Index one = v4(1, 1, 1, 1);
    // Most cases sit just past the limit of 2^31 - 1. A stride of 2^30 times step 2 is 2^31 and
    // refused, yet accepted when the axis has one sample, as nothing is stepped over. Offset 2^30
    // plus two strides of 2^30 is 3 * 2^30. In the first conversion the line of 40 samples starts
    // 10 below the limit and ends beyond it; in the second, index 2 alone lies 2 * 2^30 into the
    // buffer.
    const std::vector<Case> cases = {
        {"extent: stride 2^30 times step 2", layout(v4(0, 0, 0, 0), v4(3, 1, 1, 1), v4(giga, 1, 1, 1), 0),
         [](auto a) { return std::make_unique<SubsetExtentFilter>(std::move(a), extents(ExtentImpl<int>(0, 2, 2))); },
         v4(0, 0), extentBeyond},
        {"extent: stride of a one-sample axis is never applied",
         layout(v4(0, 0, 0, 0), v4(3, 1, 1, 1), v4(giga, 1, 1, 1), 0),
         [](auto a) { return std::make_unique<SubsetExtentFilter>(std::move(a), extents(ExtentImpl<int>(0, 1, 2))); },
         v4(0, 0), ""},
        {"extent: offset past 2^31", layout(v4(0, 0, 0, 0), v4(3, 1, 1, 1), v4(giga, 1, 1, 1), giga),
         [](auto a) { return std::make_unique<SubsetExtentFilter>(std::move(a), extents(ExtentImpl<int>(2, 1, 1))); },
         v4(0, 0), extentBeyond},
        {"range: offset past 2^31", layout(v4(0, 0, 0, 0), v4(3, 1, 1, 1), v4(giga, 1, 1, 1), giga),
         [](auto a) {
             return std::make_unique<SubsetRangeFilter>(std::move(a),
                                                        OpenEndedRange<4, int>(v4(2, 0, 0, 0), v4(3, 1, 1, 1)));
         },
         v4(0, 0), rangeBeyond},
        {"range: offset inside", layout(v4(0, 0, 0, 0), v4(3, 1, 1, 1), v4(giga / 2, 1, 1, 1), 0),
         [](auto a) {
             // The same range as in the refused case, but half the stride and no starting offset:
             // 2 * 2^29 = 2^30 still fits.
             return std::make_unique<SubsetRangeFilter>(std::move(a),
                                                        OpenEndedRange<4, int>(v4(2, 0, 0, 0), v4(3, 1, 1, 1)));
         },
         v4(0, 0), ""},
        // A handle whose box a call-back emptied meanwhile (begin 2^31 - 1,
        // end 0) locates no sample: it is renumbered, not refused.
        {"extent: an emptied box", layout(Index(std::numeric_limits<int>::max()), Index(0), v4(giga, 1, 1, 1), 0),
         [](auto a) { return std::make_unique<SubsetExtentFilter>(std::move(a), extents(ExtentImpl<int>(0, 2, 2))); },
         v4(0, 0), ""},
        {"range: an emptied box", layout(Index(std::numeric_limits<int>::max()), Index(0), v4(giga, 1, 1, 1), giga),
         [](auto a) {
             // Offset, stride and range are those of the refused case; the empty box alone makes
             // the difference.
             return std::make_unique<SubsetRangeFilter>(std::move(a),
                                                        OpenEndedRange<4, int>(v4(2, 0, 0, 0), v4(3, 1, 1, 1)));
         },
         v4(0, 0), ""},
        {"conversion: window ends past 2^31",
         layout(v4(0, 0, 0, 0), v4(1, 1, 40, 1), v4(1, 1, 1, 1), std::numeric_limits<int>::max() - 10), convert,
         v4(0, 0, 0, 0), windowBeyond},
        {"conversion: stride 2^30 along the line", layout(v4(0, 0, 0, 0), v4(1, 1, 40, 1), v4(1, giga, giga, 1), 0),
         convert, v4(0, 0, 2, 0), windowBeyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Index size = one;
        // An emptied box ends at 0, so the size is raised to 1 to keep at least one sample on each
        // axis of the accessor.
        for (int d = 0; d < 4; ++d) size[d] = std::max(1, c.target.end[d]);
        std::unique_ptr<IBufferAccessor> filter = c.filter(std::make_unique<LayoutAccessor>(size, c.target));
        BufferHandle h;
        // Acceptance means that nothing is thrown; the resulting offset and strides are not
        // compared here.
        if (c.message.empty()) {
            EXPECT_NO_THROW(filter->getBuffer(c.index, ZelEnums::ACCESS_READ, h));
            continue;
        }
        try {
            filter->getBuffer(c.index, ZelEnums::ACCESS_READ, h);
            // Prints the fields, so that a wrapped value can be seen in the failure text.
            ADD_FAILURE() << "no exception; offset " << h.info().bufferOffset << ", stride " << h.info().strides[0];
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
}

TEST(FilterHandleOffsets, SubsetFiltersRenumberTheHandleUnderItsOwnersLock)
{
    const BufferHandle::ArrayInfo target = layout(v4(0, 0, 0, 0), v4(8, 1, 1, 1), v4(1, 1, 1, 1), 0);
    for (const bool strided : {false, true}) {
        SCOPED_TRACE(strided ? "extent" : "range");
        auto owned = std::make_unique<LayoutAccessor>(v4(8, 1, 1, 1), target);
        // Kept to reach the lock count after the filter has taken ownership; valid as long as
        // filter lives.
        LayoutAccessor* accessor = owned.get();
        std::unique_ptr<IBufferAccessor> filter;
        // Both subsets start at sample 1: the extent shows 1, 3, 5 and the range shows 1 to 6. The
        // expected offset is therefore shared and the stride tells them apart.
        if (strided)
            filter = std::make_unique<SubsetExtentFilter>(std::move(owned), extents(ExtentImpl<int>(1, 3, 2)));
        else
            filter = std::make_unique<SubsetRangeFilter>(std::move(owned),
                                                         OpenEndedRange<4, int>(v4(1, 0, 0, 0), v4(7, 1, 1, 1)));
        BufferHandle h;
        // A filter that changed the handle's fields without going through the owner would leave
        // the count at 1.
        filter->getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
        // update by the target, then the renumbering, each under the lock.
        EXPECT_EQ(2, accessor->owner()->locks);
        // Target offset 0 plus one sample at stride 1. The stride below is the target's 1 times
        // the step, 2 for the extent.
        EXPECT_EQ(1, h.info().bufferOffset);
        EXPECT_EQ(strided ? 2 : 1, h.info().strides[0]);
    }
}

}
}
