#ifndef ZEL_BULKDEF_VIEW_DEF_H
#define ZEL_BULKDEF_VIEW_DEF_H

#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef {

// Value description of which part of a target grid a view shows and how view
// indices relate to target coordinates: the complete view, or an array view
// (View::CompleteViewDef, View::ArrayViewDef). Same protocol as EntityDef:
// two-sided equality, hashing, cloning.
class ZEL_API ViewDef
{
public:
    virtual ~ViewDef();

    virtual int getHashCode() const = 0;

    bool equals(const ViewDef& o) const;
    boost::shared_ptr<ViewDef> clone() const;

protected:
    ViewDef() = default;
    ViewDef(const ViewDef&) = default;
    ViewDef& operator=(const ViewDef&) = default;

    virtual bool compare(const ViewDef& o) const = 0;
    virtual ViewDef* makeClone() const = 0;
};

}

#endif
