/*
 * Builds four-axis int grids whose samples encode their own index, and checks a view against them.
 * Both builders take their values from sampleAt, one over a plain array and one over bricks, and
 * expectShowsSubset recomputes the same formula, so no copy of the source grid is needed to see
 * which sample a view returned.
 */
#include "support/sample_grid.h"

#include "support/arrays.h"
#include "support/brick_accessor.h"
#include "zel/bulkview/accessors/memory_accessor.h"

#include <gtest/gtest.h>

namespace Kova::Tirsel::Zel::Testing {

using Kova::Tirsel::Zel::ExtentImpl;
using Kova::Tirsel::Zel::ExtentK;
using Kova::Tirsel::Zel::FixedVector;
using Kova::Tirsel::Zel::SharedArray;
using Kova::Tirsel::Zel::ZelEnums;
using Kova::Tirsel::Zel::BulkView::BufferHandle;
using Kova::Tirsel::Zel::BulkView::IBufferAccessor;
using V4 = FixedVector<4, int>;

ExtentK<4, int> ek(ExtentImpl<int> a, ExtentImpl<int> b, ExtentImpl<int> c, ExtentImpl<int> d)
{
    ExtentK<4, int> k;
    k[0] = a;
    k[1] = b;
    k[2] = c;
    k[3] = d;
    return k;
}

// Index (3,2,1,0) gives 3 + 200 + 10000 = 10203. Values are distinct while the first three
// coordinates stay within 0 to 99.
int sampleAt(const V4& t)
{
    return t[0] + 100 * t[1] + 10000 * t[2] + 1000000 * t[3];
}

std::unique_ptr<IBufferAccessor> memoryGrid(V4 size)
{
    SharedArray<4> array = Kova::Tirsel::Zel::Testing::allocatedArray<int>(size);
    int* samples = Kova::Tirsel::Zel::Testing::samples<int>(array);
    V4 t;
    // Writing through offset(t) keeps this independent of how the array is laid out.
    for (t[3] = 0; t[3] < size[3]; ++t[3])
        for (t[2] = 0; t[2] < size[2]; ++t[2])
            for (t[1] = 0; t[1] < size[1]; ++t[1])
                for (t[0] = 0; t[0] < size[0]; ++t[0]) samples[array.offset(t)] = sampleAt(t);
    return std::make_unique<Kova::Tirsel::Zel::BulkView::Accessors::MemoryAccessor>(array);
}

std::unique_ptr<IBufferAccessor> brickGrid(V4 size, V4 brick)
{
    auto grid = std::make_unique<Kova::Tirsel::Zel::Testing::BrickAccessor<int>>(size, brick);
    grid->fill([](const V4& t) { return sampleAt(t); });
    return grid;
}

// The ASSERT macros return from this function only, so the caller runs on after a failure.
void expectShowsSubset(IBufferAccessor& view, const ExtentK<4, int>& subset)
{
    const V4 size = view.getSize();
    // With an empty axis this is the only check made, as the loops below do not run.
    ASSERT_EQ(size, subset.getCount());
    BufferHandle handle;
    V4 j;
    for (j[3] = 0; j[3] < size[3]; ++j[3])
        for (j[2] = 0; j[2] < size[2]; ++j[2])
            for (j[1] = 0; j[1] < size[1]; ++j[1])
                for (j[0] = 0; j[0] < size[0]; ++j[0]) {
                    // One handle serves all requests, so each call after the first gets a handle
                    // that is already filled.
                    view.getBuffer(j, ZelEnums::ACCESS_READ, handle);
                    ASSERT_TRUE(handle.contains(j)) << "index " << j[0] << ',' << j[1] << ',' << j[2] << ',' << j[3];
                    const int* samples = static_cast<const int*>(handle.buffer());
                    const BufferHandle::ArrayInfo& info = handle.info();
                    V4 i;
                    // The whole box is compared, not just j, which also catches a buffer that
                    // claims more than it holds correctly.
                    for (i[3] = info.begin[3]; i[3] < info.end[3]; ++i[3])
                        for (i[2] = info.begin[2]; i[2] < info.end[2]; ++i[2])
                            for (i[1] = info.begin[1]; i[1] < info.end[1]; ++i[1])
                                for (i[0] = info.begin[0]; i[0] < info.end[0]; ++i[0]) {
                                    ASSERT_TRUE(i[0] < size[0] && i[1] < size[1] && i[2] < size[2] && i[3] < size[3]);
                                    ASSERT_EQ(samples[handle.offset(i)], sampleAt(subset.at(i)))
                                        << "view index " << i[0] << ',' << i[1] << ',' << i[2] << ',' << i[3];
                                }
                }
}

}
