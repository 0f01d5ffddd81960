#ifndef ZEL_BULKDEF_TRANSFORM_UNARY_TRANS_DEF_H
#define ZEL_BULKDEF_TRANSFORM_UNARY_TRANS_DEF_H

#include "zel/bulkdef/transform_def.h"
#include "zel/export.h"

namespace Kova::Tirsel::Zel::BulkDef::Transform {

// A transform with one input and one output.
class ZEL_API UnaryTransDef : public TransformDef
{
public:
    UnaryTransDef(const UnaryTransDef&) = default;
    UnaryTransDef& operator=(const UnaryTransDef&) = default;
    ~UnaryTransDef() override;

    unsigned numInputs() const override;
    unsigned numOutputs() const override;

    // p as a unary transform; null when p is null or of another kind.
    static const UnaryTransDef* Cast(const TransformDef* p);

protected:
    UnaryTransDef() = default;
};

}

#endif
