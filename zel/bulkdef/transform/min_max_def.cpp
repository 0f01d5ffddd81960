/*
 * Gives a definition made of three bin sizes value behaviour: hashing, equality and cloning all
 * read binSize_ and nothing else, so definitions that compare equal also hash equally.
 */
#include "zel/bulkdef/transform/min_max_def.h"

#include "zel/foundation/hasher.h"

namespace Kova::Tirsel::Zel::BulkDef::Transform {

MinMaxDef::MinMaxDef(FixedVector<3, int> binSize) : binSize_(binSize) {}

MinMaxDef::~MinMaxDef() = default;

const MinMaxDef* MinMaxDef::Cast(const TransformDef* p)
{
    return dynamic_cast<const MinMaxDef*>(p);
}

int MinMaxDef::getHashCode() const
{
    Hasher h(15);
    // Index order matters: swapping two different sizes makes another definition.
    for (int d = 0; d < 3; ++d) h(static_cast<unsigned>(binSize_[d]));
    return h;
}

bool MinMaxDef::compare(const TransformDef& o) const
{
    const MinMaxDef* other = Cast(&o);
    return other && binSize_ == other->binSize_;
}

TransformDef* MinMaxDef::makeClone() const
{
    return new MinMaxDef(binSize_);
}

}
