/*
 * Checks the converters that CompositeConverter::getCompositeConverter builds from two converters
 * and an optional inverse of the second. Recorder and Tracer take the places of the chained
 * converters and log the calls they get, so the tests pin how a run is cut into passes, which
 * pointer and index each pass gets, and whether it is contiguous or strided. Recorder also marks
 * the elements it copies, so the final values tell which converters an element went through. Other
 * tests chain real converters, check the errors for converters that do not fit together, and run
 * one chain from four threads.
 */
#include "zel/converters/internal/chained_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/converter_checks.h"
#include "zel/converters/internal/converter_families.h"
#include "zel/foundation/geometry/int1.h"
#include "zel/foundation/geometry/open_ended_range.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

using Ptr = boost::shared_ptr<const IValueConverter>;

// One logged call without its pointers, since the address of scratch space cannot be foretold.
// Recorder logs a contiguous call with both strides 1, and a value call with zeros and a count of
// 1, so logs compare field by field.
struct Call
{
    std::string op; // "value", "contiguous" or "strided"
    int srcIndex, srcStride, dstIndex, dstStride, count;
    bool operator==(const Call& o) const
    {
        return op == o.op && srcIndex == o.srcIndex && srcStride == o.srcStride && dstIndex == o.dstIndex &&
               dstStride == o.dstStride && count == o.count;
    }
};

// Found by argument-dependent lookup when a comparison of logs fails, so it has to stay in the
// namespace of Call. A call prints as strided(4,2 -> 0,1 x1024).
std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.op << "(" << c.srcIndex << "," << c.srcStride << " -> " << c.dstIndex << "," << c.dstStride << " x"
              << c.count << ")";
}

// Copies elements between two nominal types of the given byte sizes (the
// bytes both have, the rest zero), adding `step` to the first byte of each,
// and records its calls. With `evenOnly`
// it writes only the destination elements of even position in each call.
class Recorder : public IValueConverter
{
public:
    // The sizes are independent of the type_info objects, so a nominal short may take 4 bytes. For
    // the intermediate type of a chain they must agree with the registered size, because the chain
    // sizes its scratch space by that.
    Recorder(const std::type_info& from, const std::type_info& to, int srcSize, int dstSize, unsigned char step = 0,
             bool evenOnly = false)
        : from_(from),
          to_(to),
          srcSize_(srcSize),
          dstSize_(dstSize),
          step_(step),
          evenOnly_(evenOnly)
    {
    }
    const std::type_info& sourceType() const override { return from_; }
    const std::type_info& targetType() const override { return to_; }
    void convertValue(const void* src, void* dst) const override
    {
        calls.push_back({"value", 0, 0, 0, 0, 1});
        copy(src, 0, dst, 0);
    }
    void convertStrided(const void* src, int si, int ss, void* dst, int di, int ds, int count) const override
    {
        calls.push_back({"strided", si, ss, di, ds, count});
        // As a long, i makes i * ss and i * ds long products, and zero or negative strides work
        // too: with di 1999 and ds -1, i = 3 writes element 1996.
        for (long i = 0; i < count; ++i)
            if (!evenOnly_ || i % 2 == 0) copy(src, si + i * ss, dst, di + i * ds);
    }
    void convertContiguous(const void* src, int si, void* dst, int di, int count) const override
    {
        calls.push_back({"contiguous", si, 1, di, 1, count});
        for (long i = 0; i < count; ++i)
            if (!evenOnly_ || i % 2 == 0) copy(src, si + i, dst, di + i);
    }

    // Mutable because the conversion methods are const. Nothing guards it, so a Recorder belongs
    // to one thread at a time.
    mutable std::vector<Call> calls;

private:
    void copy(const void* src, long si, void* dst, long di) const
    {
        unsigned char* d = static_cast<unsigned char*>(dst) + di * dstSize_;
        // Clearing first matters when the destination is wider than the source: going from 4 to 32
        // bytes, the last 28 would otherwise keep old contents.
        std::memset(d, 0, dstSize_);
        std::memcpy(d, static_cast<const unsigned char*>(src) + si * srcSize_, std::min(srcSize_, dstSize_));
        // The step goes into one byte and wraps at 256 without a carry. On a little-endian
        // processor this is the lowest byte of an int, so steps add up as integers while the sum
        // stays below 256: 99 after two steps of 1 is 101.
        d[0] = static_cast<unsigned char>(d[0] + step_);
    }

    // A type_info object lives until the program ends, so keeping a reference is enough.
    const std::type_info& from_;
    const std::type_info& to_;
    int srcSize_;
    int dstSize_;
    unsigned char step_;
    bool evenOnly_;
};

TEST(ChainedConverter, WorksInPassesOf1024)
{
    struct Case
    {
        const char* name;
        bool contiguous;
        int srcIndex, srcStride, dstIndex, dstStride, count;
        // The expected logs. The inverse reads the destination into scratch space, first goes from
        // source to scratch and second from scratch to destination, so the scratch side starts at
        // index 0 in each pass.
        std::vector<Call> inverse, first, second;
    };
    // Each pass moves an outer index by 1024 times its stride: from 4 with stride 2 the second
    // pass starts at 2052, and from 1999 with stride -1 at 975. The scratch side has stride 1, so
    // the outer stride alone picks the operation: 1 gives a contiguous call, while 0, 2 and -1
    // give strided ones.
    const std::vector<Case> cases = {
        {"contiguous 1024: one pass",
         true,
         3,
         1,
         5,
         1,
         1024,
         {{"contiguous", 5, 1, 0, 1, 1024}},
         {{"contiguous", 3, 1, 0, 1, 1024}},
         {{"contiguous", 0, 1, 5, 1, 1024}}},
        {"contiguous 1025: through the strided passes",
         true,
         0,
         1,
         0,
         1,
         1025,
         {{"contiguous", 0, 1, 0, 1, 1024}, {"contiguous", 1024, 1, 0, 1, 1}},
         {{"contiguous", 0, 1, 0, 1, 1024}, {"contiguous", 1024, 1, 0, 1, 1}},
         {{"contiguous", 0, 1, 0, 1, 1024}, {"contiguous", 0, 1, 1024, 1, 1}}},
        {"contiguous 2500: 1024, 1024, 452",
         true,
         1,
         1,
         2,
         1,
         2500,
         {{"contiguous", 2, 1, 0, 1, 1024}, {"contiguous", 1026, 1, 0, 1, 1024}, {"contiguous", 2050, 1, 0, 1, 452}},
         {{"contiguous", 1, 1, 0, 1, 1024}, {"contiguous", 1025, 1, 0, 1, 1024}, {"contiguous", 2049, 1, 0, 1, 452}},
         {{"contiguous", 0, 1, 2, 1, 1024}, {"contiguous", 0, 1, 1026, 1, 1024}, {"contiguous", 0, 1, 2050, 1, 452}}},
        {"strided source",
         false,
         4,
         2,
         0,
         1,
         1500,
         {{"contiguous", 0, 1, 0, 1, 1024}, {"contiguous", 1024, 1, 0, 1, 476}},
         {{"strided", 4, 2, 0, 1, 1024}, {"strided", 2052, 2, 0, 1, 476}},
         {{"contiguous", 0, 1, 0, 1, 1024}, {"contiguous", 0, 1, 1024, 1, 476}}},
        {"backwards destination",
         false,
         0,
         1,
         1999,
         -1,
         2000,
         {{"strided", 1999, -1, 0, 1, 1024}, {"strided", 975, -1, 0, 1, 976}},
         {{"contiguous", 0, 1, 0, 1, 1024}, {"contiguous", 1024, 1, 0, 1, 976}},
         {{"strided", 0, 1, 1999, -1, 1024}, {"strided", 0, 1, 975, -1, 976}}},
        {"fill from one element",
         false,
         7,
         0,
         0,
         1,
         3,
         {{"contiguous", 0, 1, 0, 1, 3}},
         {{"strided", 7, 0, 0, 1, 3}},
         {{"contiguous", 0, 1, 0, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = boost::make_shared<Recorder>(typeid(int), typeid(float), 4, 4, 1);
        // The nominal short takes 4 bytes here, so int vectors can hold both source and
        // destination. The type_info objects only have to match along the chain.
        auto second = boost::make_shared<Recorder>(typeid(float), typeid(short), 4, 4, 1);
        // The step stays 0 because first overwrites each preloaded value; here only the log of the
        // inverse counts.
        auto inverse = boost::make_shared<Recorder>(typeid(short), typeid(float), 4, 4);
        const Ptr chain = CompositeConverter::getCompositeConverter(first, second, inverse);
        // 7508 elements are more than the cases reach: the farthest position is 4 + 1499 * 2 =
        // 3002, in the strided source.
        const std::size_t n = 3 * 2500 + 8;
        std::vector<int> src(n), dst(n, 0);
        for (std::size_t i = 0; i < n; ++i) src[i] = int(i % 100);
        if (c.contiguous)
            chain->convertContiguous(src.data(), c.srcIndex, dst.data(), c.dstIndex, c.count);
        else
            chain->convertStrided(src.data(), c.srcIndex, c.srcStride, dst.data(), c.dstIndex, c.dstStride, c.count);
        // The three logs are separate, so they show the order of passes within a converter but not
        // the order between converters.
        EXPECT_EQ(inverse->calls, c.inverse);
        EXPECT_EQ(first->calls, c.first);
        EXPECT_EQ(second->calls, c.second);
        // Every element went through both converters, each adding 1.
        for (long i = 0; i < c.count; ++i)
            ASSERT_EQ(dst[c.dstIndex + i * c.dstStride], src[c.srcIndex + i * c.srcStride] + 2) << i;
    }
}

// The order inverse, first, second shows in the values. The inverse loads each intermediate
// element with 5 + 100 = 105, first replaces the even positions with 3 + 10 = 13, and second adds
// 1, giving 14 and 106. If the inverse ran after first, the even positions would also end as 106.
TEST(ChainedConverter, InversePreloadsWhatConv1LeavesUnwritten)
{
    auto first = boost::make_shared<Recorder>(typeid(int), typeid(float), 4, 4, 10, true);
    auto second = boost::make_shared<Recorder>(typeid(float), typeid(short), 4, 4, 1);
    auto inverse = boost::make_shared<Recorder>(typeid(short), typeid(float), 4, 4, 100);
    const Ptr chain = CompositeConverter::getCompositeConverter(first, second, inverse);
    std::vector<int> src(1500, 3), dst(1500, 5);
    chain->convertStrided(src.data(), 0, 1, dst.data(), 0, 1, 1500);
    for (int i = 0; i < 1500; ++i) {
        // Positions count from the start of each pass of 1024.
        const bool written = (i < 1024 ? i : i - 1024) % 2 == 0;
        ASSERT_EQ(dst[i], written ? 3 + 10 + 1 : 5 + 100 + 1) << i;
    }
    std::vector<int> one = {5};
    // Recorder ignores evenOnly for a single value, so first replaces the preloaded 105 and the
    // result is 3 + 10 + 1. The last log entry below shows that a single value is preloaded as
    // well.
    chain->convertValue(src.data(), one.data());
    EXPECT_EQ(one[0], 14);
    EXPECT_EQ(inverse->calls.back(), (Call{"value", 0, 0, 0, 0, 1}));
}

TEST(ChainedConverter, ChainsRealConverters)
{
    const Ptr toFloat(new PureTypeConverter<short, float>());
    const Ptr toByte(new BasicDownScaleConverter<float, unsigned char>());
    // Goes from unsigned char to float, the types of toByte swapped. Its values leave no trace in
    // the results, since toFloat writes each element.
    const Ptr back(new FloatConverter<unsigned char>(ScaleOffset(1, 0)));
    const Ptr chain = CompositeConverter::getCompositeConverter(toFloat, toByte, back);
    EXPECT_EQ(chain->sourceType(), typeid(short));
    EXPECT_EQ(chain->targetType(), typeid(unsigned char));
    Testing::expectConverts({"short>float>uchar", chain, {-5, 300, 100, 255}, {0, 255, 100, 255}});
    Testing::expectNothingForEmptyCounts(*chain);
}

TEST(ChainedConverter, WideIntermediateTypesUseScratchBeyondTheStack)
{
    // OpenEndedRange<4,int> is registered with 256 bits: 1024 of them take 32 KiB.
    const std::type_info& wide = typeid(OpenEndedRange<4, int>);
    // Only the first 4 of the 32 bytes carry the value; the others are zero. The largest value is
    // 199 + 2 = 201, so the byte that takes the steps does not wrap.
    auto first = boost::make_shared<Recorder>(typeid(int), wide, 4, 32, 1);
    auto second = boost::make_shared<Recorder>(wide, typeid(int), 32, 4, 1);
    const Ptr chain = CompositeConverter::getCompositeConverter(first, second, Ptr());
    std::vector<int> src(3000), dst(3000);
    for (int i = 0; i < 3000; ++i) src[i] = i % 200;
    chain->convertContiguous(src.data(), 0, dst.data(), 0, 3000);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(dst[i], i % 200 + 2);
}

// Records where the chain points it, without touching any element.
class Tracer : public IValueConverter
{
public:
    Tracer(const std::type_info& from, const std::type_info& to) : from_(from), to_(to) {}
    const std::type_info& sourceType() const override { return from_; }
    const std::type_info& targetType() const override { return to_; }
    void convertValue(const void*, void*) const override {}
    // The pointers may lie far outside real memory, so they are stored and never dereferenced.
    // Stride and count are dropped, as the test looks only at where each pass starts.
    void convertStrided(const void* src, int si, int, void* dst, int di, int, int) const override
    {
        seen.push_back({src, si, dst, di});
    }
    void convertContiguous(const void* src, int si, void* dst, int di, int) const override
    {
        seen.push_back({src, si, dst, di});
    }
    struct Seen
    {
        const void* src;
        int srcIndex;
        const void* dst;
        int dstIndex;
    };
    mutable std::vector<Seen> seen;

private:
    const std::type_info& from_;
    const std::type_info& to_;
};

TEST(ChainedConverter, PassesBeyondTheIntRangeMoveThePointer)
{
    // The second pass starts at element 2^31 + 1013 of the source (4-byte
    // elements) and at bit 2^31 + 1014 of the destination (Int1): the chain
    // hands the inner converters a pointer moved by whole bytes instead.
    auto first = boost::make_shared<Tracer>(typeid(float), typeid(short));
    auto second = boost::make_shared<Tracer>(typeid(short), typeid(Int1));
    const Ptr chain = CompositeConverter::getCompositeConverter(first, second, Ptr());
    // One byte is enough, because Tracer never reads or writes through the pointers computed from
    // it.
    char base[1];
    const int start = 2147483647 - 10;
    chain->convertStrided(base, start, 1, base, start + 1, 1, 1500);
    ASSERT_EQ(first->seen.size(), 2u);
    ASSERT_EQ(second->seen.size(), 2u);
    EXPECT_EQ(first->seen[0].src, base);
    // Only the start of a pass has to fit in an int. This pass starts at 2147483637 and runs past
    // the int range, yet it keeps the original pointer and index.
    EXPECT_EQ(first->seen[0].srcIndex, start);
    EXPECT_EQ(second->seen[0].dstIndex, start + 1);
    // Computed in long long because start + 1024 would overflow an int. srcPos is 2147484661, and
    // dstPos is 2147484662, which is bit 6 of byte 268435582.
    const long long srcPos = start + 1024LL, dstPos = start + 1LL + 1024;
    // Compared as integers, since forming the expected address by pointer arithmetic would leave
    // the array, which is undefined.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first->seen[1].src),
              reinterpret_cast<std::uintptr_t>(base) + 4 * srcPos);
    EXPECT_EQ(first->seen[1].srcIndex, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second->seen[1].dst),
              reinterpret_cast<std::uintptr_t>(base) + dstPos / 8);
    EXPECT_EQ(second->seen[1].dstIndex, dstPos % 8);
}

TEST(ChainedConverter, RejectsConvertersThatDoNotChain)
{
    const Ptr shortToByte(new BasicDownScaleConverter<short, unsigned char>());
    const Ptr charToFloat(new PureTypeConverter<char, float>());
    const Ptr shortToFloat(new PureTypeConverter<short, float>());
    const Ptr floatToByte(new BasicDownScaleConverter<float, unsigned char>());
    const Ptr byteToFloat(new FloatConverter<unsigned char>(ScaleOffset(2, 0)));
    const Ptr floatToShort(new BasicDownScaleConverter<float, short>());
    struct Case
    {
        Ptr conv1, conv2, inverse;
        std::string message;
    };
    // The third case joins unsigned char to char, which are distinct types in C++ despite their
    // equal size. An inverse must match on both sides: floatToShort matches on neither, while
    // shortToFloat has the right target but takes short instead of unsigned char.
    const std::vector<Case> cases = {
        {Ptr(), floatToByte, Ptr(), "[ChainedConverter] conv1 is null"},
        {shortToFloat, Ptr(), Ptr(), "[ChainedConverter] conv2 is null"},
        {shortToByte, charToFloat, Ptr(), "[ChainedConverter] conv2's input is not compatible with conv1's output"},
        {shortToFloat, floatToByte, floatToShort,
         "[ChainedConverter] inv_conv2 is not compatible with conv2 value types"},
        {shortToFloat, floatToByte, shortToFloat,
         "[ChainedConverter] inv_conv2 is not compatible with conv2 value types"},
    };
    for (const Case& c : cases) {
        // Another exception type is not caught here and fails the test. ADD_FAILURE is not fatal,
        // so the remaining cases still run.
        try {
            CompositeConverter::getCompositeConverter(c.conv1, c.conv2, c.inverse);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The inverse of conv2 has conv2's types swapped.
    EXPECT_NO_THROW(CompositeConverter::getCompositeConverter(shortToFloat, floatToByte, byteToFloat));
    // The intermediate type must be registered.
    auto toLong = boost::make_shared<Recorder>(typeid(int), typeid(long), 4, 8);
    auto fromLong = boost::make_shared<Recorder>(typeid(long), typeid(int), 8, 4);
    // The types do chain here, so the error is about long alone, and it is a std::runtime_error,
    // unlike the std::invalid_argument of the cases above.
    EXPECT_THROW(CompositeConverter::getCompositeConverter(toLong, fromLong, Ptr()), std::runtime_error);
}

// Each thread sends its own constant, -60, -20, 20 or 60, through the shared chain. These values
// survive the way through float to char unchanged, so scratch space shared between calls could
// show up as another thread's value. Each run takes four passes, three of 1024 elements and one of
// 928.
TEST(ChainedConverter, ServesSeveralThreadsAtOnce)
{
    const Ptr chain = CompositeConverter::getCompositeConverter(Ptr(new PureTypeConverter<short, float>()),
                                                                Ptr(new BasicDownScaleConverter<float, char>()), Ptr());
    std::vector<std::thread> threads;
    // One counter per thread: distinct elements of a vector<int> may be written concurrently
    // without a lock. They are read only after the joins.
    std::vector<int> failures(4, 0);
    // The lambda copies t because the loop goes on changing it while the threads run. What it
    // holds by reference outlives the threads, as they are joined before the test returns.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<short> src(4000, short(t * 40 - 60));
            std::vector<char> dst(4000);
            for (int round = 0; round < 200; ++round) {
                chain->convertContiguous(src.data(), 0, dst.data(), 0, 4000);
                for (char v : dst) failures[t] += v != char(t * 40 - 60);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}
}
