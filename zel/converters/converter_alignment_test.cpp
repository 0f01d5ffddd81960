// Every converter the factory hands out, run over buffers at odd addresses:
// the results must be the bytes the same call gives over aligned buffers.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "zel/converters/value_converter_factory.h"
#include "zel/foundation/exceptions/simple_exception.h"
#include "zel/foundation/type_register.h"
#include "zel/platform/type_name.h"

namespace Kova::Tirsel::Zel::Converters {
namespace {

using Ptr = boost::shared_ptr<const IValueConverter>;
using Bytes = std::vector<unsigned char>;

// Bytes at a chosen distance from a 64-byte boundary.
class ShiftedBuffer
{
public:
    ShiftedBuffer(const Bytes& content, std::size_t shift) : storage_(content.size() + 64 + shift)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        data_ = storage_.data() + ((64 - address % 64) % 64) + shift;
        std::copy(content.begin(), content.end(), data_);
        size_ = content.size();
    }

    unsigned char* data() { return data_; }
    Bytes bytes() const { return Bytes(data_, data_ + size_); }

private:
    Bytes storage_;
    unsigned char* data_;
    std::size_t size_;
};

Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes b(n);
    for (unsigned char& x : b) x = static_cast<unsigned char>(random());
    return b;
}

// The calls of one converter over one pair of buffers: blocks and a tail,
// both strides, the fill of a repeated source element, single values.
void runCalls(const IValueConverter& conv, unsigned char* src, unsigned char* dst, int bits)
{
    const int n = 45;
    conv.convertContiguous(src, 2, dst, 3, n);
    conv.convertStrided(src, 1, 3, dst, 2 * (n - 1) + 1 + 60, -2, n);
    conv.convertStrided(src, 4, 0, dst, 160, 1, n);
    conv.convertStrided(src, 6, 1, dst, 210, 1, n);
    if (bits >= 8) {
        const std::size_t sourceBytes = std::size_t(TypeRegister::sizeofTypeInBits(conv.sourceType()) / 8);
        const std::size_t targetBytes = std::size_t(bits / 8);
        for (std::size_t k = 0; k < 5; ++k)
            conv.convertValue(src + 7 * sourceBytes * k, dst + 260 * targetBytes + targetBytes * k);
    } else {
        conv.convertValue(src, dst + 40);
    }
}

void expectAlignmentFree(const Ptr& conv, const std::string& name)
{
    ASSERT_TRUE(conv) << name;
    const int sourceBits = TypeRegister::sizeofTypeInBits(conv->sourceType());
    const int targetBits = TypeRegister::sizeofTypeInBits(conv->targetType());
    const Bytes source = randomBytes(std::size_t(sourceBits) * 300 / 8 + 8, 1);
    const Bytes target = randomBytes(std::size_t(targetBits) * 300 / 8 + 8, 2);

    ShiftedBuffer alignedSrc(source, 0), alignedDst(target, 0);
    runCalls(*conv, alignedSrc.data(), alignedDst.data(), targetBits);
    for (std::size_t srcShift : {0, 1, 3}) {
        for (std::size_t dstShift : {1, 2, 3}) {
            ShiftedBuffer src(source, srcShift), dst(target, dstShift);
            runCalls(*conv, src.data(), dst.data(), targetBits);
            EXPECT_EQ(dst.bytes(), alignedDst.bytes())
                << name << " with the source " << srcShift << " and the destination " << dstShift
                << " bytes past alignment";
            EXPECT_EQ(src.bytes(), source) << name << ": the source changed";
        }
    }
}

// The converter the factory selects, or an empty pointer where it has none.
template <class Select>
Ptr selected(Select&& select)
{
    try {
        return select();
    } catch (const Exceptions::NotImplementedException&) {
        return Ptr();
    }
}

TEST(ConverterAlignment, EveryConverterGivesTheAlignedResultAtOddAddresses)
{
    const std::vector<const std::type_info*> types = {
        &typeid(unsigned char), &typeid(char), &typeid(unsigned short), &typeid(short), &typeid(int), &typeid(float),
    };
    // An offset of 0 and one that is not: the scaled rules have paths for both.
    const std::vector<ScaleOffset> scalings = {ScaleOffset(0.75, 0), ScaleOffset(1.5, -3.25)};
    int unscaled = 0, scaled = 0;
    for (const std::type_info* s : types) {
        for (const std::type_info* d : types) {
            const std::string pair = Platform::readableTypeName(*s) + " -> " + Platform::readableTypeName(*d);
            if (const Ptr conv = selected([&] { return ValueConverterFactory::getTypeConverter(*s, *d); })) {
                expectAlignmentFree(conv, pair);
                ++unscaled;
            }
            for (const ScaleOffset& so : scalings) {
                const Ptr conv = selected([&] { return ValueConverterFactory::getTypeConverter(*s, *d, so, false); });
                if (conv) {
                    expectAlignmentFree(conv, "scaled " + pair);
                    scaled += &so == &scalings[0];
                }
            }
        }
    }
    EXPECT_EQ(unscaled, 27);
    EXPECT_EQ(scaled, 34);

    for (int bits : {1, 8, 16, 32, 64})
        expectAlignmentFree(ValueConverterFactory::getCopyConverter(bits), "copy of " + std::to_string(bits));

    // A chain with an inverse, which passes the caller's buffers on.
    const Ptr toFloat = ValueConverterFactory::getTypeConverter(typeid(short), typeid(float));
    expectAlignmentFree(
        ValueConverterFactory::appendTypeConverter(toFloat, true, typeid(unsigned char), ScaleOffset(2, 10)),
        "chain short -> float -> unsigned char");
}

}
}
