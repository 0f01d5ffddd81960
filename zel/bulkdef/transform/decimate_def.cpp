/*
 * Describes a decimation by four factors and four offsets. Equality and hashing read both vectors,
 * so equal definitions hash equally.
 */
#include "zel/bulkdef/transform/decimate_def.h"

#include "zel/foundation/hasher.h"

namespace Kova::Tirsel::Zel::BulkDef::Transform {

DecimateDef::DecimateDef(const FixedVector<4, int>& decimation, const FixedVector<4, int>& offset)
    : decimation_(decimation),
      offset_(offset)
{
}

DecimateDef::~DecimateDef() = default;

const DecimateDef* DecimateDef::Cast(const TransformDef* p)
{
    return dynamic_cast<const DecimateDef*>(p);
}

int DecimateDef::getHashCode() const
{
    // The four decimation values go in before the four offsets. The casts are defined for negative
    // values too: with a 32-bit unsigned, -1 enters as 4294967295.
    Hasher h(17);
    for (int d = 0; d < 4; ++d) h(static_cast<unsigned>(decimation_[d]));
    for (int d = 0; d < 4; ++d) h(static_cast<unsigned>(offset_[d]));
    return h;
}

bool DecimateDef::compare(const TransformDef& o) const
{
    const DecimateDef* other = Cast(&o);
    return other && decimation_ == other->decimation_ && offset_ == other->offset_;
}

TransformDef* DecimateDef::makeClone() const
{
    return new DecimateDef(decimation_, offset_);
}

}
