/*
 * Formats addresses and numbers as hexadecimal text through a local buffer.
 */
#include "zel/foundation/exceptions/internal/pointer_text.h"

#include <cinttypes>
#include <cstdio>

namespace Kova::Tirsel::Zel::Exceptions::Internal {

std::string pointerText(const void* address)
{
    // Two digits per byte and the terminator, 17 characters for 8-byte pointers, so no value is
    // cut off.
    char text[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(std::uintptr_t)),
                  reinterpret_cast<std::uintptr_t>(address));
    return text;
}

std::string hexText(std::uintptr_t value)
{
    char text[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "%" PRIxPTR, value);
    return text;
}

}
