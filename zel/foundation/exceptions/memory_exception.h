#ifndef ZEL_FOUNDATION_EXCEPTIONS_MEMORY_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_MEMORY_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloned_exception.h"

#include <cstdint>
#include <new>
#include <string>

namespace Kova::Tirsel::Zel::Exceptions {

// A failed allocation, with the size asked for and where it was asked, as in
// "Failed to allocate 2 MiB memory: std::bad_alloc exception in SharedBuffer".
// The size is written in bytes, KiB, MiB or GiB, rounded up; without a size
// or a context those parts are left out.
class ZEL_API MemoryException : public ClonedStdException
{
public:
    explicit MemoryException(const std::bad_alloc& e);
    // amount: bytes of the failed allocation, 0 when unknown; context: where
    // it failed, empty when unknown.
    MemoryException(const std::bad_alloc& e, const std::string& context, std::uint32_t amount);
    MemoryException(const MemoryException&);
    MemoryException& operator=(const MemoryException&);
    ~MemoryException() noexcept override;

    bool hasAllocationAmount() const;
    std::uint32_t getAllocationAmount() const;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

private:
    void updateMsg();

    std::uint32_t amount_;
    std::string context_;
};

}

#endif
