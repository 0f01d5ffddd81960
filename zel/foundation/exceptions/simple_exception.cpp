/*
 * Defines exceptions whose message is put together once, in the constructor, and handed down to
 * the base. The concrete classes differ in the prefix they add. Their clone and throwClone copy
 * the finished object instead of building it from text again, so the prefix appears once however
 * often an exception is cloned or rethrown.
 */
#include "zel/foundation/exceptions/simple_exception.h"

#include <boost/make_shared.hpp>

namespace Kova::Tirsel::Zel::Exceptions {

// Expects the complete text; derived constructors add their prefix before calling it.
SimpleException::SimpleException(const std::string& text) : CloneableExceptionBase(text) {}

SimpleException::SimpleException(const SimpleException&) = default;
SimpleException& SimpleException::operator=(const SimpleException&) = default;
SimpleException::~SimpleException() noexcept = default;

NotImplementedException::NotImplementedException(const std::string& text) : SimpleException("Not implemented: " + text)
{
}

NotImplementedException::NotImplementedException(const NotImplementedException&) = default;
NotImplementedException& NotImplementedException::operator=(const NotImplementedException&) = default;
NotImplementedException::~NotImplementedException() noexcept = default;

boost::shared_ptr<const ICloneableException> NotImplementedException::clone() const
{
    // The copy has its own lifetime, so it stays valid after the handler that owns this object has
    // ended.
    return boost::make_shared<const NotImplementedException>(*this);
}

void NotImplementedException::throwClone() const
{
    // Throws exactly this class. A class derived from it needs its own clone and throwClone, or
    // its extra part is cut off in the copy.
    throw NotImplementedException(*this);
}

NotSupportedException::NotSupportedException(const std::string& text) : SimpleException("Unsupported: " + text) {}

// For example, where "w" and text "x" give "[w] Unsupported: x"; an empty where still leaves the
// brackets.
NotSupportedException::NotSupportedException(const std::string& where, const std::string& text)
    : SimpleException("[" + where + "] Unsupported: " + text)
{
}

NotSupportedException::NotSupportedException(const NotSupportedException&) = default;
NotSupportedException& NotSupportedException::operator=(const NotSupportedException&) = default;
NotSupportedException::~NotSupportedException() noexcept = default;

boost::shared_ptr<const ICloneableException> NotSupportedException::clone() const
{
    return boost::make_shared<const NotSupportedException>(*this);
}

void NotSupportedException::throwClone() const
{
    throw NotSupportedException(*this);
}

ObjectDisposedException::ObjectDisposedException(const std::string& text)
    : SimpleException("Use of disposed object: " + text)
{
}

ObjectDisposedException::ObjectDisposedException(const ObjectDisposedException&) = default;
ObjectDisposedException& ObjectDisposedException::operator=(const ObjectDisposedException&) = default;
ObjectDisposedException::~ObjectDisposedException() noexcept = default;

boost::shared_ptr<const ICloneableException> ObjectDisposedException::clone() const
{
    return boost::make_shared<const ObjectDisposedException>(*this);
}

void ObjectDisposedException::throwClone() const
{
    throw ObjectDisposedException(*this);
}

}
