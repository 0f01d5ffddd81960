#include "zel/platform/error_text.h"

#include <string.h>

#include <climits>

namespace Kova::Tirsel::Zel::Platform {

namespace {

// strerror_r comes in two forms: the GNU one returns the text (in buf or in
// static storage), the POSIX one fills buf and returns 0 on success.
[[maybe_unused]] const char* textOf(const char* text, const char*)
{
    return text;
}

[[maybe_unused]] const char* textOf(int result, const char* buf)
{
    return result == 0 ? buf : nullptr;
}

bool isKnownError(int code)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // The GNU strerror_r makes up "Unknown error N" for a number without a
    // text; only the description table tells the two apart.
    return ::strerrordesc_np(code) != nullptr;
#else
    (void)code;
    return true;
#endif
}

}

bool systemErrorText(std::uint32_t code, std::string& text)
{
    if (code > static_cast<std::uint32_t>(INT_MAX) || !isKnownError(static_cast<int>(code))) return false;
    char buf[256] = {};
    const char* found = textOf(::strerror_r(static_cast<int>(code), buf, sizeof buf), buf);
    if (found == nullptr) return false;
    text = found;
    return true;
}

}
