#ifndef ZEL_BULKDEF_VIEW_COMPLETE_VIEW_DEF_H
#define ZEL_BULKDEF_VIEW_COMPLETE_VIEW_DEF_H

#include "zel/bulkdef/view_def.h"
#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef::View {

// The identity view: the view is the whole target.
class ZEL_API CompleteViewDef : public ViewDef
{
public:
    CompleteViewDef() = default;
    CompleteViewDef(const CompleteViewDef&) = default;
    CompleteViewDef& operator=(const CompleteViewDef&) = default;
    ~CompleteViewDef() override;

    // One shared instance, made on the first call (which must not race with
    // another first call) and kept until the library unloads.
    static const boost::shared_ptr<const CompleteViewDef>& Instance();

    // The constant 27.
    int getHashCode() const override;

    static const CompleteViewDef* Cast(const ViewDef* p);

protected:
    // Every complete view equals every other.
    bool compare(const ViewDef& o) const override;
    ViewDef* makeClone() const override;
};

}

#endif
