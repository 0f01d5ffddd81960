/*
 * Joins two converters through a scratch buffer: conv1 writes intermediate values into it, and
 * conv2 reads them and writes the destination. If an inverse of conv2 is given, it first fills the
 * buffer from the current destination, so conv1 finds the existing values there instead of
 * uninitialised memory. Long runs are split into passes of at most passSize elements, which bounds
 * the buffer. The constructor checks that the types fit, and the conversion calls rely on it.
 */
#include "zel/converters/internal/chained_converter.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>

#include "zel/foundation/type_register.h"

namespace Kova::Tirsel::Zel::Converters {

namespace {

using Index = std::ptrdiff_t;

// Intermediate values of one call: on the stack when they fit (1024 elements
// of up to 64 bits), otherwise on the heap for the duration of the call.
class Scratch
{
public:
    Scratch(int elementBits, int count)
    {
        // Rounded up to whole bytes for packed elements: 10 elements of 1 bit need (10 + 7) / 8 =
        // 2 bytes.
        const std::size_t bytes = (std::size_t(elementBits) * std::size_t(count) + 7) / 8;
        if (bytes > sizeof local_) {
            heap_.reset(new unsigned char[bytes]);
            data_ = heap_.get();
        }
    }
    // While the stack array is in use, data_ points into this very object, so a copied pointer
    // would refer to the other object's storage.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    void* data() { return data_; }

private:
    alignas(16) unsigned char local_[8192];
    std::unique_ptr<unsigned char[]> heap_;
    unsigned char* data_ = local_;
};

// Gives 0 for an unregistered type. Such a type still works while its positions fit an int, but
// address() cannot move the pointer for it.
int registeredBits(const std::type_info& type)
{
    return TypeRegister::isTypeRegisted(type) ? TypeRegister::sizeofTypeInBits(type) : 0;
}

// The pointer and index by which an inner converter reaches element pos of
// the buffer at base. Positions within the int range are passed unchanged;
// beyond it the pointer moves forward by whole bytes.
template <class Pointer>
std::pair<Pointer, int> address(Pointer base, Index pos, int bits)
{
    using Byte =
        std::conditional_t<std::is_const_v<std::remove_pointer_t<Pointer>>, const unsigned char, unsigned char>;
    if (pos >= INT_MIN && pos <= INT_MAX) return {base, int(pos)};
    Byte* bytes = static_cast<Byte*>(base);
    // Position 3000000000 of a 16-bit type moves the pointer by 6000000000 bytes and leaves index
    // 0. Negative positions work too, as each element is a whole number of bytes.
    if (bits > 0 && bits % 8 == 0) return {bytes + pos * (bits / 8), 0};
    // Bit position 3000000001 becomes byte 375000000 and bit index 1.
    if (bits == 1 && pos >= 0) return {bytes + (pos >> 3), int(pos & 7)};
    throw std::out_of_range("[ChainedConverter] element position beyond the 32-bit index range");
}

}

CompositeConverter::ChainedConverter::ChainedConverter(const boost::shared_ptr<const IValueConverter>& conv1,
                                                       const boost::shared_ptr<const IValueConverter>& conv2,
                                                       const boost::shared_ptr<const IValueConverter>& inv_conv2)
    : conv1(conv1),
      conv2(conv2),
      inv_conv2(inv_conv2)
{
    if (!conv1) throw std::invalid_argument("[ChainedConverter] conv1 is null");
    if (!conv2) throw std::invalid_argument("[ChainedConverter] conv2 is null");
    // The inner converters meet only through untyped memory, so a mismatch has to be caught here.
    if (conv1->targetType() != conv2->sourceType())
        throw std::invalid_argument("[ChainedConverter] conv2's input is not compatible with conv1's output");
    // The inverse is optional, but if present it must run exactly from conv2's target type back to
    // its source type.
    if (inv_conv2 && (inv_conv2->targetType() != conv2->sourceType() || inv_conv2->sourceType() != conv2->targetType()))
        throw std::invalid_argument("[ChainedConverter] inv_conv2 is not compatible with conv2 value types");
    tempElementBits = TypeRegister::sizeofTypeInBits(conv1->targetType());
    sourceBits = registeredBits(conv1->sourceType());
    targetBits = registeredBits(conv2->targetType());
}

const std::type_info& CompositeConverter::ChainedConverter::sourceType() const
{
    return conv1->sourceType();
}

const std::type_info& CompositeConverter::ChainedConverter::targetType() const
{
    return conv2->targetType();
}

void CompositeConverter::ChainedConverter::convertValue(const void* src, void* dst) const
{
    Scratch buffer(tempElementBits, 1);
    // This must come first: it reads the destination value that conv2 overwrites below.
    if (inv_conv2) inv_conv2->convertValue(dst, buffer.data());
    conv1->convertValue(src, buffer.data());
    conv2->convertValue(buffer.data(), dst);
}

void CompositeConverter::ChainedConverter::convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex,
                                                             int count) const
{
    if (count <= 0) return;
    // The strided loop does the splitting, and with strides of 1 it still uses the inner
    // converters' contiguous methods.
    if (count > passSize) {
        convertStrided(src, srcIndex, 1, dst, dstIndex, 1, count);
        return;
    }
    Scratch buffer(tempElementBits, count);
    if (inv_conv2) inv_conv2->convertContiguous(dst, dstIndex, buffer.data(), 0, count);
    conv1->convertContiguous(src, srcIndex, buffer.data(), 0, count);
    conv2->convertContiguous(buffer.data(), 0, dst, dstIndex, count);
}

void CompositeConverter::ChainedConverter::convertStrided(const void* src, int srcIndex, int srcStride, void* dst,
                                                          int dstIndex, int dstStride, int count) const
{
    if (count <= 0) return;
    // One buffer of the largest pass serves the whole call, and each pass fills it again from
    // element 0.
    Scratch scratch(tempElementBits, std::min(count, passSize));
    void* const buffer = scratch.data();
    // Positions can outgrow an int though index, stride and count each fit: stride 1000000 with
    // count 3000 ends at 2999000000.
    Index srcPos = srcIndex, dstPos = dstIndex;
    for (int left = count; left > 0;) {
        const int k = std::min(left, passSize);
        // Both addresses are found before this pass converts anything. If one throws, this pass
        // writes nothing, but the results of earlier passes stay in the destination.
        const auto [s, si] = address(src, srcPos, sourceBits);
        const auto [d, di] = address(dst, dstPos, targetBits);
        // The inverse runs over the whole pass before conv1, and conv1 before
        // conv2; only conv2 writes to the destination.
        if (inv_conv2) {
            if (dstStride == 1)
                inv_conv2->convertContiguous(d, di, buffer, 0, k);
            else
                inv_conv2->convertStrided(d, di, dstStride, buffer, 0, 1, k);
        }
        if (srcStride == 1)
            conv1->convertContiguous(s, si, buffer, 0, k);
        else
            conv1->convertStrided(s, si, srcStride, buffer, 0, 1, k);
        if (dstStride == 1)
            conv2->convertContiguous(buffer, 0, d, di, k);
        else
            conv2->convertStrided(buffer, 0, 1, d, di, dstStride, k);
        left -= k;
        // A negative stride moves the positions backward, and a source stride of 0 makes every
        // pass read the same element.
        srcPos += Index(k) * srcStride;
        dstPos += Index(k) * dstStride;
    }
}

}
