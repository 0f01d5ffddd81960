/*
 * Checks what the exception classes build from hand-made fault records, so no real hardware fault
 * is needed. A test fills a record through recordOf or accessRecord, constructs an exception or
 * passes the record to sehFilterException, and compares the resulting two-line message piece by
 * piece with firstLine and secondLine. Clones are judged by dynamic type and message, then
 * rethrown through throwClone. The last test covers SystemError, which starts from an error number
 * instead of a record. The tests share only stateless helpers, so they can run in any order.
 */
#include "zel/foundation/exceptions/system_exception.h"

#include "zel/foundation/exceptions/access_violation_exception.h"
#include "zel/foundation/exceptions/internal/pointer_text.h"
#include "zel/foundation/exceptions/simple_exception.h"
#include "zel/foundation/exceptions/system_error.h"
#include "zel/platform/module_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
namespace Ex = Kova::Tirsel::Zel::Exceptions;

namespace {

using ExceptionPtr = boost::shared_ptr<const Zel::ICloneableException>;

// Exists for its address alone: a code location known to lie inside the test binary.
[[gnu::noinline]] int functionOfTheTests()
{
    return 1;
}

void* codeAddress()
{
    return reinterpret_cast<void*>(&functionOfTheTests);
}

Ex::ExceptionRecord recordOf(std::uint32_t code, void* address = nullptr)
{
    Ex::ExceptionRecord record;
    record.exceptionCode = code;
    record.exceptionAddress = address;
    return record;
}

// Parameter 0 holds the kind of access and parameter 1 the data address. The count of 2 declares
// both valid; tests lower it afterwards to make the same values count as absent.
Ex::ExceptionRecord accessRecord(std::uintptr_t access, std::uintptr_t dataAddress)
{
    Ex::ExceptionRecord record = recordOf(Ex::ExceptionCode::accessViolation);
    record.numberParameters = 2;
    record.exceptionInformation[0] = access;
    record.exceptionInformation[1] = dataAddress;
    return record;
}

// Without a line feed, find gives npos and substr returns the whole message.
std::string firstLine(const std::string& message)
{
    return message.substr(0, message.find('\n'));
}

// Returns everything after the first line feed, so an unexpected third line would also make a
// comparison fail. A message of one line gives an empty string.
std::string secondLine(const std::string& message)
{
    const std::string::size_type lineFeed = message.find('\n');
    return lineFeed == std::string::npos ? std::string() : message.substr(lineFeed + 1);
}

TEST(SystemException, CodeDescriptions)
{
    struct Case
    {
        std::uint32_t code;
        std::string description;
    };
    for (const Case& c : std::vector<Case>{{0xC0000005, "Access violation"},
                                           {0xC000001D, "Illegal instruction"},
                                           {0xC000008E, "Floating-point division by zero"},
                                           {0xC0000094, "Integer division by zero"},
                                           {0xC00000FD, "Stack overflow"},
                                           {0xC0000006, ""},
                                           {0xC0000095, ""},
                                           {0, ""}})
        EXPECT_EQ(c.description, Ex::SystemException::getExceptionCodeMsg(c.code)) << std::hex << c.code;
}

TEST(SystemException, FirstLineNamesTheFault)
{
    struct Case
    {
        std::uint32_t code;
        std::string msg;
        std::string line;
    };
    // A description gets the "Serious exception: " prefix; a code lacking one is printed in
    // lower-case hex, as 0xC000000A shows. The "Host text" case has a described code, yet the
    // supplied text replaces the whole line, prefix included.
    for (const Case& c : std::vector<Case>{{0xC0000094, "", "Serious exception: Integer division by zero"},
                                           {0xC00000FD, "", "Serious exception: Stack overflow"},
                                           {0xC0000096, "", "Serious Windows exception 0xc0000096"},
                                           {0xC000000A, "", "Serious Windows exception 0xc000000a"},
                                           {0xC0000094, "Host text", "Host text"}}) {
        const Ex::SystemException e(recordOf(c.code, codeAddress()), c.msg);
        EXPECT_EQ(c.line, firstLine(e.msg()));
        EXPECT_EQ(c.code, e.getExceptionCode());
    }
}

TEST(SystemException, SecondLineNamesTheModuleAndTheOffset)
{
    Zel::Platform::ModuleInfo tests;
    ASSERT_TRUE(Zel::Platform::findModuleByAddress(codeAddress(), tests));
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(codeAddress()) - tests.base;
    // An offset of 0 is left out of the message, so the first case below would expect the wrong
    // wording if the function sat exactly at the module's base.
    ASSERT_NE(0u, offset);
    Zel::Platform::ModuleInfo libc;
    // A function from a shared library gives an address in a second module, with a base and name
    // of its own.
    void* inLibc = reinterpret_cast<void*>(&::getpid);
    ASSERT_TRUE(Zel::Platform::findModuleByAddress(inLibc, libc));
    // If the path has no slash, rfind gives npos, adding 1 wraps to 0, and the whole path is kept.
    const std::string libcName = libc.path.substr(libc.path.rfind('/') + 1);
    void* moduleBase = reinterpret_cast<void*>(tests.base);

    struct Case
    {
        void* address;
        std::string line;
    };
    // The expected lines contain the name zel_tests, so renaming the test executable breaks the
    // first two cases. The addresses 0 and 0x10 belong to no module and get the shorter wording.
    const std::vector<Case> cases = {
        {codeAddress(), "Exception occurred at offset 0x" + Ex::Internal::hexText(offset) +
                            " in module zel_tests (process address 0x" + Ex::Internal::pointerText(codeAddress()) +
                            ")"},
        // At the module's base the offset is 0 and left out.
        {moduleBase,
         "Exception occurred in module zel_tests (process address 0x" + Ex::Internal::pointerText(moduleBase) + ")"},
        {inLibc, "Exception occurred at offset 0x" +
                     Ex::Internal::hexText(reinterpret_cast<std::uintptr_t>(inLibc) - libc.base) + " in module " +
                     libcName + " (process address 0x" + Ex::Internal::pointerText(inLibc) + ")"},
        {nullptr, "Exception occurred at process address 0x0000000000000000 (unknown module)"},
        {reinterpret_cast<void*>(0x10), "Exception occurred at process address 0x0000000000000010 (unknown module)"},
    };
    for (const Case& c : cases) {
        const Ex::SystemException e(recordOf(0xC0000094, c.address), "");
        EXPECT_EQ(c.line, secondLine(e.msg()));
        EXPECT_EQ(c.address, e.getExceptionAddress());
    }
    // Confirms that the address taken from getpid was resolved to the C library, so that the
    // inLibc case really covers a module other than the test binary.
    EXPECT_EQ("libc.so.6", libcName);
}

// Neither helper writes the 0x prefix, which is why the expected lines in the module test add it
// themselves. pointerText pads to 16 digits, while hexText is lower-case and unpadded.
TEST(SystemException, PointersAreZeroPaddedUppercase)
{
    EXPECT_EQ("0000000000000000", Ex::Internal::pointerText(nullptr));
    EXPECT_EQ("00000000DEADBEEF", Ex::Internal::pointerText(reinterpret_cast<void*>(0xDEADBEEFu)));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", Ex::Internal::pointerText(reinterpret_cast<void*>(~std::uintptr_t(0))));
    EXPECT_EQ("1a2b", Ex::Internal::hexText(0x1a2b));
}

TEST(SystemException, RecordIsCopiedWholeAndTheChainIsNotFollowed)
{
    Ex::ExceptionRecord record = recordOf(0xC0000094, codeAddress());
    record.exceptionFlags = 1;
    // Not a readable address: following the chain would crash the test, so passing shows that only
    // the pointer value is copied.
    record.exceptionRecord = reinterpret_cast<Ex::ExceptionRecord*>(0x40);
    record.numberParameters = 3;
    record.exceptionInformation[2] = 99;
    const Ex::SystemException e(record, "");
    const Ex::ExceptionRecord& copy = e.getWin32ExceptionRecord();
    // The exception must hold its own record, because the caller's may be gone by the time the
    // exception is handled.
    EXPECT_NE(&record, &copy);
    EXPECT_EQ(0, std::memcmp(&record, &copy, sizeof record));

    const ExceptionPtr clone = e.clone();
    // Must be fatal, since the static_cast below is valid only if the clone has exactly this type.
    ASSERT_EQ(typeid(Ex::SystemException), typeid(*clone));
    const auto& cloned = static_cast<const Ex::SystemException&>(*clone);
    EXPECT_EQ(e.msg(), cloned.msg());
    EXPECT_EQ(0, std::memcmp(&record, &cloned.getWin32ExceptionRecord(), sizeof record));
    EXPECT_THROW(cloned.throwClone(), Ex::SystemException);
}

TEST(AccessViolationException, DetailComesFromTheParametersItHas)
{
    struct Case
    {
        std::string name;
        Ex::ExceptionRecord record;
        bool write;
        std::uintptr_t address;
        std::string line;
    };
    // The array still holds 1 and 0x30, and only the count says they are absent. With count 0 the
    // result must be a read at address 0; with count 1 the kind is taken, giving a write, but the
    // address stays 0. Ignoring the count would report a write to 0x30.
    Ex::ExceptionRecord noParameters = accessRecord(1, 0x30);
    noParameters.numberParameters = 0;
    Ex::ExceptionRecord accessKindOnly = accessRecord(1, 0x30);
    accessKindOnly.numberParameters = 1;
    const std::vector<Case> cases = {
        {"read", accessRecord(0, 0x10), false, 0x10,
         "Serious exception: Access violation reading from address 0x0000000000000010"},
        {"write", accessRecord(1, 0xFFFFFFFFFFFFFFF0u), true, 0xFFFFFFFFFFFFFFF0u,
         "Serious exception: Access violation writing to address 0xFFFFFFFFFFFFFFF0"},
        {"an instruction fetch counts as write", accessRecord(8, 0), true, 0,
         "Serious exception: Access violation writing to address 0x0000000000000000"},
        {"parameters beyond the count are not read", noParameters, false, 0,
         "Serious exception: Access violation reading from address 0x0000000000000000"},
        {"the access kind alone", accessKindOnly, true, 0,
         "Serious exception: Access violation writing to address 0x0000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ex::AccessViolationException e(c.record);
        EXPECT_EQ(c.write, e.isWriteAccess());
        EXPECT_EQ(reinterpret_cast<const void*>(c.address), e.getAddress());
        EXPECT_EQ(c.line, firstLine(e.msg()));
        // This line reports where the code was executing, which recordOf left null. The data
        // address from parameter 1 appears only in the first line.
        EXPECT_EQ("Exception occurred at process address 0x0000000000000000 (unknown module)", secondLine(e.msg()));

        const ExceptionPtr clone = e.clone();
        ASSERT_EQ(typeid(Ex::AccessViolationException), typeid(*clone));
        EXPECT_EQ(e.msg(), clone->msg());
        // Catching by reference to the base keeps the thrown object whole, so typeid sees its
        // dynamic type; catching by value would slice it to SystemException.
        try {
            clone->throwClone();
        } catch (const Ex::SystemException& thrown) {
            EXPECT_EQ(typeid(Ex::AccessViolationException), typeid(thrown));
            EXPECT_EQ(c.write, static_cast<const Ex::AccessViolationException&>(thrown).isWriteAccess());
        }
    }
}

TEST(SystemException, FilterTakesTheErrorClassByTheCodeArgument)
{
    struct Case
    {
        std::string name;
        std::uint32_t code;
        // Kept apart from code so the two can disagree: code decides whether the exception is
        // captured, and the record supplies the code named in the message.
        std::uint32_t recordCode;
        std::uint32_t answer;
        // Null when the filter must decline and leave no exception behind.
        const std::type_info* capturedAs;
        std::string line;
    };
    // The accepted codes start with hex digit C, the declined ones with E or 8. Testing the top
    // two bits alone would not do, since E (1110) has both set just as C (1100) does.
    const std::vector<Case> cases = {
        {"access violation", 0xC0000005, 0xC0000005, 1, &typeid(Ex::AccessViolationException),
         "Serious exception: Access violation writing to address 0x0000000000000020"},
        {"division by zero", 0xC0000094, 0xC0000094, 1, &typeid(Ex::SystemException),
         "Serious exception: Integer division by zero"},
        {"error class without a description", 0xC0000096, 0xC0000096, 1, &typeid(Ex::SystemException),
         "Serious Windows exception 0xc0000096"},
        {"the message follows the record", 0xC0000094, 0xE06D7363, 1, &typeid(Ex::SystemException),
         "Serious Windows exception 0xe06d7363"},
        {"a thrown C++ exception", 0xE06D7363, 0xE06D7363, 0, nullptr, ""},
        {"the decision follows the code", 0xE06D7363, 0xC0000005, 0, nullptr, ""},
        {"a warning", 0x80000003, 0x80000003, 0, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters describe a write to 0x20 in each case, but only the access violation case
        // shows them in its message.
        Ex::ExceptionRecord record = accessRecord(1, 0x20);
        record.exceptionCode = c.recordCode;
        Ex::ExceptionPointers info;
        info.exceptionRecord = &record;
        // Starts with an old exception in place, so a declined code must clear the output and an
        // accepted one must replace it. An initially empty pointer would not reveal an output left
        // untouched.
        ExceptionPtr out = Ex::NotSupportedException("stale").clone();
        EXPECT_EQ(c.answer, Ex::SystemException::sehFilterException(c.code, &info, &out));
        if (c.capturedAs == nullptr) {
            EXPECT_FALSE(out);
        } else {
            ASSERT_TRUE(out);
            EXPECT_EQ(*c.capturedAs, typeid(*out));
            EXPECT_EQ(c.line, firstLine(out->msg()));
        }
        // The output is optional: passing null must not change the answer.
        EXPECT_EQ(c.answer, Ex::SystemException::sehFilterException(c.code, &info, nullptr));
    }

    // Without a record the code alone is translated.
    ExceptionPtr out;
    // With no record there are no parameters either, so the message falls back to a read at
    // address 0, like the count 0 case of the access violation test.
    EXPECT_EQ(1u, Ex::SystemException::sehFilterException(0xC0000005, nullptr, &out));
    ASSERT_TRUE(out);
    EXPECT_EQ("Serious exception: Access violation reading from address 0x0000000000000000", firstLine(out->msg()));
}

TEST(SystemError, MessageIsTheFirstLineOfTheSystemText)
{
    struct Case
    {
        std::uint32_t code;
        std::string message;
    };
    // Each strerror result is copied into a string at once, because a later call may overwrite its
    // buffer. The last two codes exceed INT_MAX and would turn negative as int; they must give the
    // fallback text, as must 100000.
    const std::vector<Case> cases = {
        {2, "[SystemError] " + std::string(std::strerror(2))},
        {13, "[SystemError] " + std::string(std::strerror(13))},
        {100000, "[SystemError] Failed to format Windows error message."},
        {0x80000000u, "[SystemError] Failed to format Windows error message."},
        {0xFFFFFFFFu, "[SystemError] Failed to format Windows error message."},
    };
    for (const Case& c : cases) {
        const Ex::SystemError e(c.code);
        EXPECT_EQ(c.message, e.msg());
        EXPECT_EQ(std::string::npos, e.msg().find_first_of("\r\n"));
        EXPECT_EQ(c.code, e.getErrorCode());
        const ExceptionPtr clone = e.clone();
        ASSERT_EQ(typeid(Ex::SystemError), typeid(*clone));
        EXPECT_EQ(c.message, clone->msg());
        EXPECT_THROW(clone->throwClone(), Ex::SystemError);
    }
    // Pins the literal wording, which the table cannot do because it takes its expected text from
    // strerror itself.
    EXPECT_EQ("[SystemError] No such file or directory", Ex::SystemError(2).msg());
}

}
