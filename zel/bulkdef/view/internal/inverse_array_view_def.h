#ifndef ZEL_BULKDEF_VIEW_INTERNAL_INVERSE_ARRAY_VIEW_DEF_H
#define ZEL_BULKDEF_VIEW_INTERNAL_INVERSE_ARRAY_VIEW_DEF_H

#include "zel/bulkdef/view/array_view_def.h"
#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef::View {

// Internal: another array view with its two directions swapped. Hosts reach it
// only through ArrayViewDef::inverse.
class ZEL_HIDDEN ArrayViewDef::InverseArrayViewDef : public ArrayViewDef
{
public:
    // Wraps a clone of v.
    explicit InverseArrayViewDef(const ArrayViewDef& v);
    InverseArrayViewDef(const InverseArrayViewDef&) = default;
    InverseArrayViewDef& operator=(const InverseArrayViewDef&) = default;
    ~InverseArrayViewDef() override;

    const boost::shared_ptr<const ArrayViewDef>& wrapped() const { return wrapped_; }

    // The wrapped definition's hash code.
    int getHashCode() const override;

    AxisExtent viewToTargetAxisExtent(const AxisExtent& viewExtent) const override;
    AxisExtent targetToViewAxisExtent(const AxisExtent& targetExtent) const override;

    static const InverseArrayViewDef* Cast(const ViewDef* p);

protected:
    bool compare(const ViewDef& o) const override;

    // A copy sharing the wrapped definition.
    ViewDef* makeClone() const override;

private:
    boost::shared_ptr<const ArrayViewDef> wrapped_;
};

}

#endif
