#ifndef ZEL_BULKDEF_ENTITY_DEF_H
#define ZEL_BULKDEF_ENTITY_DEF_H

#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef {

// Value description of a bulk entity: read from a source, or derived by a
// transform from other entities. Definitions are immutable once shared and
// are passed around as boost::shared_ptr<EntityDef const>.
//
// Two definitions are equal when each compares equal to the other, so
// definitions of different concrete classes are never equal. Equal
// definitions have equal hash codes.
class ZEL_API EntityDef
{
public:
    virtual ~EntityDef();

    virtual int getHashCode() const = 0;

    // compare in both directions. Within one test (including the tests of
    // the inputs it leads to) each pair of definitions is decided once.
    bool equals(const EntityDef& o) const;

    // A copy owned by the returned pointer. Deleting it never recurses into
    // the inputs, so chains of any length can be released.
    boost::shared_ptr<EntityDef> clone() const;

protected:
    EntityDef() = default;
    EntityDef(const EntityDef&) = default;
    EntityDef& operator=(const EntityDef&) = default;

    // Whether o is of this definition's class and equal to it.
    virtual bool compare(const EntityDef& o) const = 0;

    // A new copy of the concrete class, owned by the caller.
    virtual EntityDef* makeClone() const = 0;
};

}

#endif
