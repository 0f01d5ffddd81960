// The plain functions as a host finds them: looked up by name with dlsym in
// the shared library, and driven over controllers made from its exported
// classes, through valid use and every kind of bad use.

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/old/controller_adapter.h"
#include "zel/bulkview/old/plain_functions.h"

#include "support/arrays.h"
#include "support/geometry_builders.h"
#include "support/recording_accessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace Zel = Kova::Tirsel::Zel;
using Zel::BulkView::Old::ControllerAdapter;
using Zel::BulkView::Old::IController;

const char* const NullController = "[Zel_BulkView_Controller] The controller handle is null.";

// The eleven functions, found by name.
struct PlainFunctions
{
    // Each type comes from the header's own declaration, so a changed signature changes the
    // pointer with it and calls that no longer fit stop compiling.
    decltype(&Zel_BulkView_Controller_Buffer) buffer;
    decltype(&Zel_BulkView_Controller_VtSize) vtSize;
    decltype(&Zel_BulkView_Controller_Size) size;
    decltype(&Zel_BulkView_Controller_Brick) brick;
    decltype(&Zel_BulkView_Controller_Offset) offset;
    decltype(&Zel_BulkView_Controller_Open) open;
    decltype(&Zel_BulkView_Controller_Close) close;
    decltype(&Zel_BulkView_Controller_Flush) flush;
    decltype(&Zel_BulkView_Controller_Features) features;
    decltype(&Zel_BulkView_Controller_SetHint) setHint;
    decltype(&Zel_BulkView_Controller_BufferAndLinearInfo) bufferAndLinearInfo;
};

// F is deduced from the field passed in, which gives the cast its target type. A missing name ends
// only this call, so SetUp goes on to the next name; the recorded fatal failure then keeps the
// test body from running.
template <class F>
void find(void* library, const char* name, F& f)
{
    f = reinterpret_cast<F>(::dlsym(library, name));
    ASSERT_NE(f, nullptr) << name << ": " << ::dlerror();
}

// The error text handed out, released with free; empty for none.
class ErrorText
{
public:
    // A stale value the call must clear.
    ErrorText() : text_(const_cast<char*>("stale")) {}
    ~ErrorText() { release(); }
    ErrorText(const ErrorText&) = delete;
    ErrorText& operator=(const ErrorText&) = delete;

    // Call this afresh for each function call: it releases the text of the previous one and puts
    // the marker back. If the function then leaves the pointer unwritten, take returns "stale" and
    // the comparison with "" or an expected text fails.
    char** out()
    {
        release();
        text_ = const_cast<char*>("stale");
        return &text_;
    }

    // The text of the last call (taken over and freed), or "" for none.
    std::string take()
    {
        // The characters are copied first, because release frees them.
        const std::string s = text_ == nullptr ? "" : text_;
        release();
        return s;
    }

private:
    void release()
    {
        // The marker is a string literal, which free must never receive.
        if (text_ != nullptr && std::string(text_) != "stale") std::free(text_);
        text_ = nullptr;
    }

    char* text_;
};

// Sample (i, j, k) of a 4 x 3 x 2 float array holds its linear index.
Zel::SharedArray<4> linearArray()
{
    Zel::SharedArray<4> a = Zel::Testing::allocatedArray<float>(Zel::Testing::v4(4, 3, 2, 1));
    // With strides 1, 4 and 12, sample (1, 1, 1) lies at 1 + 4 + 12 = 17 and holds 17.0.
    for (int n = 0; n < 24; ++n) Zel::Testing::samples<float>(a)[n] = static_cast<float>(n);
    return a;
}

// A controller whose every operation throws what it was made to throw.
class ThrowingController : public IController
{
public:
    explicit ThrowingController(bool foreign) : foreign_(foreign) {}

    // fail never returns, so these bodies need no return statement.
    void* buffer(int, MemoryModel, void*, int, Zel::ZelEnums::Access) override { fail(); }
    int vtsize() override { fail(); }
    int size(int) override { fail(); }
    int brick(int, int, int, int) override { fail(); }
    int offset(int, int, int, int) override { fail(); }
    int open() override { fail(); }
    void close(int) override { fail(); }
    void flush(int, void*) override { fail(); }
    FeatureMask features() override { fail(); }
    void setHint(int, int, int, int, int) override { fail(); }
    void bufferAndLinearInfo(int, MemoryModel, void*, int, int, int, Zel::ZelEnums::Access, void*&, int&, int&, int&,
                             int&, int&, int&, int&, int&, int&) override
    {
        fail();
    }

private:
    [[noreturn]] void fail() const
    {
        // An int is not a std::exception, so only a catch-all handler or one for int stops it.
        if (foreign_) throw 42;
        throw std::logic_error("thrown by the controller");
    }

    bool foreign_;
};

// Opens the library before each test and looks up the functions, so that the tests call through
// the pointers in f_ and not through directly linked names.
class PlainFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library_ = ::dlopen(ZEL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        find(library_, "Zel_BulkView_Controller_Buffer", f_.buffer);
        find(library_, "Zel_BulkView_Controller_VtSize", f_.vtSize);
        find(library_, "Zel_BulkView_Controller_Size", f_.size);
        find(library_, "Zel_BulkView_Controller_Brick", f_.brick);
        find(library_, "Zel_BulkView_Controller_Offset", f_.offset);
        find(library_, "Zel_BulkView_Controller_Open", f_.open);
        find(library_, "Zel_BulkView_Controller_Close", f_.close);
        find(library_, "Zel_BulkView_Controller_Flush", f_.flush);
        find(library_, "Zel_BulkView_Controller_Features", f_.features);
        find(library_, "Zel_BulkView_Controller_SetHint", f_.setHint);
        find(library_, "Zel_BulkView_Controller_BufferAndLinearInfo", f_.bufferAndLinearInfo);
    }

    void TearDown() override
    {
        // gtest calls TearDown even after SetUp failed, when there may be no handle to close. The
        // pointers in f_ must not be used after this.
        if (library_ != nullptr) ::dlclose(library_);
    }

    // Calls every function once on controller; expects each to fail with
    // text, returning 0 or null, and without a crash.
    void expectEveryCallFails(IController* controller, const std::string& text)
    {
        // The variable holds its own address, a non-null value that a stray write would hardly
        // reproduce.
        void* out = &out;
        int r[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        EXPECT_EQ(f_.buffer(controller, error_.out(), 0, 0, nullptr, 0, 0), nullptr);
        EXPECT_EQ(error_.take(), text) << "Buffer";
        EXPECT_EQ(f_.vtSize(controller, error_.out()), 0);
        EXPECT_EQ(error_.take(), text) << "VtSize";
        EXPECT_EQ(f_.size(controller, error_.out(), 0), 0);
        EXPECT_EQ(error_.take(), text) << "Size";
        EXPECT_EQ(f_.brick(controller, error_.out(), 0, 0, 0, 0), 0);
        EXPECT_EQ(error_.take(), text) << "Brick";
        EXPECT_EQ(f_.offset(controller, error_.out(), 0, 0, 0, 0), 0);
        EXPECT_EQ(error_.take(), text) << "Offset";
        EXPECT_EQ(f_.open(controller, error_.out()), 0);
        EXPECT_EQ(error_.take(), text) << "Open";
        f_.close(controller, error_.out(), 0);
        EXPECT_EQ(error_.take(), text) << "Close";
        f_.flush(controller, error_.out(), 0, nullptr);
        EXPECT_EQ(error_.take(), text) << "Flush";
        EXPECT_EQ(f_.features(controller, error_.out()), 0);
        EXPECT_EQ(error_.take(), text) << "Features";
        f_.setHint(controller, error_.out(), 0, 0, 0, 0, 0);
        EXPECT_EQ(error_.take(), text) << "SetHint";
        f_.bufferAndLinearInfo(controller, error_.out(), 0, 0, nullptr, 0, 0, 0, 0, &out, &r[0], &r[1], &r[2], &r[3],
                               &r[4], &r[5], &r[6], &r[7], &r[8]);
        EXPECT_EQ(error_.take(), text) << "BufferAndLinearInfo";
        // Nothing of the outputs was touched before the failure.
        EXPECT_EQ(out, &out);
        EXPECT_EQ(r[8], 9);
    }

    void* library_ = nullptr;
    PlainFunctions f_{};
    ErrorText error_;
};

TEST_F(PlainFunctionsTest, DriveAControllerOverAHostArray)
{
    const Zel::SharedArray<4> array = linearArray();
    // The log is shared so that it can still be read after close has destroyed the accessor that
    // writes to it.
    auto log = std::make_shared<Zel::Testing::CallLog>();
    ControllerAdapter adapter(std::make_unique<Zel::Testing::RecordingAccessor>(
                                  std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(array), log),
                              4);
    IController* c = &adapter;

    EXPECT_EQ(f_.open(c, error_.out()), 0);
    EXPECT_EQ(error_.take(), "");
    EXPECT_EQ(f_.vtSize(c, error_.out()), 4);
    EXPECT_EQ(f_.features(c, error_.out()), 375);
    EXPECT_EQ(f_.size(c, error_.out(), 2), 2);
    // (1, 1, 1) gives 1 + 4 * (1 + 3 * 1) = 17; the sample fills its brick, so its offset within
    // it is 0.
    EXPECT_EQ(f_.brick(c, error_.out(), 0, 1, 1, 1), 17);
    EXPECT_EQ(f_.offset(c, error_.out(), 0, 1, 1, 1), 0);
    EXPECT_EQ(*static_cast<float*>(f_.buffer(c, error_.out(), 0, 0, nullptr, 17, 0)), 17.0f);
    EXPECT_EQ(error_.take(), "");

    // Only a writeFlag of exactly 1 asks for read-write access.
    f_.buffer(c, error_.out(), 0, 0, nullptr, 3, 1);
    f_.buffer(c, error_.out(), 0, 0, nullptr, 3, 2);
    f_.buffer(c, error_.out(), 0, 0, nullptr, 3, -1);
    // Brick 3 was asked for three times, but the log names it only twice, once with each access
    // value: flags 2 and -1 make the same request, and the second of them is met without calling
    // the accessor again.
    EXPECT_EQ(log->count("getBuffer"), 3);
    EXPECT_EQ(log->count("getBuffer (3,0,0,0) 2"), 1);
    EXPECT_EQ(log->count("getBuffer (3,0,0,0) 1"), 1);
    // A read-write pointer writes into the array.
    *static_cast<float*>(f_.buffer(c, error_.out(), 0, 0, nullptr, 5, 1)) = -5.0f;
    EXPECT_EQ(Zel::Testing::samples<float>(array)[5], -5.0f);
    EXPECT_EQ(f_.buffer(c, error_.out(), 0, 1, nullptr, 5, 0), nullptr) << "memory model 1";

    void* out = &out;
    int r[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f_.bufferAndLinearInfo(c, error_.out(), 0, 0, nullptr, 0, 0, 0, 0, &out, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5],
                           &r[6], &r[7], &r[8]);
    // Here the pointer output is set to null while the integers keep their old values, unlike a
    // failing call, which leaves the pointer alone too.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[8], 9);
    // Outputs passed as null are not written.
    f_.bufferAndLinearInfo(c, error_.out(), 0, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(error_.take(), "");
    f_.flush(c, error_.out(), 0, nullptr);
    f_.setHint(c, error_.out(), 1, 2, 3, 4, 5);
    EXPECT_EQ(error_.take(), "");

    f_.close(c, error_.out(), 0);
    EXPECT_EQ(error_.take(), "");
    // The adapter is still alive at this point, so it was close that destroyed the accessor and
    // not the adapter's destructor.
    EXPECT_EQ(log->count("destroyed"), 1);
}

TEST_F(PlainFunctionsTest, BadUseOfAControllerGivesErrorTexts)
{
    ControllerAdapter adapter(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(linearArray()), 4);
    IController* c = &adapter;
    const std::string notOpen = "[ControllerAdapter::buffer] The controller is not open.";
    const std::string singleView =
        "[ControllerAdapter::open] ControllerAdapter instances may only be used by a single view.";

    EXPECT_EQ(f_.buffer(c, error_.out(), 0, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(error_.take(), notOpen) << "before open";
    EXPECT_EQ(f_.brick(c, error_.out(), 0, 0, 0, 0), 0);
    EXPECT_EQ(error_.take(), "[ControllerAdapter::brick] The controller is not open.");

    EXPECT_EQ(f_.open(c, error_.out()), 0);
    EXPECT_EQ(f_.open(c, error_.out()), 0);
    EXPECT_EQ(error_.take(), singleView);
    for (int axis : {3, -1}) {
        EXPECT_EQ(f_.size(c, error_.out(), axis), 0);
        EXPECT_EQ(error_.take(), "[Zel::FixedVector] Index out of bounds.");
    }
    // The 24 samples are bricks 0 to 23; the list takes the neighbours of that range and the
    // largest int.
    for (int b : {-1, 24, INT_MAX}) {
        EXPECT_EQ(f_.buffer(c, error_.out(), 0, 0, nullptr, b, 0), nullptr);
        EXPECT_EQ(error_.take(), "[ControllerAdapter::buffer] Brick number is out of range.") << b;
    }
    // Axis 1 has only indices 0 to 2. The brick formula alone would turn (0, 3, 0) into 4 * 3 =
    // 12, a valid number, so the index has to be checked per axis.
    EXPECT_EQ(f_.brick(c, error_.out(), 0, 0, 3, 0), 0);
    EXPECT_EQ(error_.take(), "[ControllerAdapter::brick] Index is outside the data.");
    EXPECT_EQ(f_.offset(c, error_.out(), 0, INT_MIN, 0, 0), 0);
    EXPECT_EQ(error_.take(), "[ControllerAdapter::offset] Index is outside the data.");
    // A null error pointer is allowed: the failure shows in the result only.
    EXPECT_EQ(f_.size(c, nullptr, 7), 0);
    EXPECT_EQ(f_.size(c, nullptr, 1), 3);

    f_.close(c, error_.out(), 0);
    EXPECT_EQ(f_.buffer(c, error_.out(), 0, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(error_.take(), notOpen) << "after close";
    // Closing does not make the adapter reusable: another open is refused just as it was while
    // open.
    EXPECT_EQ(f_.open(c, error_.out()), 0);
    EXPECT_EQ(error_.take(), singleView) << "after close";
}

// The helper covers calls with an error pointer; the last line drops both pointers, so the
// function has neither a controller to use nor a place for its text.
TEST_F(PlainFunctionsTest, NullControllerGivesAnErrorText)
{
    expectEveryCallFails(nullptr, NullController);
    EXPECT_EQ(f_.open(nullptr, nullptr), 0);
}

// A C caller cannot catch C++ exceptions, so each function must turn them into text. A
// std::exception hands over its what() text; the int thrown by foreign carries none and gets a
// fixed one.
TEST_F(PlainFunctionsTest, NoExceptionCrossesTheBoundary)
{
    ThrowingController library(false);
    expectEveryCallFails(&library, "thrown by the controller");
    ThrowingController foreign(true);
    expectEveryCallFails(&foreign, "[Zel_BulkView_Controller] Unknown exception.");
}

}
