#ifndef ZEL_PLATFORM_ERROR_TEXT_H
#define ZEL_PLATFORM_ERROR_TEXT_H

#include <cstdint>
#include <string>

namespace Kova::Tirsel::Zel::Platform {

// The C library's text for the error number code (an errno value), in the
// language of the current locale. Returns false, and leaves text unchanged,
// when the library has no text for the number.
bool systemErrorText(std::uint32_t code, std::string& text);

}

#endif
