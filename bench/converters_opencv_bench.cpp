// The converters side by side with OpenCV's cv::Mat::convertTo on the same
// types, scale and offset (OpenCV on one thread, as the converters run).

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <typeinfo>
#include <vector>

#include "bench/bench_compare.h"
#include "zel/converters/value_converter_factory.h"

namespace {

using namespace Kova::Tirsel::Zel;
using Converters::ValueConverterFactory;

// Every type other than unsigned char maps to CV_16S, so D has to be unsigned char or short for
// the matrix to match its buffer.
template <class D>
constexpr int cvDepth()
{
    return std::is_same_v<D, unsigned char> ? CV_8U : CV_16S;
}

template <class D>
void vsOpenCv(benchmark::State& state, int n, bool scaled)
{
    const ScaleOffset so = scaled ? ScaleOffset(0.5, 10) : ScaleOffset::identity_;
    const auto conv = ValueConverterFactory::getTypeConverter(typeid(float), typeid(D), so, false);
    // Not const, because the cv::Mat constructor takes a non-const data pointer. The range exceeds
    // both targets, so unscaled values saturate: 40000 becomes 32767 as short and 255 as unsigned
    // char.
    std::vector<float> src = ZelBench::randomFloats(std::size_t(n), -40000, 40000);
    std::vector<D> ours(src.size()), theirs(src.size());
    const cv::Mat from(1, n, CV_32F, src.data());
    // A header over the memory of theirs, which it does not own. Size and depth match what
    // convertTo asks for, so OpenCV can write in place and no allocation is timed.
    cv::Mat to(1, n, cvDepth<D>(), theirs.data());
    // This setting holds for the whole process, not just for this benchmark.
    cv::setNumThreads(1);
    ZelBench::compare(
        state, [&] { conv->convertContiguous(src.data(), 0, ours.data(), 0, n); },
        [&] { from.convertTo(to, cvDepth<D>(), so.getScale(), so.getOffset()); },
        double(n) * double(sizeof(float) + sizeof(D)));
    // If convertTo had allocated a new buffer, the data pointer would have moved away from theirs
    // and the timing would include that allocation.
    if (to.data != reinterpret_cast<uchar*>(theirs.data())) state.SkipWithError("OpenCV reallocated its destination");
}

void add(const char* name, void (*run)(benchmark::State&, int, bool), int n, bool scaled)
{
    benchmark::RegisterBenchmark(name, [=](benchmark::State& state) { run(state, n, scaled); })->UseManualTime();
}

// Runs during static initialization, which puts the benchmarks in place before the runner starts.
const bool registered = [] {
    const int stream = 16 << 20, cache = 4096;
    add("float_to_uchar_16Mi_vs_opencv", vsOpenCv<unsigned char>, stream, false);
    add("float_to_uchar_scaled_16Mi_vs_opencv", vsOpenCv<unsigned char>, stream, true);
    add("float_to_short_16Mi_vs_opencv", vsOpenCv<short>, stream, false);
    add("float_to_short_scaled_16Mi_vs_opencv", vsOpenCv<short>, stream, true);
    add("float_to_uchar_4096_vs_opencv", vsOpenCv<unsigned char>, cache, false);
    add("float_to_uchar_scaled_4096_vs_opencv", vsOpenCv<unsigned char>, cache, true);
    add("float_to_short_4096_vs_opencv", vsOpenCv<short>, cache, false);
    add("float_to_short_scaled_4096_vs_opencv", vsOpenCv<short>, cache, true);
    return true;
}();

}
