#ifndef ZEL_BULKDEF_TRANSFORM_DECIMATE_DEF_H
#define ZEL_BULKDEF_TRANSFORM_DECIMATE_DEF_H

#include "zel/bulkdef/transform/unary_trans_def.h"
#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"

namespace Kova::Tirsel::Zel::BulkDef::Transform {

// Decimation by a step and an offset per axis. The library only describes
// the transform; how a consumer applies the two vectors is its own choice.
class ZEL_API DecimateDef : public UnaryTransDef
{
public:
    DecimateDef(const FixedVector<4, int>& decimation, const FixedVector<4, int>& offset);
    DecimateDef(const DecimateDef&) = default;
    DecimateDef& operator=(const DecimateDef&) = default;
    ~DecimateDef() override;

    const FixedVector<4, int>& getDecimation() const { return decimation_; }
    const FixedVector<4, int>& getOffset() const { return offset_; }

    static const DecimateDef* Cast(const TransformDef* p);

    // Hasher seed 17; decimation[0..3], then offset[0..3].
    int getHashCode() const override;

protected:
    // Equal to a DecimateDef with the same eight components.
    bool compare(const TransformDef& o) const override;
    TransformDef* makeClone() const override;

private:
    FixedVector<4, int> decimation_;
    FixedVector<4, int> offset_;
};

}

#endif
