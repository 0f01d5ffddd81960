#ifndef ZEL_BULKVIEW_OLD_I_CONTROLLER_H
#define ZEL_BULKVIEW_OLD_I_CONTROLLER_H

#include "zel/export.h"
#include "zel/foundation/zel_enums.h"

namespace Kova::Tirsel::Zel::BulkView::Old {

// The brick-oriented interface of older hosts: the data is cut into bricks,
// each brick is addressed by a number, and a sample is found by its brick and
// a byte offset inside it. The exported plain functions (plain_functions.h)
// give hosts that cannot call member functions access to any IController.
class ZEL_API IController
{
public:
    // Layout of the buffer that buffer and bufferAndLinearInfo hand out.
    // Every int value may be passed; the adapter serves MEMORY_MODEL_DEFAULT
    // only.
    enum MemoryModel : int
    {
        MEMORY_MODEL_DEFAULT = 0
    };

    // Bit mask of what a controller offers. Every int value may be held.
    enum FeatureMask : int
    {
        FEATURES_NONE = 0,
        // What the adapter reports: bits 0, 1, 2, 4, 5, 6 and 8 (375).
        FEATURES_ADAPTER = 0x177
    };

    IController();
    virtual ~IController();
    IController(const IController&) = delete;
    IController& operator=(const IController&) = delete;

    // A byte pointer to the first sample of brick number brick, or null.
    virtual void* buffer(int a, MemoryModel model, void* p, int brick, ZelEnums::Access access) = 0;
    // Bytes per sample.
    virtual int vtsize() = 0;
    // Samples along axis (0 to 2).
    virtual int size(int axis) = 0;
    // The number of the brick that holds sample (i, j, k).
    virtual int brick(int a, int i, int j, int k) = 0;
    // The byte offset of sample (i, j, k) inside its brick.
    virtual int offset(int a, int i, int j, int k) = 0;
    virtual int open() = 0;
    virtual void close(int n) = 0;
    virtual void flush(int a, void* p) = 0;
    virtual FeatureMask features() = 0;
    virtual void setHint(int a, int b, int c, int d, int e) = 0;
    virtual void bufferAndLinearInfo(int a, MemoryModel model, void* p, int b, int c, int d, ZelEnums::Access access,
                                     void*& buffer, int& r0, int& r1, int& r2, int& r3, int& r4, int& r5, int& r6,
                                     int& r7, int& r8) = 0;
};

}

#endif
