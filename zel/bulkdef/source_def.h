#ifndef ZEL_BULKDEF_SOURCE_DEF_H
#define ZEL_BULKDEF_SOURCE_DEF_H

#include "zel/export.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Kova::Tirsel::Zel::BulkDef {

// Value description of where the samples of a bulk entity are stored. Same
// protocol as EntityDef: two-sided equality, hashing, cloning.
class ZEL_API SourceDef
{
public:
    virtual ~SourceDef();

    virtual int getHashCode() const = 0;

    // The base implementation throws a std::exception carrying
    // "[SourceDef::toString] Default implementation not supported.".
    virtual std::string toString() const;

    bool equals(const SourceDef& o) const;
    boost::shared_ptr<SourceDef> clone() const;

protected:
    SourceDef() = default;
    SourceDef(const SourceDef&) = default;
    SourceDef& operator=(const SourceDef&) = default;

    virtual bool compare(const SourceDef& o) const = 0;
    virtual SourceDef* makeClone() const = 0;
};

}

#endif
