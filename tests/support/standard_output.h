#ifndef ZEL_TESTS_SUPPORT_STANDARD_OUTPUT_H
#define ZEL_TESTS_SUPPORT_STANDARD_OUTPUT_H

// What a piece of code prints on standard output (printf included).

#include <gtest/gtest.h>

#include <string>

namespace Kova::Tirsel::Zel::Testing {

template <class F>
std::string printedBy(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}

#endif
