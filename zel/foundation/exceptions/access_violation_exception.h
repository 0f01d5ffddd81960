#ifndef ZEL_FOUNDATION_EXCEPTIONS_ACCESS_VIOLATION_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_ACCESS_VIOLATION_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/system_exception.h"

namespace Kova::Tirsel::Zel::Exceptions {

// A captured access violation: the address whose access failed and whether
// it was a write. The first line of the message reads, for example,
//   Serious exception: Access violation reading from address 0x0000000000000010
class ZEL_API AccessViolationException : public SystemException
{
public:
    // The access kind and the data address are the record's first and second
    // parameters; a record with fewer parameters reads as a read of address
    // null. Any access kind but 0, an instruction fetch too, counts as write.
    explicit AccessViolationException(const ExceptionRecord& record);
    AccessViolationException(const AccessViolationException&);
    AccessViolationException& operator=(const AccessViolationException&);
    ~AccessViolationException() noexcept override;

    // The address whose access failed.
    const void* getAddress() const;
    bool isWriteAccess() const;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

private:
    void appendDetailedMessage();

    const void* address_;
    bool write_;
};

}

#endif
