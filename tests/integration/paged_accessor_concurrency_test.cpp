// A host accessor whose worker thread pages samples out and declares them
// stale while a view reads through it, directly and through each filter. A
// read never gives the null value (or any other wrong value) for a sample the
// accessor holds; run under ThreadSanitizer the tests also check that no
// access races with the worker's call-backs.

#include "zel/bulkview/filters/cache_filter.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"
#include "zel/bulkview/filters/subset_filter.h"
#include "zel/bulkview/filters/value_convert_filter.h"
#include "zel/bulkview/typed_2d_view.h"

#include "support/cast_converter.h"
#include "support/paged_accessor.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Accessor = std::unique_ptr<IBufferAccessor>;
constexpr int size = 16;

ExtentK<4, int> subset(ExtentImpl<int> e0, ExtentImpl<int> e1)
{
    ExtentK<4, int> e;
    e[0] = e0;
    e[1] = e1;
    e[2] = e[3] = ExtentImpl<int>(0, 1, 1);
    return e;
}

struct Chain
{
    const char* name;
    // Builds the chain over the paged accessor (of short samples when
    // converts is set, else of floats).
    std::function<Accessor(Accessor)> build;
    bool converts;
    // The target index of view index (i, j), per axis.
    int (*ti)(int);
    int (*tj)(int);
    int vi;
    int vj;
};

const boost::shared_ptr<ProxyFilter::ProxyTargetController> controller =
    boost::make_shared<ProxyFilter::ProxyTargetController>();

const std::vector<Chain> chains = {
    {"directly", [](Accessor a) { return a; }, false, [](int i) { return i; }, [](int j) { return j; }, size, size},
    {"subset range",
     [](Accessor a) {
         return SubsetFilter::MakeSubset(std::move(a), subset(ExtentImpl<int>(1, 14, 1), ExtentImpl<int>(2, 12, 1)));
     },
     false, [](int i) { return 1 + i; }, [](int j) { return 2 + j; }, 14, 12},
    {"subset extent",
     [](Accessor a) {
         return SubsetFilter::MakeSubset(std::move(a), subset(ExtentImpl<int>(15, 8, -2), ExtentImpl<int>(0, 6, 3)));
     },
     false, [](int i) { return 15 - 2 * i; }, [](int j) { return 3 * j; }, 8, 6},
    {"cache", [](Accessor a) { return CacheFilter::Apply(std::move(a), 1 << 20, 1000, 1000); }, false,
     [](int i) { return i; }, [](int j) { return j; }, size, size},
    {"proxy", [](Accessor a) { return ProxyFilter::MakeProxy(std::move(a), controller); }, false,
     [](int i) { return i; }, [](int j) { return j; }, size, size},
    {"conversion",
     [](Accessor a) {
         return ValueConvertFilter::Apply(std::move(a), 4, Testing::castConverter<short, float>(),
                                          Testing::castConverter<float, short>());
     },
     true, [](int i) { return i; }, [](int j) { return j; }, size, size},
};

template <class T>
void readWhileThePagesGo(const Chain& chain)
{
    auto* paged = new Testing::PagedAccessor<T>(size);
    Typed2dRoView<float> view(chain.build(Accessor(paged)));
    ASSERT_EQ(chain.vi, view.size(0));
    ASSERT_EQ(chain.vj, view.size(1));

    Testing::PagingWorker<T> worker(*paged);
    int wrong = 0;
    for (int pass = 0; worker.keepReading(pass, 200); ++pass) {
        for (int j = 0; j < chain.vj; ++j) {
            for (int i = 0; i < chain.vi; ++i) {
                const float want = static_cast<float>(Testing::PagedAccessor<T>::sample(chain.ti(i), chain.tj(j)));
                const float got = view.get(i, j);
                if (got != want && ++wrong < 5)
                    ADD_FAILURE() << "(" << i << ", " << j << ") reads " << got << ", not " << want;
            }
        }
    }
    worker.stop();
    EXPECT_EQ(0, wrong);
    EXPECT_FALSE(paged->released.empty());
    if (chain.converts) return;
    // Without a conversion (whose windows may keep their target page, which
    // stays valid while held), nothing above holds a page once it is
    // released.
    // The view deletes the chain, the accessor with it; its pages live on.
    const auto released = paged->released;
    view.dispose();
    int kept = 0;
    for (const auto& page : released) kept += page->useCount() > 1 ? 1 : 0;
    EXPECT_EQ(0, kept);
}

TEST(PagedAccessorConcurrency, ViewsReadEverySampleWhileTheWorkerPagesOutAndInvalidates)
{
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.name);
        if (chain.converts)
            readWhileThePagesGo<short>(chain);
        else
            readWhileThePagesGo<float>(chain);
    }
}

}
}
