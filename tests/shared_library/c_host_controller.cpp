/*
 * Builds and deletes a C++ controller that a C program can hold as a plain handle, by wrapping the
 * host's floats as an external buffer, a dense array, a memory accessor and finally an adapter.
 */
#include "tests/shared_library/c_host_controller.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/old/controller_adapter.h"

#include "support/arrays.h"
#include "support/geometry_builders.h"

#include <memory>

namespace Zel = Kova::Tirsel::Zel;

Zel_BulkView_Controller* zel_test_make_controller(float* samples, int n0, int n1, int n2)
{
    // A 4 x 3 x 2 array of 4-byte floats takes 24 * 4 = 96 bytes.
    const unsigned bytes = static_cast<unsigned>(n0 * n1 * n2) * sizeof(float);
    const Zel::SharedArray<4> array = Zel::Testing::denseArray<float>(
        Zel::Testing::v4(n0, n1, n2, 1), Zel::SharedBuffer::createFromExternal(samples, bytes, true));
    return new Zel::BulkView::Old::ControllerAdapter(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(array),
                                                     static_cast<int>(sizeof(float)));
}

void zel_test_destroy_controller(Zel_BulkView_Controller* controller)
{
    delete controller;
}
