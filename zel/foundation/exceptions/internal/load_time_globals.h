#ifndef ZEL_FOUNDATION_EXCEPTIONS_INTERNAL_LOAD_TIME_GLOBALS_H
#define ZEL_FOUNDATION_EXCEPTIONS_INTERNAL_LOAD_TIME_GLOBALS_H

#include <string>

namespace Kova::Tirsel::Zel::Exceptions::Internal {

// "Access violation": the description of code 0xC0000005 and the text an
// access violation's detail replaces. Built at load (zel/load_time_globals.cpp).
extern const std::string accessViolationText;

}

#endif
