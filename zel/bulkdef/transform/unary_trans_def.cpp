/*
 * Answers both counts with the constant 1, leaving hashing, comparison and cloning for concrete
 * unary transforms to supply.
 */
#include "zel/bulkdef/transform/unary_trans_def.h"

namespace Kova::Tirsel::Zel::BulkDef::Transform {

UnaryTransDef::~UnaryTransDef() = default;

unsigned UnaryTransDef::numInputs() const
{
    return 1;
}

unsigned UnaryTransDef::numOutputs() const
{
    return 1;
}

const UnaryTransDef* UnaryTransDef::Cast(const TransformDef* p)
{
    return dynamic_cast<const UnaryTransDef*>(p);
}

}
