// A typed float view walking 256 lines of 500 short samples through the
// value-conversion filter, against a float view over float samples walking
// the same way, in the same run. The filter's lines run along the last axis
// (axis 1): the walks go along the lines (reading and writing) and across
// them. Subject and baseline run alternately in every iteration
// (bench_compare.h); the iteration time is the subject's, the counter
// "x_float_view" is subject time / baseline time and "getBuffer_per_line"
// counts the view's calls into the filter per line of the walk. The sums of
// both views must be equal.

#include "bench/bench_compare.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/filters/value_convert_filter.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/converters/value_converter_factory.h"
#include "zel/foundation/arrays/shared_array.h"
#include "zel/foundation/buffers/shared_buffer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Kova::Tirsel::Zel;
using BulkView::IBufferAccessor;

constexpr int lines = 256;
constexpr int lineLength = 500;

// Lines along axis 1, contiguous in memory.
template <class T>
SharedArray<4> makeArray()
{
    FixedVector<4, int> end(1);
    end[0] = lines;
    end[1] = lineLength;
    FixedVector<4, int> strides(0);
    strides[0] = lineLength;
    strides[1] = 1;
    SharedArray<4> a(
        ArrayConstRef<4>(FixedVector<4, int>(0), end, strides, nullptr, 0, typeid(T), static_cast<int>(sizeof(T) * 8)),
        SharedBuffer(new SharedBuffer::BasicArrayOwner(sizeof(T) * lines * lineLength)));
    a.allocate(true);
    T* s = static_cast<T*>(a.buffer());
    for (int i = 0; i < lines * lineLength; ++i) s[i] = static_cast<T>(i % 1000);
    return a;
}

// Passes everything through and counts the buffer requests.
class CountingAccessor : public IBufferAccessor
{
public:
    CountingAccessor(std::unique_ptr<IBufferAccessor> target, long& calls) : target_(std::move(target)), calls_(calls)
    {
    }
    FixedVector<4, int> getSize() const override { return target_->getSize(); }
    void setClient(IClient* client) override { target_->setClient(client); }
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override
    {
        target_->setHint(type, range, weight);
    }
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BulkView::BufferHandle& handle) override
    {
        ++calls_;
        target_->getBuffer(index, access, handle);
    }
    IBufferAccessor* createClone() const override
    {
        return new CountingAccessor(std::unique_ptr<IBufferAccessor>(target_->createClone()), calls_);
    }
    void dispose(bool flag) override { target_->dispose(flag); }

private:
    std::unique_ptr<IBufferAccessor> target_;
    long& calls_;
};

std::unique_ptr<IBufferAccessor> converted(long& calls)
{
    return std::make_unique<CountingAccessor>(
        BulkView::Filters::ValueConvertFilter::Apply(
            std::make_unique<BulkView::Accessors::MemoryAccessor>(makeArray<short>()), 4,
            Converters::ValueConverterFactory::getTypeConverter(typeid(short), typeid(float)),
            Converters::ValueConverterFactory::getTypeConverter(typeid(float), typeid(short))),
        calls);
}

std::unique_ptr<IBufferAccessor> plain()
{
    return std::make_unique<BulkView::Accessors::MemoryAccessor>(makeArray<float>());
}

template <class View>
float walkAlongLines(const View& view)
{
    float sum = 0;
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < lineLength; ++j) sum += view.get(i, j);
    return sum;
}

template <class View>
float walkAcrossLines(const View& view)
{
    float sum = 0;
    for (int j = 0; j < lineLength; ++j)
        for (int i = 0; i < lines; ++i) sum += view.get(i, j);
    return sum;
}

template <class View>
float writeAlongLines(View& view)
{
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < lineLength; ++j) view.set(i, j, static_cast<float>((i + j) % 1000));
    return view.get(lines - 1, lineLength - 1);
}

// Runs subject and baseline alternately; the views persist across
// iterations, as a host's view would across passes over its data.
template <class View, class Walk>
void compare(benchmark::State& state, Walk walk)
{
    long calls = 0;
    View subject(converted(calls));
    View baseline(plain());
    float subjectSum = 0, baselineSum = 0;
    ZelBench::compare(
        state, [&] { subjectSum = walk(subject); }, [&] { baselineSum = walk(baseline); },
        double(lines) * lineLength * sizeof(float));
    state.counters["x_float_view"] = 1.0 / state.counters["ratio"];
    state.counters["getBuffer_per_line"] = double(calls) / (double(state.iterations()) * lines);
    if (subjectSum != baselineSum) state.SkipWithError("the converted view's sum differs from the float view's");
}

void BM_ConvertedViewAlongLines(benchmark::State& state)
{
    compare<BulkView::Typed2dRoView<float>>(state, [](const auto& v) { return walkAlongLines(v); });
}

void BM_ConvertedViewAcrossLines(benchmark::State& state)
{
    compare<BulkView::Typed2dRoView<float>>(state, [](const auto& v) { return walkAcrossLines(v); });
}

void BM_ConvertedViewWritingAlongLines(benchmark::State& state)
{
    compare<BulkView::Typed2dRwView<float>>(state, [](auto& v) { return writeAlongLines(v); });
}

BENCHMARK(BM_ConvertedViewAlongLines)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertedViewAcrossLines)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertedViewWritingAlongLines)->UseManualTime()->Unit(benchmark::kMicrosecond);

}
