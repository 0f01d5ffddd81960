/*
 * Supplies the shared half of the source protocol: equals requires compare to hold in both
 * directions, and clone wraps the new object from makeClone in a shared pointer.
 */
#include "zel/bulkdef/source_def.h"

#include "zel/foundation/exceptions/internal/text_exception.h"

namespace Kova::Tirsel::Zel::BulkDef {

SourceDef::~SourceDef() = default;

std::string SourceDef::toString() const
{
    throw Exceptions::Internal::TextException("[SourceDef::toString] Default implementation not supported.");
}

bool SourceDef::equals(const SourceDef& o) const
{
    return compare(o) && o.compare(*this);
}

boost::shared_ptr<SourceDef> SourceDef::clone() const
{
    return boost::shared_ptr<SourceDef>(makeClone());
}

}
