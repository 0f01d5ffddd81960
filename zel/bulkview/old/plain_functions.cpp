/*
 * Lets hosts that cannot call member functions or catch C++ exceptions drive a controller. Each
 * exported function wraps one member call in a lambda and hands it to a shared template, which
 * clears the error text, checks the handle and runs the lambda inside a try block. A failure comes
 * back as a copied text together with a zero result. No state is kept here between calls.
 */
#include "zel/bulkview/old/plain_functions.h"

#include "zel/bulkview/old/i_controller.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

using Kova::Tirsel::Zel::ZelEnums;
using Kova::Tirsel::Zel::BulkView::Old::IController;

const char* const NullControllerText = "[Zel_BulkView_Controller] The controller handle is null.";
const char* const UnknownExceptionText = "[Zel_BulkView_Controller] Unknown exception.";

// A heap copy of text for the host, which releases it with free. Without
// memory the host is told nothing beyond the 0 result.
void report(char** error, const char* text)
{
    // The text has to be copied, since what() may point into an exception that dies with its
    // handler.
    if (error != nullptr) *error = ::strdup(text);
}

ZelEnums::Access accessOf(int writeFlag)
{
    return writeFlag == 1 ? ZelEnums::ACCESS_READ_WRITE : ZelEnums::ACCESS_READ;
}

// Clears the error text, runs f on the controller and turns every exception
// into an error text and the result R() (0, null or nothing). Only the
// unwinding of a cancelled thread passes: it must reach the thread's start.
template <class R, class F>
R call(IController* controller, char** error, F&& f)
{
    // Cleared before the handle check, so *error is defined on every path. The old text is not
    // freed: a host that reuses the variable must free it first.
    if (error != nullptr) *error = nullptr;
    if (controller == nullptr) {
        report(error, NullControllerText);
        return R();
    }
    try {
        return f(*controller);
    } catch (abi::__forced_unwind&) {
        // This handler has to come before the catch-all one, which would otherwise swallow the
        // unwinding.
        throw;
    } catch (const std::exception& e) {
        report(error, e.what());
    } catch (...) {
        report(error, UnknownExceptionText);
    }
    // Reached after a reported exception. For void, R() is a valid expression too, so one template
    // serves all result types.
    return R();
}

}

void* Zel_BulkView_Controller_Buffer(Zel_BulkView_Controller* controller, char** error, int a, int model, void* p,
                                     int brick, int writeFlag)
{
    return call<void*>(controller, error, [&](IController& c) {
        // Any int is a valid value of the model enum, so the cast is well defined and the
        // controller decides what to refuse.
        return c.buffer(a, static_cast<IController::MemoryModel>(model), p, brick, accessOf(writeFlag));
    });
}

int Zel_BulkView_Controller_VtSize(Zel_BulkView_Controller* controller, char** error)
{
    return call<int>(controller, error, [](IController& c) { return c.vtsize(); });
}

int Zel_BulkView_Controller_Size(Zel_BulkView_Controller* controller, char** error, int axis)
{
    return call<int>(controller, error, [&](IController& c) { return c.size(axis); });
}

int Zel_BulkView_Controller_Brick(Zel_BulkView_Controller* controller, char** error, int a, int i, int j, int k)
{
    return call<int>(controller, error, [&](IController& c) { return c.brick(a, i, j, k); });
}

int Zel_BulkView_Controller_Offset(Zel_BulkView_Controller* controller, char** error, int a, int i, int j, int k)
{
    return call<int>(controller, error, [&](IController& c) { return c.offset(a, i, j, k); });
}

int Zel_BulkView_Controller_Open(Zel_BulkView_Controller* controller, char** error)
{
    return call<int>(controller, error, [](IController& c) { return c.open(); });
}

void Zel_BulkView_Controller_Close(Zel_BulkView_Controller* controller, char** error, int n)
{
    call<void>(controller, error, [&](IController& c) { c.close(n); });
}

void Zel_BulkView_Controller_Flush(Zel_BulkView_Controller* controller, char** error, int a, void* p)
{
    call<void>(controller, error, [&](IController& c) { c.flush(a, p); });
}

int Zel_BulkView_Controller_Features(Zel_BulkView_Controller* controller, char** error)
{
    return call<int>(controller, error, [](IController& c) { return static_cast<int>(c.features()); });
}

void Zel_BulkView_Controller_SetHint(Zel_BulkView_Controller* controller, char** error, int a, int b, int c, int d,
                                     int e)
{
    call<void>(controller, error, [&](IController& ctl) { ctl.setHint(a, b, c, d, e); });
}

void Zel_BulkView_Controller_BufferAndLinearInfo(Zel_BulkView_Controller* controller, char** error, int a, int model,
                                                 void* p, int b, int c, int d, int writeFlag, void** buffer, int* r0,
                                                 int* r1, int* r2, int* r3, int* r4, int* r5, int* r6, int* r7, int* r8)
{
    // The parameter is named ctl because c is already one of the int arguments.
    call<void>(controller, error, [&](IController& ctl) {
        // Outputs the host passes as null go to scratch places.
        void* bufferScratch = nullptr;
        // Lives only for this call, so the controller must not keep references to its outputs.
        int scratch[9] = {};
        int* outputs[9] = {r0, r1, r2, r3, r4, r5, r6, r7, r8};
        for (int n = 0; n < 9; ++n) {
            // Each null output gets a slot of its own, so two of them never share storage.
            if (outputs[n] == nullptr) outputs[n] = &scratch[n];
        }
        // Both branches of the conditional are lvalues, so the controller writes straight into the
        // host's pointer. If it throws midway, outputs already written keep their new values.
        ctl.bufferAndLinearInfo(a, static_cast<IController::MemoryModel>(model), p, b, c, d, accessOf(writeFlag),
                                buffer != nullptr ? *buffer : bufferScratch, *outputs[0], *outputs[1], *outputs[2],
                                *outputs[3], *outputs[4], *outputs[5], *outputs[6], *outputs[7], *outputs[8]);
    });
}
