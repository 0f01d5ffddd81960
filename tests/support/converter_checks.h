#ifndef ZEL_TESTS_SUPPORT_CONVERTER_CHECKS_H
#define ZEL_TESTS_SUPPORT_CONVERTER_CHECKS_H

// Runs a converter over a list of source values through all three of its
// operations and compares with the expected results.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel::Testing {

struct ValueCase
{
    std::string name;
    boost::shared_ptr<IValueConverter const> conv;
    std::vector<double> in;
    std::vector<double> out; // a NaN expects a NaN
};

// convertValue on each value; convertContiguous on the values repeated past
// the width of the vector blocks, at offsets; convertStrided with a source
// stride of 3 and a destination stride of -2. Destination elements that are
// not named must keep their values.
void expectConverts(const ValueCase& c);

// A count of 0 or less must leave every destination element unchanged.
void expectNothingForEmptyCounts(const IValueConverter& conv);

// Both of the above for each case.
void expectEachConverts(const std::vector<ValueCase>& cases);

// A case run under a rounding mode of the floating-point environment
// (FE_UPWARD, FE_DOWNWARD, ...), which is restored afterwards.
struct ModeCase
{
    int mode;
    ValueCase values;
};

void expectConvertsInModes(const std::vector<ModeCase>& cases);

} // namespace Kova::Tirsel::Zel::Testing

#endif
