// The converter factory: a converter for a source type, a target type and a
// scale and offset, applied to a host buffer. Float samples become unsigned
// bytes as 2.5 x + 10, rounded to nearest and saturated to [0, 255].
#include "zel/zel.h"

#include <iostream>
#include <typeinfo>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;

int main()
{
    using Factory = Zel::Converters::ValueConverterFactory;
    const std::vector<float> samples = {-20.0f, -4.0f, 0.0f, 1.1f, 37.0f, 98.0f, 1e6f};
    std::vector<unsigned char> bytes(samples.size());

    const boost::shared_ptr<const Zel::IValueConverter> toBytes =
        Factory::getTypeConverter(typeid(float), typeid(unsigned char), Zel::ScaleOffset(2.5, 10.0), false);
    toBytes->convertContiguous(samples.data(), 0, bytes.data(), 0, static_cast<int>(samples.size()));

    std::cout << "2.5 x + 10 as unsigned char:\n";
    for (std::size_t i = 0; i < samples.size(); ++i)
        std::cout << "  " << samples[i] << " -> " << static_cast<int>(bytes[i]) << "\n";

    // Every second sample, written into every third byte of a fresh buffer.
    std::vector<unsigned char> strided(9, 0);
    toBytes->convertStrided(samples.data(), 0, 2, strided.data(), 0, 3, 3);
    std::cout << "samples 0, 2, 4 into bytes 0, 3, 6:";
    for (unsigned char c : strided) std::cout << " " << static_cast<int>(c);
    std::cout << "\n";
    return 0;
}
