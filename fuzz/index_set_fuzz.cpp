// Fuzz input drives a mix of set operations on two index sets, plain or
// partitioned, and on their brute-force models: the first byte picks the
// number of axes, every later byte a choice of the run. Any difference from
// the model, or a broken invariant of a tree, aborts with a description.

#include "support/index_set_model.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

template <int N>
std::string run(Kova::Tirsel::Zel::Testing::ByteSource& source, int side, int maxLength)
{
    Kova::Tirsel::Zel::Testing::MixRun<N, Kova::Tirsel::Zel::Testing::ByteSource> mix(source, side, maxLength);
    return mix.run(200);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    Kova::Tirsel::Zel::Testing::ByteSource source(data + 1, size - 1);
    std::string fault;
    switch (data[0] % 4) {
    case 0: fault = run<1>(source, 24, 8); break;
    case 1: fault = run<2>(source, 8, 5); break;
    case 2: fault = run<3>(source, 5, 3); break;
    default: fault = run<4>(source, 4, 3); break;
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
