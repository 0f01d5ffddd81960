/*
 * Builds the messages of the view exceptions and lets each one be copied and rethrown through the
 * cloneable interface. Derived constructors compose their part of the text and pass it to
 * ViewException, which puts the prefix in front once. clone and throwClone are repeated in every
 * class because both copy the static type of *this; an inherited version would slice the object to
 * its base.
 */
#include "zel/bulkview/view_exceptions.h"

#include "zel/bulkview/i_buffer_accessor.h"

#include <boost/make_shared.hpp>

#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkView {

namespace {

const char* const Prefix = "[Zel::BulkView] ";

}

ViewException::ViewException(const std::string& text) : CloneableExceptionBase(Prefix + text) {}

// A null text counts as empty, leaving the prefix alone as the message.
ViewException::ViewException(const char* text)
    : CloneableExceptionBase(Prefix + std::string(text != nullptr ? text : ""))
{
}

ViewException::~ViewException() noexcept = default;

boost::shared_ptr<const ICloneableException> ViewException::clone() const
{
    return boost::make_shared<ViewException>(*this);
}

void ViewException::throwClone() const
{
    throw ViewException(*this);
}

std::string ViewException::getIndexStr(const FixedVector<4, int>& v, int n)
{
    // Capped at the vector's four components. With n = 2, (4,0,7,7) gives "(4,0)": the comma
    // follows d = 0 and the bracket d = 1.
    const int m = n < 4 ? n : 4;
    std::string s = "(";
    for (int d = 0; d < m; ++d) {
        s += std::to_string(v[d]);
        s += d + 1 < m ? "," : ")";
    }
    return s;
}

// ACCESS_READ_WRITE and ACCESS_WRITE select the "set" wording; other values get the "access"
// wording. The bounds live on in the text alone, while index and access are also stored.
ViewBoundsException::ViewBoundsException(const FixedVector<4, int>& index, const FixedVector<4, int>& bounds, int ndims,
                                         ZelEnums::Access access)
    : ViewException(std::string("Index out of bounds. ") +
                    (access == ZelEnums::ACCESS_READ_WRITE || access == ZelEnums::ACCESS_WRITE
                         ? "Attempt to set value outside the view: "
                         : "Attempt to access value outside the view: ") +
                    getIndexStr(index, ndims) + " bounds: " + getIndexStr(bounds, ndims)),
      index_(index),
      access_(access)
{
}

ViewBoundsException::~ViewBoundsException() noexcept = default;

boost::shared_ptr<const ICloneableException> ViewBoundsException::clone() const
{
    return boost::make_shared<ViewBoundsException>(*this);
}

void ViewBoundsException::throwClone() const
{
    throw ViewBoundsException(*this);
}

ViewAccessorException::ViewAccessorException(const IBufferAccessor& accessor, const std::string& text)
    : ViewException(accessorPart(accessor) + text)
{
}

ViewAccessorException::ViewAccessorException(const IBufferAccessor& accessor, const std::string& text,
                                             const FixedVector<4, int>& index)
    : ViewException(accessorPart(accessor) + text + getIndexStr(index, 4))
{
}

ViewAccessorException::~ViewAccessorException() noexcept = default;

boost::shared_ptr<const ICloneableException> ViewAccessorException::clone() const
{
    return boost::make_shared<ViewAccessorException>(*this);
}

void ViewAccessorException::throwClone() const
{
    throw ViewAccessorException(*this);
}

std::string ViewAccessorException::accessorPart(const IBufferAccessor& accessor)
{
    // typeid on a reference to a polymorphic object yields its dynamic type, so the concrete
    // accessor is named.
    return "[" + getTypeName(typeid(accessor)) + "] ";
}

}
