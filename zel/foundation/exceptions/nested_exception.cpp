/*
 * Keeps the message of a wrapping exception in step with its outer text and its cause. The setters
 * and the constructors that take a cause all end in updateMsg, which alone joins the two parts. A
 * cause passed as std::exception is cloned first, so the wrapper doesn't depend on the caller's
 * object staying alive.
 */
#include "zel/foundation/exceptions/nested_exception.h"

#include "zel/foundation/exceptions/cloned_exception.h"

#include <utility>

namespace Kova::Tirsel::Zel::Exceptions {

NestedException::NestedException() = default;

// Passes the text to the base as well, since no updateMsg call follows here.
NestedException::NestedException(const std::string& outer) : CloneableExceptionBase(outer), outer_(outer) {}

NestedException::NestedException(const std::string& outer, boost::shared_ptr<const ICloneableException> inner)
    : outer_(outer)
{
    setInnerException(std::move(inner));
}

NestedException::NestedException(const std::string& outer, const std::exception& e) : outer_(outer)
{
    setInnerException(e);
}

NestedException::NestedException(const NestedException&) = default;
NestedException& NestedException::operator=(const NestedException&) = default;
NestedException::~NestedException() noexcept = default;

void NestedException::setInnerException(boost::shared_ptr<const ICloneableException> inner)
{
    inner_ = std::move(inner);
    updateMsg();
}

void NestedException::setInnerException(const std::exception& e)
{
    if (auto cloneable = dynamic_cast<const ICloneableException*>(&e))
        setInnerException(cloneable->clone());
    else
        setInnerException(ClonedStdException(e).clone());
}

void NestedException::setOuterMsg(const std::string& outer)
{
    outer_ = outer;
    updateMsg();
}

const std::string& NestedException::outerMsg() const
{
    return outer_;
}

boost::shared_ptr<const ICloneableException> NestedException::innerException() const
{
    return inner_;
}

void NestedException::updateMsg()
{
    // The inner message already holds any deeper chain, so one join is enough: "Outer" around
    // "Middle: core" gives "Outer: Middle: core".
    if (inner_)
        setMsg(outer_ + ": " + inner_->msg());
    else
        setMsg(outer_);
}

}
