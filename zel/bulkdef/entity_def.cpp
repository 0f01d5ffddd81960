#include "zel/bulkdef/entity_def.h"

namespace Kova { namespace Tirsel { namespace Zel { namespace BulkDef {

EntityDef::~EntityDef() = default;

bool EntityDef::equals(const EntityDef& o) const
{
    return compare(o) && o.compare(*this);
}

boost::shared_ptr<EntityDef> EntityDef::clone() const
{
    return boost::shared_ptr<EntityDef>(makeClone());
}

}}}}
