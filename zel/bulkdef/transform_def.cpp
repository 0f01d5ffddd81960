/*
 * Builds symmetric equality and owned clones from the virtual compare and makeClone of the
 * concrete transform.
 */
#include "zel/bulkdef/transform_def.h"

namespace Kova::Tirsel::Zel::BulkDef {

TransformDef::~TransformDef() = default;

bool TransformDef::equals(const TransformDef& o) const
{
    return compare(o) && o.compare(*this);
}

boost::shared_ptr<TransformDef> TransformDef::clone() const
{
    return boost::shared_ptr<TransformDef>(makeClone());
}

}
