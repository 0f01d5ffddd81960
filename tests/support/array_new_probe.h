#ifndef ZEL_TESTS_SUPPORT_ARRAY_NEW_PROBE_H
#define ZEL_TESTS_SUPPORT_ARRAY_NEW_PROBE_H

#include <cstddef>

namespace Kova::Tirsel::Zel::Testing {

// Watches the array allocations (operator new[]) of exactly one byte size made
// on any thread while the probe lives: counts them and, when asked, makes them
// throw std::bad_alloc. The test program replaces the global array operators
// for this; allocations of every other size pass through unchanged. One probe
// at a time.
class ArrayNewProbe
{
public:
    explicit ArrayNewProbe(std::size_t size, bool fail = false);
    ~ArrayNewProbe();
    ArrayNewProbe(const ArrayNewProbe&) = delete;
    ArrayNewProbe& operator=(const ArrayNewProbe&) = delete;

    void setFailing(bool fail);
    // Allocations of the watched size so far, failed ones included.
    int count() const;
};

}

#endif
