// Compiled, not run, by the test zel.timer_format: a host whose format for
// NamedTimer::stop does not match its arguments is warned by the compiler.

#include "zel/foundation/logging/named_timer.h"

void stopWithAMismatchedFormat(Kova::Tirsel::Zel::Logging::NamedTimer& timer)
{
    timer.stop("%d items\n", "not a number");
}
