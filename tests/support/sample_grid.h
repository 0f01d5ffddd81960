#ifndef ZEL_TESTS_SUPPORT_SAMPLE_GRID_H
#define ZEL_TESTS_SUPPORT_SAMPLE_GRID_H

#include "support/geometry_builders.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/foundation/geometry/extent_k.h"

#include <memory>

// Grids of known samples behind accessors, and the check that an accessor
// chain shows a given sub-grid of one.
namespace Kova::Tirsel::Zel::Testing {

// Four axis extents; axes not given are {0, 1, 1}: the one sample at 0.
Kova::Tirsel::Zel::ExtentK<4, int> ek(Kova::Tirsel::Zel::ExtentImpl<int> a,
                                      Kova::Tirsel::Zel::ExtentImpl<int> b = {0, 1, 1},
                                      Kova::Tirsel::Zel::ExtentImpl<int> c = {0, 1, 1},
                                      Kova::Tirsel::Zel::ExtentImpl<int> d = {0, 1, 1});

// The int sample stored at grid index t: distinct for every index of a grid
// of fewer than 100 samples per axis.
int sampleAt(const Kova::Tirsel::Zel::FixedVector<4, int>& t);

// An in-memory accessor over a dense grid of sampleAt values, handing out the
// whole array.
std::unique_ptr<Kova::Tirsel::Zel::BulkView::IBufferAccessor> memoryGrid(Kova::Tirsel::Zel::FixedVector<4, int> size);

// The same samples in bricks of the given size, each a buffer of its own
// with its own owner.
std::unique_ptr<Kova::Tirsel::Zel::BulkView::IBufferAccessor> brickGrid(Kova::Tirsel::Zel::FixedVector<4, int> size,
                                                                        Kova::Tirsel::Zel::FixedVector<4, int> brick);

// Every view index of view reads the sample of its grid index in subset, and
// so does every other index of each box handed out. Call it inside
// ASSERT_NO_FATAL_FAILURE.
void expectShowsSubset(Kova::Tirsel::Zel::BulkView::IBufferAccessor& view,
                       const Kova::Tirsel::Zel::ExtentK<4, int>& subset);

}

#endif
