/*
 * Checks that CopyConverter moves elements of 1, 2, 4 and 8 bytes without changing a bit. Raw
 * keeps elements as unsigned integers, so no floating-point comparison in the test can hide a
 * changed NaN. Each run writes into a destination prefilled with a marker, and expectRaw compares
 * the whole buffer, so a stray write is caught as well as a wrong copy.
 */
#include "zel/converters/internal/converter_families.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/converter_checks.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

// Raw elements of a given size, read and written as bit patterns.
class Raw
{
public:
    Raw(std::size_t size, std::size_t count, std::uint64_t fill) : size_(size), bytes_(size * count)
    {
        for (std::size_t i = 0; i < count; ++i) set(i, fill);
    }
    // Takes the low size_ bytes of v, which relies on little-endian order and a size of at most 8.
    // at() throws for an element past the end.
    void set(std::size_t i, std::uint64_t v) { std::memcpy(&bytes_.at(i * size_), &v, size_); }
    std::uint64_t get(std::size_t i) const
    {
        std::uint64_t v = 0;
        std::memcpy(&v, &bytes_.at(i * size_), size_);
        return v;
    }
    std::size_t count() const { return bytes_.size() / size_; }
    void* data() { return bytes_.data(); }

private:
    std::size_t size_;
    std::vector<unsigned char> bytes_;
};

struct CopyCase
{
    const char* name;
    boost::shared_ptr<IValueConverter const> conv;
    // Must be the sizeof of the converter's element type, because the test computes byte offsets
    // from it.
    std::size_t size;
    std::vector<std::uint64_t> patterns;
};

template <class T>
boost::shared_ptr<IValueConverter const> copy()
{
    return boost::shared_ptr<IValueConverter const>(new CopyConverter<T>());
}

// Fits in one byte, so it reads back unchanged at each element size, and it is not among the
// patterns copied.
const std::uint64_t kUntouched = 0x5A;

// Expects dst to hold want[j] at the positions it names and kUntouched elsewhere.
void expectRaw(const Raw& dst, const std::vector<std::pair<std::size_t, std::uint64_t>>& want, const char* what)
{
    std::vector<std::uint64_t> expected(dst.count(), kUntouched);
    for (const auto& [at, v] : want) expected[at] = v;
    for (std::size_t j = 0; j < dst.count(); ++j) EXPECT_EQ(dst.get(j), expected[j]) << what << " at " << j;
}

TEST(CopyConverter, CopiesEveryBitPattern)
{
    // 0x7F800001 is the int 2^31 - 2^23 + 1: a signalling NaN as a float.
    const std::vector<CopyCase> cases = {
        {"char", copy<char>(), 1, {0x80, 0xFF, 0x00, 0x7F}},
        {"short", copy<short>(), 2, {0x8001, 0xFFFF, 0x1234}},
        {"float", copy<float>(), 4, {0x7F800001, 0xFFC01234, 0x80000000, 0x7FBFFFFF}},
        {"double", copy<double>(), 8, {0x7FF0000000000001, 0xFFF8DEADBEEF0001, 0x8000000000000000}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.patterns.size();
        // The patterns sit at elements 1 to n with zeros around them, so a run that starts one
        // element off gives different values.
        Raw src(c.size, 2 * n + 2, 0);
        for (std::size_t i = 0; i < n; ++i) src.set(1 + i, c.patterns[i]);
        for (std::size_t i = 0; i < n; ++i) {
            Raw one(c.size, 1, kUntouched);
            c.conv->convertValue(static_cast<unsigned char*>(src.data()) + (1 + i) * c.size, one.data());
            EXPECT_EQ(one.get(0), c.patterns[i]);
        }
        std::vector<std::pair<std::size_t, std::uint64_t>> forward, backward, filled;
        for (std::size_t i = 0; i < n; ++i) {
            forward.push_back({3 + i, c.patterns[i]});
            // With n = 4 the run starts at element 5 and ends at element 2.
            backward.push_back({2 + n - 1 - i, c.patterns[i]});
        }
        for (std::size_t i = 0; i < 5; ++i) filled.push_back({2 + i, c.patterns[0]});
        // Room stays on both sides of each run: with n = 3 there are 10 elements, of which the
        // contiguous run writes 3 to 5 and the fill 2 to 6.
        Raw dst(c.size, n + 7, kUntouched);
        c.conv->convertContiguous(src.data(), 1, dst.data(), 3, int(n));
        expectRaw(dst, forward, "contiguous");
        dst = Raw(c.size, n + 7, kUntouched);
        c.conv->convertStrided(src.data(), 1, 1, dst.data(), int(2 + n - 1), -1, int(n));
        expectRaw(dst, backward, "negative destination stride");
        dst = Raw(c.size, n + 7, kUntouched);
        // Starts at the last pattern, element n, and walks down to element 1.
        c.conv->convertStrided(src.data(), int(n), -1, dst.data(), 2, 1, int(n));
        std::vector<std::pair<std::size_t, std::uint64_t>> reversed;
        for (std::size_t i = 0; i < n; ++i) reversed.push_back({2 + i, c.patterns[n - 1 - i]});
        expectRaw(dst, reversed, "negative source stride");
        dst = Raw(c.size, n + 7, kUntouched);
        // A source stride of 0 reads element 1 for all five destinations, so the count may exceed
        // the number of patterns.
        c.conv->convertStrided(src.data(), 1, 0, dst.data(), 2, 1, 5);
        expectRaw(dst, filled, "fill");
    }
}

TEST(CopyConverter, EmptyCountsCopyNothing)
{
    for (const auto& conv : {copy<char>(), copy<short>(), copy<float>(), copy<double>()})
        Testing::expectNothingForEmptyCounts(*conv);
}

}
}
