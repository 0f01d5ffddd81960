// The whole road of a sample through a chain: short samples in memory, a
// strided subset, a cache and a conversion to float, read and written through
// a typed read-write view, in each order the filters can be stacked.

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/filters/cache_filter.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"
#include "zel/bulkview/filters/subset_filter.h"
#include "zel/bulkview/filters/value_convert_filter.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/converters/value_converter_factory.h"
#include "zel/foundation/geometry/extent_k.h"

#include "support/arrays.h"
#include "support/cast_converter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Accessors::MemoryAccessor;
using Converters::ValueConverterFactory;
using Testing::v4;
using Accessor = std::unique_ptr<IBufferAccessor>;

// 40 x 300 short samples, axis 0 contiguous; sample (x, y) = 300x + y + base.
constexpr int nx = 40;
constexpr int ny = 300;

short original(int x, int y, int base)
{
    return static_cast<short>(300 * x + y + base);
}

SharedArray<4> makeSamples(int base)
{
    SharedArray<4> array = Testing::allocatedArray<short>(v4(nx, ny, 1, 1));
    short* s = Testing::samples<short>(array);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) s[x + nx * y] = original(x, y, base);
    return array;
}

// The view shows x = 2 + 3i (i < 12) and y = 5 + 2j (j < 140).
constexpr int vi = 12;
constexpr int vj = 140;
int xOf(int i)
{
    return 2 + 3 * i;
}
int yOf(int j)
{
    return 5 + 2 * j;
}

ExtentK<4, int> subset()
{
    ExtentK<4, int> e;
    e[0] = ExtentImpl<int>(2, vi, 3);
    e[1] = ExtentImpl<int>(5, vj, 2);
    e[2] = ExtentImpl<int>(0, 1, 1);
    e[3] = ExtentImpl<int>(0, 1, 1);
    return e;
}

Accessor subsetOf(Accessor a)
{
    return SubsetFilter::MakeSubset(std::move(a), subset());
}
// Limits low enough that the cache flushes now and then on these walks.
Accessor cacheOf(Accessor a)
{
    return CacheFilter::Apply(std::move(a), 100000, 16, 32);
}
Accessor convertOf(Accessor a)
{
    return ValueConvertFilter::Apply(std::move(a), 4,
                                     ValueConverterFactory::getTypeConverter(typeid(short), typeid(float)),
                                     ValueConverterFactory::getTypeConverter(typeid(float), typeid(short)));
}

struct Order
{
    const char* name;
    std::function<Accessor(Accessor)> build;
};

const std::vector<Order> orders = {
    {"subset, cache, conversion", [](Accessor a) { return convertOf(cacheOf(subsetOf(std::move(a)))); }},
    {"cache, conversion, subset", [](Accessor a) { return subsetOf(convertOf(cacheOf(std::move(a)))); }},
    {"conversion, subset, cache", [](Accessor a) { return cacheOf(subsetOf(convertOf(std::move(a)))); }},
    {"subset, conversion, cache", [](Accessor a) { return cacheOf(convertOf(subsetOf(std::move(a)))); }},
};

float written(int i, int j)
{
    return static_cast<float>(20000 + 140 * i + j);
}

// Writes every third sample walking along axis 0, then every third other one
// walking along axis 1, so that windows are left both along and across lines.
void writePattern(Typed2dRwView<float>& view)
{
    for (int j = 0; j < vj; ++j)
        for (int i = 0; i < vi; ++i)
            if ((i + j) % 3 == 0) view.set(i, j, written(i, j));
    for (int i = 0; i < vi; ++i)
        for (int j = 0; j < vj; ++j)
            if ((i + j) % 3 == 1) view.set(i, j, written(i, j));
}

float expected(int i, int j, int base)
{
    return (i + j) % 3 == 2 ? static_cast<float>(original(xOf(i), yOf(j), base)) : written(i, j);
}

// Host samples outside the view are untouched; inside it they hold the
// pattern, converted back to short.
void expectHostSamples(const SharedArray<4>& array, int base)
{
    const short* s = Testing::samples<short>(array);
    int bad = 0;
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            const bool inView = x >= 2 && (x - 2) % 3 == 0 && x < xOf(vi) && y >= 5 && (y - 5) % 2 == 0 && y < yOf(vj);
            const float want = inView ? expected((x - 2) / 3, (y - 5) / 2, base) : original(x, y, base);
            if (s[x + nx * y] != static_cast<short>(want) && ++bad < 5)
                ADD_FAILURE() << "host sample (" << x << ", " << y << ") is " << s[x + nx * y] << ", not " << want;
        }
    }
}

TEST(ValueConvertChain, ReadsAndWritesThroughEveryOrderOfTheFilters)
{
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        const SharedArray<4> array = makeSamples(0);
        {
            Typed2dRwView<float> view(order.build(std::make_unique<MemoryAccessor>(array)));
            ASSERT_EQ(vi, view.size(0));
            ASSERT_EQ(vj, view.size(1));
            for (int j = 0; j < vj; ++j)
                for (int i = 0; i < vi; ++i)
                    ASSERT_EQ(static_cast<float>(original(xOf(i), yOf(j), 0)), view.get(i, j)) << i << ", " << j;

            writePattern(view);
            for (int i = 0; i < vi; ++i)
                for (int j = 0; j < vj; ++j) ASSERT_EQ(expected(i, j, 0), view.get(i, j)) << i << ", " << j;
        }
        // The writes are back in the host's samples once the view lets go.
        expectHostSamples(array, 0);
    }
}

TEST(ValueConvertChain, ACopyOfTheViewWritesIntoTheSameSamples)
{
    const SharedArray<4> array = makeSamples(0);
    {
        Typed2dRwView<float> view(orders[3].build(std::make_unique<MemoryAccessor>(array)));
        Typed2dRwView<float> copy(view);
        copy.set(3, 7, 1.0f);
        view.set(4, 8, 2.0f);
    }
    const short* s = Testing::samples<short>(array);
    EXPECT_EQ(1, s[xOf(3) + nx * yOf(7)]);
    EXPECT_EQ(2, s[xOf(4) + nx * yOf(8)]);
}

TEST(ValueConvertChain, AProxySwapUnderTheChainKeepsTheWritesWithTheDataTheyWereMadeOn)
{
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        const SharedArray<4> before = makeSamples(0);
        const SharedArray<4> after = makeSamples(1000);
        auto controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
        {
            Typed2dRwView<float> view(
                order.build(ProxyFilter::MakeProxy(std::make_unique<MemoryAccessor>(before), controller)));
            view.set(1, 1, -1.0f);
            view.set(2, 100, -2.0f);

            controller->setTarget(std::make_unique<MemoryAccessor>(after));
            EXPECT_EQ(static_cast<float>(original(xOf(1), yOf(1), 1000)), view.get(1, 1));
            EXPECT_EQ(static_cast<float>(original(xOf(2), yOf(100), 1000)), view.get(2, 100));
            view.set(3, 3, -3.0f);
        }
        const short* b = Testing::samples<short>(before);
        const short* a = Testing::samples<short>(after);
        EXPECT_EQ(-1, b[xOf(1) + nx * yOf(1)]);
        EXPECT_EQ(-2, b[xOf(2) + nx * yOf(100)]);
        EXPECT_EQ(original(xOf(3), yOf(3), 0), b[xOf(3) + nx * yOf(3)]);
        EXPECT_EQ(-3, a[xOf(3) + nx * yOf(3)]);
        EXPECT_EQ(original(xOf(1), yOf(1), 1000), a[xOf(1) + nx * yOf(1)]);
    }
}

TEST(ValueConvertChain, AProxySwapUnderStackedConversionsLosesNoWrite)
{
    // Each conversion above the proxy holds a window written before the
    // swap; the upper one writes into the lower one's window, which goes
    // back into the old samples before the proxy lets go of them.
    for (const int depth : {2, 3}) {
        SCOPED_TRACE(depth);
        const SharedArray<4> before = makeSamples(0);
        auto controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
        Accessor chain = convertOf(ProxyFilter::MakeProxy(std::make_unique<MemoryAccessor>(before), controller));
        for (int d = 1; d < depth; ++d)
            chain = ValueConvertFilter::Apply(std::move(chain), 4, Testing::castConverter<float, float>(),
                                              Testing::castConverter<float, float>());
        Typed2dRwView<float> view(std::move(chain));
        view.set(4, 10, 123.0f);
        view.set(5, 200, -45.0f);
        controller->setTarget(std::make_unique<MemoryAccessor>(makeSamples(1000)));
        const short* b = Testing::samples<short>(before);
        EXPECT_EQ(123, b[4 + nx * 10]);
        EXPECT_EQ(-45, b[5 + nx * 200]);
        EXPECT_EQ(static_cast<float>(original(4, 10, 1000)), view.get(4, 10));
    }
}
}
}
