#ifndef ZEL_BULKDEF_TRANSFORM_DEF_H
#define ZEL_BULKDEF_TRANSFORM_DEF_H

#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef {

// Value description of an operation that derives bulk entities from input
// entities. Same protocol as EntityDef: two-sided equality, hashing, cloning.
class ZEL_API TransformDef
{
public:
    virtual ~TransformDef();

    virtual unsigned numInputs() const = 0;
    virtual unsigned numOutputs() const = 0;
    virtual int getHashCode() const = 0;

    bool equals(const TransformDef& o) const;
    boost::shared_ptr<TransformDef> clone() const;

protected:
    TransformDef() = default;
    TransformDef(const TransformDef&) = default;
    TransformDef& operator=(const TransformDef&) = default;

    virtual bool compare(const TransformDef& o) const = 0;
    virtual TransformDef* makeClone() const = 0;
};

}

#endif
