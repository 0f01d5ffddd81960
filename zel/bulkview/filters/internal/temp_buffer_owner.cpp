/*
 * Keeps a window of converted samples in a temporary buffer and carries changes back into the
 * target buffer. sizeLine makes room, setWindow records the box covered, and setPending copies the
 * samples into shadow_, so the converted samples must already be in place. flush compares the two
 * buffers and converts runs of changed samples back; finish and releaseTarget end the window, with
 * and without that write-back. A pendingCount_ above zero marks the owner as pending, and the
 * filter's pendingOwners_ counts owners in that state.
 */
#include "zel/bulkview/filters/internal/temp_buffer_owner.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace Kova::Tirsel::Zel::BulkView::Filters {

ValueConvertFilter::TempBufferOwner::TempBufferOwner(ValueConvertFilter& filter, int valueSize)
    : Owner(&filter),
      filter_(&filter),
      valueSize_(valueSize),
      sampleBits_(filter.sampleBits_),
      capacity_(0),
      lineAxis_(0),
      lineLength_(0),
      pendingCount_(0),
      pendingOffset_(0),
      shadowCapacity_(0),
      hasWindow_(false),
      prev_(nullptr),
      next_(nullptr)
{
    filter.attach(this);
}

ValueConvertFilter::TempBufferOwner::~TempBufferOwner()
{
    if (filter_ == nullptr) return;
    try {
        flush();
    } catch (...) {
        // The write-back is lost; the owner goes anyway.
    }
    filter_->detach(this);
}

std::size_t ValueConvertFilter::TempBufferOwner::bytesFor(int count) const
{
    const int bits = sampleBits_;
    if (bits % 8 == 0) return static_cast<std::size_t>(count) * static_cast<std::size_t>(bits / 8);
    // Other sizes are packed without gaps and the total is rounded up to whole bytes: 3 samples of
    // 12 bits take (36 + 7) / 8 = 5 bytes.
    return (static_cast<std::size_t>(count) * static_cast<std::size_t>(bits) + 7) / 8;
}

void ValueConvertFilter::TempBufferOwner::sizeLine(int axis, int length)
{
    const std::size_t bytes = static_cast<std::size_t>(valueSize_) * static_cast<std::size_t>(length);
    if (bytes > static_cast<std::size_t>(capacity_)) {
        // capacity_ is an int, so a larger size is refused before anything changes. A failing new
        // also leaves the old buffer and capacity_ as they were.
        if (bytes > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
        tempBuffer_.reset(new unsigned char[bytes]);
        capacity_ = static_cast<int>(bytes);
    }
    lineAxis_ = axis;
    lineLength_ = length;
}

void ValueConvertFilter::TempBufferOwner::setWindow(const OpenEndedRange<4, int>& box)
{
    window_ = box;
    hasWindow_ = true;
}

void ValueConvertFilter::TempBufferOwner::setPending(int count, int offset)
{
    if (shadowCapacity_ < capacity_) {
        shadow_.reset(new unsigned char[static_cast<std::size_t>(capacity_)]);
        shadowCapacity_ = capacity_;
    }
    std::memcpy(shadow_.get(), tempBuffer_.get(), bytesFor(count));
    // Counted only on the step from not pending to pending, to match the single decrement in
    // clearPending; a repeated write request must not count the owner twice.
    if (pendingCount_ == 0) ++filter_->pendingOwners_;
    pendingCount_ = count;
    pendingOffset_ = offset;
}

void ValueConvertFilter::TempBufferOwner::clearPending()
{
    if (pendingCount_ == 0) return;
    pendingCount_ = 0;
    --filter_->pendingOwners_;
}

bool ValueConvertFilter::TempBufferOwner::sampleChanged(int i) const
{
    const int bits = sampleBits_;
    if (bits % 8 == 0) {
        const std::size_t bytes = static_cast<std::size_t>(bits / 8);
        const std::size_t at = static_cast<std::size_t>(i) * bytes;
        return std::memcmp(tempBuffer_.get() + at, shadow_.get() + at, bytes) != 0;
    }
    // Sub-byte samples are packed least significant bit first.
    for (int b = 0; b < bits; ++b) {
        const std::size_t bit = static_cast<std::size_t>(i) * static_cast<std::size_t>(bits) + b;
        const unsigned mask = 1u << (bit % 8);
        if (((tempBuffer_[bit / 8] ^ shadow_[bit / 8]) & mask) != 0) return true;
    }
    return false;
}

void ValueConvertFilter::TempBufferOwner::flush()
{
    if (pendingCount_ == 0 || filter_ == nullptr) return;
    const IValueConverter* backward = filter_->backwardConverter_.get();
    if (backward == nullptr) {
        clearPending();
        return;
    }
    const std::size_t bytes = bytesFor(pendingCount_);
    // Unused bits in the last byte can differ too; the loop below then finds no changed sample and
    // converts nothing.
    if (std::memcmp(tempBuffer_.get(), shadow_.get(), bytes) == 0) return;
    void* target = targetHandle_.buffer();
    const int stride = targetHandle_.info().strides[lineAxis_];
    const int n = pendingCount_;
    for (int i = 0; i < n;) {
        if (!sampleChanged(i)) {
            ++i;
            continue;
        }
        // Neighbouring changed samples go back in one call: with samples 2, 3 and 5 of 6 changed,
        // the runs are [2, 4) and [5, 6).
        int j = i + 1;
        while (j < n && sampleChanged(j)) ++j;
        // The window's offsets were checked to fit when it was converted.
        const int at = static_cast<int>(pendingOffset_ + std::int64_t(i) * stride);
        if (stride == 1)
            backward->convertContiguous(tempBuffer_.get(), i, target, at, j - i);
        else
            backward->convertStrided(tempBuffer_.get(), i, 1, target, at, stride, j - i);
        i = j;
    }
    // Reached only once all runs are converted. If the converter throws, the old snapshot stays,
    // so the next flush still sees those samples as changed.
    std::memcpy(shadow_.get(), tempBuffer_.get(), bytes);
}

void ValueConvertFilter::TempBufferOwner::finish()
{
    flush();
    clearPending();
    hasWindow_ = false;
}

void ValueConvertFilter::TempBufferOwner::releaseTarget()
{
    clearPending();
    hasWindow_ = false;
    targetHandle_.reset(true);
}

}
