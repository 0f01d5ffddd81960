#ifndef ZEL_BULKVIEW_OLD_PLAIN_FUNCTIONS_H
#define ZEL_BULKVIEW_OLD_PLAIN_FUNCTIONS_H

// The plain functions over a controller, for hosts that cannot call member
// functions. This header compiles as C99 and as C++.
//
// Each function takes the controller and an error out-parameter first. It
// sets *error to null, calls one operation of the controller with the other
// arguments in order and returns its result. When the operation fails,
// *error receives a new copy of the error text, which the caller releases
// with free, and the function returns 0 (null for the pointers). A null
// controller is such a failure; a null error pointer is allowed (the text is
// then not handed out). No exception leaves these functions.
//
// A writeFlag of exactly 1 asks for read-write access; every other value for
// read access.

#include "zel/export.h"

#ifdef __cplusplus
namespace Kova::Tirsel::Zel::BulkView::Old {
class IController;
}
// C++ hosts pass their IController directly.
typedef Kova::Tirsel::Zel::BulkView::Old::IController Zel_BulkView_Controller;
#else
// A pointer to an IController, opaque to C.
typedef struct Zel_BulkView_Controller Zel_BulkView_Controller;
#endif

// A byte pointer to the first sample of brick number brick (null for a box
// without data, or for a model other than 0).
ZEL_C_API void* Zel_BulkView_Controller_Buffer(Zel_BulkView_Controller* controller, char** error, int a, int model,
                                               void* p, int brick, int writeFlag);
// Bytes per sample.
ZEL_C_API int Zel_BulkView_Controller_VtSize(Zel_BulkView_Controller* controller, char** error);
// Samples along axis 0, 1 or 2.
ZEL_C_API int Zel_BulkView_Controller_Size(Zel_BulkView_Controller* controller, char** error, int axis);
// The number of the brick that holds sample (i, j, k).
ZEL_C_API int Zel_BulkView_Controller_Brick(Zel_BulkView_Controller* controller, char** error, int a, int i, int j,
                                            int k);
// The byte offset of sample (i, j, k) inside its brick.
ZEL_C_API int Zel_BulkView_Controller_Offset(Zel_BulkView_Controller* controller, char** error, int a, int i, int j,
                                             int k);
ZEL_C_API int Zel_BulkView_Controller_Open(Zel_BulkView_Controller* controller, char** error);
ZEL_C_API void Zel_BulkView_Controller_Close(Zel_BulkView_Controller* controller, char** error, int n);
ZEL_C_API void Zel_BulkView_Controller_Flush(Zel_BulkView_Controller* controller, char** error, int a, void* p);
ZEL_C_API int Zel_BulkView_Controller_Features(Zel_BulkView_Controller* controller, char** error);
ZEL_C_API void Zel_BulkView_Controller_SetHint(Zel_BulkView_Controller* controller, char** error, int a, int b, int c,
                                               int d, int e);
// Null outputs are allowed; they are not written.
ZEL_C_API void Zel_BulkView_Controller_BufferAndLinearInfo(Zel_BulkView_Controller* controller, char** error, int a,
                                                           int model, void* p, int b, int c, int d, int writeFlag,
                                                           void** buffer, int* r0, int* r1, int* r2, int* r3, int* r4,
                                                           int* r5, int* r6, int* r7, int* r8);

#endif
