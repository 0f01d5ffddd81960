#ifndef ZEL_TESTS_SUPPORT_PROBE_ACCESSOR_H
#define ZEL_TESTS_SUPPORT_PROBE_ACCESSOR_H

#include "zel/bulkview/i_buffer_accessor.h"

#include <memory>
#include <vector>

// Test doubles for filter chains: an accessor that logs what reaches it and
// can raise the client call-backs, and a client that logs the call-backs it
// receives.
namespace Kova::Tirsel::Zel::Testing {

namespace ZB = Kova::Tirsel::Zel::BulkView;

// What a probe accessor saw. Shared with the test, so it outlives the probe.
struct ProbeLog
{
    struct Hint
    {
        ZB::IBufferAccessor::HintType type;
        Kova::Tirsel::Zel::OpenEndedRange<4, int> range;
        float weight;
    };

    int sizeCalls = 0;
    int clones = 0;
    bool destroyed = false;
    ZB::IBufferAccessor::IClient* client = nullptr;
    std::vector<bool> disposeFlags;
    std::vector<Hint> hints;
    std::vector<Kova::Tirsel::Zel::FixedVector<4, int>> requests;
};

// Reports a fixed size; getBuffer hands out a null buffer over the whole box
// [0, size) with unit strides along axis 0 first, offset 0.
class ProbeAccessor : public ZB::IBufferAccessor
{
public:
    explicit ProbeAccessor(std::shared_ptr<ProbeLog> log,
                           Kova::Tirsel::Zel::FixedVector<4, int> size = Kova::Tirsel::Zel::FixedVector<4, int>(1));
    ~ProbeAccessor() override;

    Kova::Tirsel::Zel::FixedVector<4, int> getSize() const override;
    void setClient(IClient* client) override;
    void setHint(HintType type, const Kova::Tirsel::Zel::OpenEndedRange<4, int>& range, float weight) override;
    void getBuffer(Kova::Tirsel::Zel::FixedVector<4, int> index, Kova::Tirsel::Zel::ZelEnums::Access access,
                   ZB::BufferHandle& handle) override;
    // A probe of the same size with a log of its own; counted in this log.
    IBufferAccessor* createClone() const override;
    void dispose(bool flag) override;

    // Raise the call-backs on the registered client.
    void raiseAccessorUpdated();
    void raiseBufferInvalidated(const ZB::BufferHandle::Owner* owner);
    bool raisePrepareBufferRelease(const void* buffer, int& value);
    void raiseReleaseBuffer(const void* buffer, boost::intrusive_ptr<ZB::BufferHandle::Owner> owner);
    std::unique_ptr<IBufferAccessor> raiseReleaseAccessor();

    const std::shared_ptr<ProbeLog>& log() const { return log_; }

private:
    std::shared_ptr<ProbeLog> log_;
    Kova::Tirsel::Zel::FixedVector<4, int> size_;
};

}

#endif
