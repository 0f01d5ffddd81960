/*
 * Replaces the global array operators new and delete with versions over malloc and free, comparing
 * each requested size with a watched one held in an atomic shared by all threads. A watched size
 * of 0 means that no probe is active.
 */
#include "support/array_new_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> watchedSize{0};
std::atomic<bool> failing{false};
std::atomic<int> watchedCount{0};

}

namespace Kova::Tirsel::Zel::Testing {

ArrayNewProbe::ArrayNewProbe(std::size_t size, bool fail)
{
    watchedCount = 0;
    failing = fail;
    // Set last, so that no allocation matches before the count and the mode are ready.
    watchedSize = size;
}

ArrayNewProbe::~ArrayNewProbe()
{
    watchedSize = 0;
    failing = false;
}

void ArrayNewProbe::setFailing(bool fail)
{
    failing = fail;
}

int ArrayNewProbe::count() const
{
    return watchedCount;
}

}

void* operator new[](std::size_t size)
{
    if (size != 0 && size == watchedSize) {
        ++watchedCount;
        if (failing) throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
