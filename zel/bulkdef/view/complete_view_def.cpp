/*
 * Implements the identity view, which has no state: any two instances are equal, so a constant
 * hash code is enough.
 */
#include "zel/bulkdef/view/complete_view_def.h"

namespace Kova::Tirsel::Zel::BulkDef::View {

CompleteViewDef::~CompleteViewDef() = default;

const boost::shared_ptr<const CompleteViewDef>& CompleteViewDef::Instance()
{
    // The static's own reference keeps the instance alive after callers release theirs.
    static const boost::shared_ptr<const CompleteViewDef> instance(new CompleteViewDef);
    return instance;
}

int CompleteViewDef::getHashCode() const
{
    return 27;
}

const CompleteViewDef* CompleteViewDef::Cast(const ViewDef* p)
{
    return dynamic_cast<const CompleteViewDef*>(p);
}

bool CompleteViewDef::compare(const ViewDef& o) const
{
    return Cast(&o) != nullptr;
}

ViewDef* CompleteViewDef::makeClone() const
{
    return new CompleteViewDef(*this);
}

}
