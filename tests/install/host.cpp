// A host program built against the installed package only. Its first part is
// the README's quick start: a host array read through a typed view. The rest
// reaches into further layers of libzel.so (index sets, converters,
// exceptions), so a header that needs a part of the library that is not
// exported fails to link here.
#include "zel/zel.h"

#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;

static int fail(const std::string& what)
{
    std::cerr << "host check failed: " << what << "\n";
    return 1;
}

int main()
{
    // --- quick start ---
    std::vector<float> samples(4 * 3); // 4 x 3 floats, axis 0 contiguous
    for (int i = 0; i < 12; ++i) samples[i] = 0.5f * i;
    Zel::FixedVector<2, int> size, strides;
    size[0] = 4, size[1] = 3, strides[0] = 1, strides[1] = 4;
    const Zel::ArrayConstRef<2> layout(Zel::FixedVector<2, int>(0), size, strides, nullptr, 0, typeid(float), 32);
    const Zel::SharedBuffer buffer = Zel::SharedBuffer::createFromExternal(samples.data(), 12 * sizeof(float), false);
    Zel::BulkView::Typed2dRoView<float> view(
        std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(Zel::SharedArray<2>(layout, buffer)));
    const float sample = view.get(1, 2); // samples[1 + 4 * 2]
    // --- end of quick start ---
    if (sample != 4.5f) return fail("typed view read " + std::to_string(sample));

    Zel::OpenEndedRange<2, int> a(Zel::FixedVector<2, int>(0), Zel::FixedVector<2, int>(4));
    Zel::OpenEndedRange<2, int> b(Zel::FixedVector<2, int>(2), Zel::FixedVector<2, int>(6));
    Zel::IndexSet<2, int> set(a);
    set.add(b);
    set.remove(Zel::FixedVector<2, int>(3));
    if (set.size() != 16 + 16 - 4 - 1) return fail("index set size " + std::to_string(set.size()));

    const boost::shared_ptr<const Zel::IValueConverter> toShort =
        Zel::Converters::ValueConverterFactory::getTypeConverter(typeid(float), typeid(short),
                                                                 Zel::ScaleOffset(1000.0, 0.0), false);
    short converted[3] = {};
    const float source[3] = {1.0f, -40.0f, 0.25f};
    toShort->convertContiguous(source, 0, converted, 0, 3);
    if (converted[0] != 1000 || converted[1] != -32768 || converted[2] != 250) return fail("conversion");

    try {
        throw Zel::Exceptions::NotImplementedException("host check");
    } catch (const Zel::ICloneableException& e) {
        const auto copy = e.clone();
        if (std::string(copy->what()) != "Not implemented: host check") return fail(copy->what());
    }
    std::cout << "host linked against the installed library\n";
    return 0;
}
