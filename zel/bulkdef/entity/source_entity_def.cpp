/*
 * Implements an entity definition that delegates hashing and equality to the one source it holds,
 * and that clones this source whenever one is handed in.
 */
#include "zel/bulkdef/entity/source_entity_def.h"

namespace Kova::Tirsel::Zel::BulkDef::Entity {

SourceEntityDef::SourceEntityDef(const SourceDef& source) : source_(source.clone()) {}

SourceEntityDef::~SourceEntityDef() = default;

void SourceEntityDef::setSource(const SourceDef& source)
{
    source_ = source.clone();
}

int SourceEntityDef::getHashCode() const
{
    return source_->getHashCode();
}

const SourceEntityDef* SourceEntityDef::Cast(const EntityDef* p)
{
    return dynamic_cast<const SourceEntityDef*>(p);
}

bool SourceEntityDef::compare(const EntityDef& o) const
{
    const SourceEntityDef* other = Cast(&o);
    return other && source_->equals(*other->source_);
}

EntityDef* SourceEntityDef::makeClone() const
{
    // Goes through the constructor rather than the copy constructor, which would share source_
    // with the clone.
    return new SourceEntityDef(*source_);
}

}
