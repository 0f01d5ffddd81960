#ifndef ZEL_TESTS_SHARED_LIBRARY_C_HOST_CONTROLLER_H
#define ZEL_TESTS_SHARED_LIBRARY_C_HOST_CONTROLLER_H

// Made in C++ for the C host program: a controller over the host's own array
// of n0 x n1 x n2 floats (axis 0 contiguous), which stays the host's.

#include "zel/bulkview/old/plain_functions.h"

#ifdef __cplusplus
extern "C" {
#endif

Zel_BulkView_Controller* zel_test_make_controller(float* samples, int n0, int n1, int n2);
void zel_test_destroy_controller(Zel_BulkView_Controller* controller);

#ifdef __cplusplus
}
#endif

#endif
