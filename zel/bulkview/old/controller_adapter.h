#ifndef ZEL_BULKVIEW_OLD_CONTROLLER_ADAPTER_H
#define ZEL_BULKVIEW_OLD_CONTROLLER_ADAPTER_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/bulkview/old/i_controller.h"
#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/zel_enums.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

namespace Kova::Tirsel::Zel::BulkView::Old {

// Serves IController from an accessor of up to three axes by declaring every
// brick to be one sample: brick numbers are linear sample indices (axis 0
// fastest, then axis 1, then axis 2) and the offset inside a brick is 0.
// Data sets of 2^31 samples or more are refused by open.
//
// Life: constructed (closed) -> open -> close, after which the adapter is
// closed for good (close destroys the accessor). buffer serves between a
// successful open and close; before or after, and for brick numbers outside
// the data, it throws.
//
// The adapter is the client of its accessor: a buffer that the accessor
// invalidates or releases, or an update of the accessor, makes it drop the
// buffer it holds, so that buffer never hands out pointers into a buffer
// that went stale. Call-backs may come from another thread; every other
// operation belongs to one thread at a time.
//
// buffer keeps the row of the last brick (the bricks that differ from it
// along axis 0 only and lie in the held buffer), so that a request in that
// row costs a subtraction, a compare and a multiply-add.
class ZEL_API ControllerAdapter : public IController, private IBufferAccessor::IClient
{
public:
    // Takes the accessor; vtSize is the byte size of one sample. A null
    // accessor throws std::invalid_argument. Reads the accessor's size once.
    ControllerAdapter(std::unique_ptr<IBufferAccessor> accessor, int vtSize);
    // Releases the held buffer, then destroys the accessor.
    ~ControllerAdapter() override;

    // The sample of brick b, read (access 1) or read-write (access 2). A
    // model other than 0 gives null without asking the accessor. The held
    // buffer serves when it holds the sample and was granted exactly the
    // access asked for; otherwise the accessor is asked. A null buffer gives
    // null. Throws std::out_of_range for a brick outside the data, a
    // std::exception when the adapter is not open, and std::runtime_error
    // when the accessor hands out a buffer that does not hold the sample.
    void* buffer(int a, MemoryModel model, void* p, int b, ZelEnums::Access access) override;
    int vtsize() override;
    // Throws std::invalid_argument for an axis outside 0 to 2.
    int size(int axis) override;
    // Needs a successful open; throws std::out_of_range for a sample
    // outside the data.
    int brick(int a, int i, int j, int k) override;
    // 0 for every sample of the data (one-sample bricks); throws
    // std::out_of_range for a sample outside it.
    int offset(int a, int i, int j, int k) override;
    // Counts the bricks; throws when already open, after close, and for a
    // data set of 2^31 bricks or more (the adapter then stays open, unable
    // to serve). Returns 0.
    int open() override;
    // Releases the held buffer and destroys the accessor.
    void close(int n) override;
    void flush(int a, void* p) override;
    FeatureMask features() override;
    void setHint(int a, int b, int c, int d, int e) override;
    // Sets buffer to null; the other outputs are left as they are.
    void bufferAndLinearInfo(int a, MemoryModel model, void* p, int b, int c, int d, ZelEnums::Access access,
                             void*& buffer, int& r0, int& r1, int& r2, int& r3, int& r4, int& r5, int& r6, int& r7,
                             int& r8) override;

private:
    // Call-backs of the accessor.
    void accessorUpdated() override;
    void bufferInvalidated(const BufferHandle::Owner* owner) override;
    bool prepareBufferRelease(const void* buffer, int& value) override;
    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) override;
    // Hands the accessor out; the adapter can serve no more afterwards.
    std::unique_ptr<IBufferAccessor> releaseAccessor() override;

    // The brick number of sample (i, j, k), in 64 bits.
    long long brickID(int i, int j, int k) const;
    // The first sample of brick b.
    FixedVector<3, int> brickPos(int b) const;
    // Throws std::out_of_range when (i, j, k) lies outside the data.
    void checkInData(const char* where, int i, int j, int k) const;

    // Serves brick b (sample x) from the held buffer when it holds x with
    // the access asked for, else from a fetch; makes the row of x the held
    // row.
    [[gnu::cold]] void* serve(int b, ZelEnums::Access access);
    // Asks the accessor for the buffer of sample x until it gets one that was
    // not invalidated meanwhile, and takes it over.
    void* fetch(const FixedVector<3, int>& x, ZelEnums::Access access);
    // The count of started releases once no release runs on another thread.
    unsigned quietReleases() const;
    // Marks the calling thread as the one that fetches, for its lifetime.
    class ZEL_HIDDEN FetchMark
    {
    public:
        explicit FetchMark(std::atomic<std::thread::id>& fetcher) : fetcher_(fetcher)
        {
            fetcher_.store(std::this_thread::get_id(), std::memory_order_release);
        }
        ~FetchMark() { fetcher_.store(std::thread::id(), std::memory_order_release); }
        FetchMark(const FetchMark&) = delete;
        FetchMark& operator=(const FetchMark&) = delete;

    private:
        std::atomic<std::thread::id>& fetcher_;
    };
    // Takes over the box and layout of the handle (reader thread only).
    void adopt(void* buffer, ZelEnums::Access access);
    bool heldBoxContains(const FixedVector<3, int>& x) const;
    // Byte offset from the held buffer of sample x of the held box; throws
    // std::runtime_error when it does not fit in 64 bits.
    std::ptrdiff_t byteOffset(const FixedVector<3, int>& x) const;
    // Makes the row of x, which lies in the held box, the held row and
    // returns the pointer to x.
    void* selectRow(const FixedVector<3, int>& x);
    // The held box and row stop serving (safe from any thread).
    void dropHeld();
    // Resets the handle, releasing its owner.
    void releaseHandle();
    void destroyAccessor();

    std::unique_ptr<IBufferAccessor> accessor_;
    BufferHandle handle_;
    FixedVector<3, int> dataSize_;
    FixedVector<3, int> brickSize_;
    int vtSize_;
    int bricksPerRow_;
    int bricksPerSlice_;
    bool opened_;
    // open counted the bricks (an open that failed leaves opened_ set).
    bool counted_;
    int brickCount_;
    // The accessor's size as last read: it bounds the samples asked for.
    // accessorUpdated sets sizeStale_, and the next fetch reads it again.
    FixedVector<4, int> accessorSize_;
    std::atomic<bool> sizeStale_;

    // The held box, taken over from the handle by the reader thread, with
    // the access the accessor granted for it.
    BufferHandle::ArrayInfo held_;
    char* heldBuffer_;
    ZelEnums::Access heldAccess_;
    // The rows of the held box run along axis 0 from rowI0_ to rowEnd_ - 1
    // (the box clipped to the data). The held row: bricks rowFirst_ to
    // rowFirst_ + rowSpan_ - 1, brick rowFirst_ + n at rowBase_ + n * rowStep_
    // (null and 0 for a box without data). rowSpan_ is 0 while the held box
    // may not serve: call-backs set it to 0 from any thread.
    int rowI0_;
    int rowEnd_;
    int rowFirst_;
    std::atomic<unsigned> rowSpan_;
    char* rowBase_;
    std::ptrdiff_t rowStep_;
    // Releases from threads other than a fetch's own: started and finished.
    // A fetch starts while none runs and asks again when one started.
    std::atomic<unsigned> releasesStarted_;
    std::atomic<unsigned> releasesFinished_;
    // The thread that runs a fetch, while it runs.
    std::atomic<std::thread::id> fetcher_;
};

}

#endif
