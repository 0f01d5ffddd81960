/*
 * Replaces the global scalar operators new and delete with versions over malloc and free, so that
 * a test can make one chosen allocation fail. The constructor loads a per-thread countdown,
 * allocate throws when it reaches zero, and the destructor disarms it.
 */
#include "support/allocation_hook.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int countdown = 0;
thread_local bool failed = false;

void* allocate(std::size_t size)
{
    // With n = 2 the first call passes and the second throws; at 0 nothing is counted.
    if (countdown > 0 && --countdown == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

}

namespace Kova::Tirsel::Zel::Testing {

FailingAllocation::FailingAllocation(int n)
{
    failed = false;
    countdown = n;
}

FailingAllocation::~FailingAllocation()
{
    countdown = 0;
}

bool FailingAllocation::fired() const
{
    return failed;
}

}

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
