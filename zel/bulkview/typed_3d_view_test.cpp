/*
 * Exercises element access and traces of the three-axis views over contiguous memory, bricks, an
 * array without data and an accessor that delivers one fixed box. In the first two, sample values
 * encode their own index, so a wrong stride or run shows up as a wrong number. The trace tests
 * vary start and length across brick borders, count fetches, and check what is left in the output
 * when a trace is empty or refused.
 */
#include "zel/bulkview/typed_3d_view.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/view_exceptions.h"

#include "support/arrays.h"
#include "support/brick_accessor.h"
#include "support/fixed_box_accessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Accessors::MemoryAccessor;
using Testing::BrickAccessor;
using Testing::v4;

// Unique per index for j and k below 100: (2, 1, 7) gives 20107. Whole numbers this small are
// exact in float, so tests may compare for equality.
float sampleAt(int i, int j, int k)
{
    return static_cast<float>(10000 * i + 100 * j + k);
}

// A 3 x 4 x 10 array with axis 2 contiguous.
SharedArray<4> kContiguousArray()
{
    // Axis 1 steps over 10 samples and axis 0 over 4 * 10 = 40. The buffer has room for 3 * 4 * 10
    // = 120 samples of 4 bytes.
    SharedArray<4> a(
        ArrayConstRef<4>(FixedVector<4, int>(0), v4(3, 4, 10, 1), v4(40, 10, 1, 0), nullptr, 0, typeid(float), 32),
        SharedBuffer(new SharedBuffer::BasicArrayOwner(3 * 4 * 10 * 4)));
    a.allocate(true);
    float* p = Testing::samples<float>(a);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 10; ++k) p[40 * i + 10 * j + k] = sampleAt(i, j, k);
    return a;
}

std::unique_ptr<BrickAccessor<float>> kBricks()
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(3, 4, 10, 1), v4(2, 2, 4, 1));
    bricks->fill([](const FixedVector<4, int>& x) { return sampleAt(x[0], x[1], x[2]); });
    return bricks;
}

TEST(Typed3dViewTest, ReadsAndWritesThreeAxes)
{
    SharedArray<4> array = kContiguousArray();
    Typed3dRwView<float> view(std::make_unique<MemoryAccessor>(array));
    EXPECT_EQ(3, view.ndims());
    EXPECT_EQ(Testing::vec<3>({3, 4, 10}), view.size());
    EXPECT_EQ(sampleAt(2, 3, 9), view.get(2, 3, 9));
    EXPECT_EQ(sampleAt(1, 0, 4), view(Testing::vec<3>({1, 0, 4})));
    view.set(2, 1, 7, -5.0f);
    view.set(Testing::vec<3>({0, 0, 0}), -6.0f);
    // Element 97 of the flat array: the write must reach the caller's storage, which the accessor
    // shares.
    EXPECT_EQ(-5.0f, Testing::samples<float>(array)[40 * 2 + 10 + 7]);
    EXPECT_EQ(-6.0f, view.get(0, 0, 0));
    EXPECT_THROW(view.get(0, 4, 0), ViewBoundsException);
    EXPECT_THROW(view.set(0, 0, 10, 1.0f), ViewBoundsException);

    const Typed3dRoView<float> reader(std::make_unique<MemoryAccessor>(array));
    EXPECT_FALSE(reader.isWritable());
    EXPECT_EQ(-5.0f, reader(2, 1, 7));
}

TEST(Typed3dViewTest, TracesCopyRunsAlongTheLastAxis)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<IBufferAccessor>()> make;
    };
    const Case cases[] = {
        {"contiguous memory", [] { return std::make_unique<MemoryAccessor>(kContiguousArray()); }},
        {"bricks of 4 along axis 2", [] { return kBricks(); }},
    };
    for (const Case& c : cases) {
        for (bool elementwise : {false, true}) {
            const Typed3dRoView<float> view(c.make());
            for (int k : {0, 2, 5}) {
                // From k = 2, 5 samples cross the brick border at 4, and 10 - k = 8 samples touch
                // three bricks and end at the last index.
                for (int n : {1, 5, 10 - k}) {
                    // One spare element past n shows whether a trace writes too far.
                    std::vector<float> out(n + 1, -1.0f);
                    if (elementwise)
                        view.prototypeGetFloatKTrace(2, 1, k, out.data(), n);
                    else
                        view.prototypeGetKTrace(2, 1, k, out.data(), n);
                    for (int m = 0; m < n; ++m)
                        ASSERT_EQ(sampleAt(2, 1, k + m), out[m]) << c.name << " k " << k << " n " << n;
                    EXPECT_EQ(-1.0f, out[n]) << c.name;
                }
            }
        }
    }
}

TEST(Typed3dViewTest, ATraceAcrossTwoBricksFetchesTwice)
{
    auto bricks = kBricks();
    BrickAccessor<float>* source = bricks.get();
    const Typed3dRoView<float> view(std::move(bricks));
    float out[5];
    view.prototypeGetKTrace(0, 0, 2, out, 5);
    // Indices 2 and 3 come from the brick [0, 4), 4 to 6 from [4, 8).
    EXPECT_EQ(2, source->getBufferCalls);
    EXPECT_EQ(sampleAt(0, 0, 6), out[4]);

    float untouched = 3.0f;
    // For n <= 0 the loop ends before its first get, so neither call fetches or writes.
    view.prototypeGetKTrace(0, 0, 2, &untouched, 0);
    view.prototypeGetKTrace(0, 0, 2, &untouched, -4);
    EXPECT_EQ(3.0f, untouched);
    // Indices 8 and 9 exist, but 10 is outside the axis.
    EXPECT_THROW(view.prototypeGetKTrace(0, 0, 8, out, 5), ViewBoundsException);
}

TEST(Typed3dViewTest, ATraceThroughABoxWithoutDataReadsNaN)
{
    // For a null buffer the view reads its null value with strides of 0, so the ten samples are
    // the same NaN.
    const Typed3dRoView<float> view(std::make_unique<MemoryAccessor>(Testing::lazyArray<float>(v4(3, 4, 10, 1))));
    float out[10];
    view.prototypeGetKTrace(1, 1, 0, out, 10);
    for (float v : out) EXPECT_TRUE(std::isnan(v));
}

TEST(Typed3dViewTest, ABoxThatMissesTheIndexIsRefusedNotRead)
{
    // All samples of a 2 x 2 x 6 array under a box of one layer along axis 2,
    // [0, 1): every index with k > 0 lies outside the box it gets.
    float samples[24];
    for (int n = 0; n < 24; ++n) samples[n] = static_cast<float>(n);
    // Strides 1, 2 and 4 put (1, 0, 0) at sample 1 and (0, 1, 0) at sample 2.
    Typed3dRwView<float> view(std::make_unique<Testing::FixedBoxAccessor>(
        v4(2, 2, 6, 1), samples, Testing::boxInfo(v4(0, 0, 0, 0), v4(2, 2, 1, 1), v4(1, 2, 4, 0), 0)));
    EXPECT_EQ(1.0f, view.get(1, 0, 0));
    float out[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    try {
        // The box ends at 1, so the first run is one sample; the second get asks for k = 1 and
        // checkDelivery throws.
        view.prototypeGetKTrace(1, 0, 0, out, 4);
        FAIL() << "a trace read past the delivered box";
    } catch (const ViewAccessorException& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("[Zel::BulkView] ["));
        EXPECT_THAT(e.what(), ::testing::EndsWith("FixedBoxAccessor] Delivered a buffer whose box does not hold "
                                                  "the index (1,0,1,0)"));
    }
    // The sample the box holds was copied; nothing after it was.
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(-1.0f, out[1]);
    // Writes pass the same check, through getWriteBuffer.
    EXPECT_THROW(view.set(0, 1, 5, 9.0f), ViewAccessorException);
    // The view goes on serving indices the accessor's boxes hold.
    EXPECT_EQ(2.0f, view.get(0, 1, 0));
}

}
}
