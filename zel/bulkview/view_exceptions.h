#ifndef ZEL_BULKVIEW_VIEW_EXCEPTIONS_H
#define ZEL_BULKVIEW_VIEW_EXCEPTIONS_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/zel_enums.h"

#include <string>

namespace Kova::Tirsel::Zel::BulkView {

class IBufferAccessor;

// Errors of the typed views. Every message starts with "[Zel::BulkView] ".
class ZEL_API ViewException : public Exceptions::CloneableExceptionBase
{
public:
    explicit ViewException(const std::string& text);
    explicit ViewException(const char* text);
    ~ViewException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

protected:
    // "(" then v[0] to v[n-1], separated by "," and closed by ")"; for
    // n <= 0 only "(".
    static std::string getIndexStr(const FixedVector<4, int>& v, int n);
};

// An index outside the view. The message names the index and the bounds on
// the view's ndims axes, in the read or the write wording.
class ZEL_API ViewBoundsException : public ViewException
{
public:
    ViewBoundsException(const FixedVector<4, int>& index, const FixedVector<4, int>& bounds, int ndims,
                        ZelEnums::Access access);
    ~ViewBoundsException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

    const FixedVector<4, int>& index() const { return index_; }
    ZelEnums::Access access() const { return access_; }

private:
    FixedVector<4, int> index_;
    ZelEnums::Access access_;
};

// For accessor implementations: names the accessor that failed by its
// dynamic type.
class ZEL_API ViewAccessorException : public ViewException
{
public:
    ViewAccessorException(const IBufferAccessor& accessor, const std::string& text);
    ViewAccessorException(const IBufferAccessor& accessor, const std::string& text, const FixedVector<4, int>& index);
    ~ViewAccessorException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

private:
    static std::string accessorPart(const IBufferAccessor& accessor);
};

}

#endif
