/*
 * Runs converters through single, contiguous and strided conversion and compares every target
 * element with an expected one. Targets of the longer runs are filled with a known value first, so
 * that a write outside the named elements shows up too. The value checks are repeated for each
 * kind of vector block the processor offers, and other entry points add empty counts and rounding
 * modes.
 */
#include "support/converter_checks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/rounding_mode.h"
#include "support/sample_buffer.h"
#include "zel/converters/internal/conversion_loops.h"

namespace Kova::Tirsel::Zel::Testing {

namespace {

constexpr double kUntouched = 7;

void expectSample(double got, double want, const std::string& where)
{
    // NaN compares unequal to itself, so EXPECT_EQ could never accept it.
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << where << ": got " << got << ", want NaN";
    else
        EXPECT_EQ(got, want) << where;
}

void expectConvertsOnce(const ValueCase& c)
{
    ASSERT_EQ(c.in.size(), c.out.size()) << c.name;
    ASSERT_TRUE(c.conv) << c.name;
    const IValueConverter& conv = *c.conv;
    const std::type_info& from = conv.sourceType();
    const std::type_info& to = conv.targetType();

    for (std::size_t i = 0; i < c.in.size(); ++i) {
        SampleBuffer s(from, 1), d(to, 1);
        s.set(0, c.in[i]);
        conv.convertValue(s.data(), d.data());
        expectSample(d.get(0), c.out[i], c.name + " convertValue of " + std::to_string(c.in[i]));
    }

    // Enough repetitions for several 16-element blocks and a tail.
    const std::size_t k = c.in.size();
    // Rounds 53 up to a whole number of passes over the k inputs: k = 5 gives 5 * 11 = 55
    // elements, three blocks and a tail of 7. A case needs at least one input, since k divides.
    const std::size_t n = k * ((53 + k - 1) / k);
    {
        const int srcAt = 2, dstAt = 5;
        SampleBuffer s(from, n + 3), d(to, n + 9);
        s.fill(0);
        d.fill(kUntouched);
        for (std::size_t i = 0; i < n; ++i) s.set(srcAt + i, c.in[i % k]);
        conv.convertContiguous(s.data(), srcAt, d.data(), dstAt, int(n));
        for (std::size_t j = 0; j < d.count(); ++j) {
            // With n = 55 the target has 64 elements; 0 to 4 and 60 to 63 must stay untouched.
            const bool named = j >= std::size_t(dstAt) && j < dstAt + n;
            expectSample(d.get(j), named ? c.out[(j - dstAt) % k] : kUntouched,
                         c.name + " convertContiguous at " + std::to_string(j));
        }
    }
    {
        const int srcAt = 1, srcStride = 3, dstStride = -2;
        // The target is filled downwards, so it starts at the highest index written: n = 55 gives
        // 109, 107 and so on down to 1. The even elements and those above 109 must stay untouched.
        const int dstAt = int(2 * (n - 1) + 1);
        SampleBuffer s(from, 3 * n + 1), d(to, 2 * n + 2);
        s.fill(0);
        d.fill(kUntouched);
        for (std::size_t i = 0; i < n; ++i) s.set(srcAt + srcStride * i, c.in[i % k]);
        conv.convertStrided(s.data(), srcAt, srcStride, d.data(), dstAt, dstStride, int(n));
        for (std::size_t j = 0; j < d.count(); ++j) {
            const bool named = j % 2 == 1 && j <= std::size_t(dstAt);
            expectSample(d.get(j), named ? c.out[((dstAt - j) / 2) % k] : kUntouched,
                         c.name + " convertStrided at " + std::to_string(j));
        }
    }
}

}

// Every kind of vector block the processor has.
void expectConverts(const ValueCase& c)
{
    namespace Kernels = Converters::Internal::Kernels;
    using Kernels::Blocks;
    // A reference to the setting itself, so assigning to it changes which blocks the loops use.
    Blocks& active = Kernels::activeBlocks();
    const Blocks saved = active;
    for (Blocks blocks : {Blocks::Sse2, Blocks::Avx2, Blocks::Avx512}) {
        if (blocks > Kernels::bestBlocks()) continue;
        active = blocks;
        SCOPED_TRACE(blocks == Blocks::Sse2   ? "SSE2 blocks"
                     : blocks == Blocks::Avx2 ? "AVX2 blocks"
                                              : "AVX-512 blocks");
        expectConvertsOnce(c);
    }
    // A failed ASSERT in expectConvertsOnce returns only from that function, so this line is still
    // reached.
    active = saved;
}

void expectNothingForEmptyCounts(const IValueConverter& conv)
{
    const std::string name = conv.sourceType().name() + std::string(" -> ") + conv.targetType().name();
    SampleBuffer s(conv.sourceType(), 8), d(conv.targetType(), 8);
    s.fill(1);
    for (int count : {0, -3}) {
        d.fill(kUntouched);
        conv.convertContiguous(s.data(), 0, d.data(), 0, count);
        conv.convertStrided(s.data(), 0, 1, d.data(), 0, 1, count);
        conv.convertStrided(s.data(), 0, 0, d.data(), 0, 1, count);
        conv.convertStrided(s.data(), 7, -1, d.data(), 7, -1, count);
        for (std::size_t j = 0; j < d.count(); ++j) EXPECT_EQ(d.get(j), kUntouched) << name << " count " << count;
    }
}

void expectEachConverts(const std::vector<ValueCase>& cases)
{
    for (const ValueCase& c : cases) {
        expectConverts(c);
        expectNothingForEmptyCounts(*c.conv);
    }
}

void expectConvertsInModes(const std::vector<ModeCase>& cases)
{
    for (const ModeCase& c : cases) {
        // Stays alive until the end of the iteration, so the conversions run inside its lifetime.
        RoundingMode mode(c.mode);
        expectConverts(c.values);
    }
}

} // namespace Kova::Tirsel::Zel::Testing
