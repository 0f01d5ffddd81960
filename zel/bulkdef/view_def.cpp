/*
 * Wraps the virtual compare and makeClone for callers; equality needs the consent of both
 * operands.
 */
#include "zel/bulkdef/view_def.h"

namespace Kova::Tirsel::Zel::BulkDef {

ViewDef::~ViewDef() = default;

bool ViewDef::equals(const ViewDef& o) const
{
    return compare(o) && o.compare(*this);
}

boost::shared_ptr<ViewDef> ViewDef::clone() const
{
    return boost::shared_ptr<ViewDef>(makeClone());
}

}
