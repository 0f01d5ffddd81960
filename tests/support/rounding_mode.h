#ifndef ZEL_TESTS_SUPPORT_ROUNDING_MODE_H
#define ZEL_TESTS_SUPPORT_ROUNDING_MODE_H

#include <cfenv>

namespace Kova::Tirsel::Zel::Testing {

// Switches the rounding mode of the floating-point environment for a scope.
class RoundingMode
{
public:
    explicit RoundingMode(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
    ~RoundingMode() { std::fesetround(saved_); }
    RoundingMode(const RoundingMode&) = delete;
    RoundingMode& operator=(const RoundingMode&) = delete;

private:
    int saved_;
};

} // namespace Kova::Tirsel::Zel::Testing

#endif
