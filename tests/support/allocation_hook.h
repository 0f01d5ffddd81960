#ifndef ZEL_TESTS_SUPPORT_ALLOCATION_HOOK_H
#define ZEL_TESTS_SUPPORT_ALLOCATION_HOOK_H

namespace Kova::Tirsel::Zel::Testing {

// Makes the n-th allocation through the global operator new that the calling
// thread makes from now on throw std::bad_alloc (n >= 1), while the hook
// lives. The test program replaces the global scalar operators for this;
// other threads and every other allocation pass through unchanged.
class FailingAllocation
{
public:
    explicit FailingAllocation(int n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the allocation has been made to fail.
    bool fired() const;
};

}

#endif
