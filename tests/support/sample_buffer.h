/*
 * Keeps samples as raw bytes and picks the C++ type to convert through on each access, by
 * comparing the stored type_info with the supported types. The constructor fixes type, element
 * size and byte count, and an unsupported type throws there, so set and get can treat their last
 * branch as double.
 */
#ifndef ZEL_TESTS_SUPPORT_SAMPLE_BUFFER_H
#define ZEL_TESTS_SUPPORT_SAMPLE_BUFFER_H

// A buffer of samples whose type is chosen at run time (one of the numeric
// sample types), written and read as doubles. Converter tests use it to run
// one table of cases over converters of different types.

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

class SampleBuffer
{
public:
    // The bytes start as zero. Three shorts give size_ 2 and 6 bytes.
    SampleBuffer(const std::type_info& type, std::size_t count)
        : type_(&type),
          size_(elementSize(type)),
          bytes_(count * size_)
    {
    }

    // These sizes must equal sizeof of each type, because store and load copy sizeof(T) bytes.
    static std::size_t elementSize(const std::type_info& t)
    {
        if (t == typeid(unsigned char) || t == typeid(char)) return 1;
        if (t == typeid(unsigned short) || t == typeid(short)) return 2;
        if (t == typeid(int) || t == typeid(float)) return 4;
        if (t == typeid(double)) return 8;
        throw std::invalid_argument("SampleBuffer: not a numeric sample type");
    }

    std::size_t count() const { return bytes_.size() / size_; }
    void* data() { return bytes_.data(); }
    const void* data() const { return bytes_.data(); }

    void set(std::size_t i, double v)
    {
        // Checking the first byte is enough, since the length is a multiple of size_: i == count()
        // already throws std::out_of_range.
        unsigned char* p = &bytes_.at(i * size_);
        // Integer types drop the fraction, so 2.7 is stored as 2; v must fit the type once
        // truncated.
        if (*type_ == typeid(unsigned char))
            store(p, static_cast<unsigned char>(v));
        else if (*type_ == typeid(char))
            store(p, static_cast<char>(v));
        else if (*type_ == typeid(unsigned short))
            store(p, static_cast<unsigned short>(v));
        else if (*type_ == typeid(short))
            store(p, static_cast<short>(v));
        else if (*type_ == typeid(int))
            store(p, static_cast<int>(v));
        else if (*type_ == typeid(float))
            store(p, static_cast<float>(v));
        else
            store(p, v);
    }

    double get(std::size_t i) const
    {
        const unsigned char* p = &bytes_.at(i * size_);
        if (*type_ == typeid(unsigned char)) return load<unsigned char>(p);
        if (*type_ == typeid(char)) return load<char>(p);
        if (*type_ == typeid(unsigned short)) return load<unsigned short>(p);
        if (*type_ == typeid(short)) return load<short>(p);
        if (*type_ == typeid(int)) return load<int>(p);
        if (*type_ == typeid(float)) return load<float>(p);
        return load<double>(p);
    }

    void fill(double v)
    {
        for (std::size_t i = 0; i < count(); ++i) set(i, v);
    }

private:
    template <class T>
    static void store(unsigned char* p, T v)
    {
        // Copying bytes avoids reading or writing a T through an unsigned char pointer.
        std::memcpy(p, &v, sizeof v);
    }
    template <class T>
    static double load(const unsigned char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<double>(v);
    }

    const std::type_info* type_;
    // Must stay declared before bytes_, whose initializer uses it.
    std::size_t size_;
    std::vector<unsigned char> bytes_;
};

} // namespace Kova::Tirsel::Zel::Testing

#endif
