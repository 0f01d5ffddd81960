#ifndef ZEL_BULKDEF_TRANSFORM_MIN_MAX_DEF_H
#define ZEL_BULKDEF_TRANSFORM_MIN_MAX_DEF_H

#include "zel/bulkdef/transform/unary_trans_def.h"
#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"

namespace Kova::Tirsel::Zel::BulkDef::Transform {

// Minimum and maximum over bins of three axes. The library only describes
// the transform.
class ZEL_API MinMaxDef : public UnaryTransDef
{
public:
    explicit MinMaxDef(FixedVector<3, int> binSize);
    MinMaxDef(const MinMaxDef&) = default;
    MinMaxDef& operator=(const MinMaxDef&) = default;
    ~MinMaxDef() override;

    FixedVector<3, int> getBinSize() const { return binSize_; }

    static const MinMaxDef* Cast(const TransformDef* p);

    // Hasher seed 15; binSize[0..2].
    int getHashCode() const override;

protected:
    // Equal to a MinMaxDef with the same three bin sizes.
    bool compare(const TransformDef& o) const override;
    TransformDef* makeClone() const override;

private:
    FixedVector<3, int> binSize_;
};

}

#endif
