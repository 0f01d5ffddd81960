/*
 * Implements casting, cloning and inverting for views that map one axis extent at a time.
 * Inverting wraps a clone in an object that forwards each mapping call to the opposite direction,
 * so a view need not implement its inverse itself.
 */
#include "zel/bulkdef/view/array_view_def.h"

#include "zel/bulkdef/view/internal/inverse_array_view_def.h"

#include <boost/pointer_cast.hpp>

namespace Kova::Tirsel::Zel::BulkDef::View {

ArrayViewDef::~ArrayViewDef() = default;

const ArrayViewDef* ArrayViewDef::Cast(const ViewDef* p)
{
    return dynamic_cast<const ArrayViewDef*>(p);
}

boost::shared_ptr<const ArrayViewDef> ArrayViewDef::Cast(const boost::shared_ptr<const ViewDef>& p)
{
    return boost::dynamic_pointer_cast<const ArrayViewDef>(p);
}

boost::shared_ptr<ArrayViewDef> ArrayViewDef::clone() const
{
    // makeClone of an array view makes an array view.
    return boost::shared_ptr<ArrayViewDef>(static_cast<ArrayViewDef*>(makeClone()));
}

boost::shared_ptr<const ArrayViewDef> ArrayViewDef::inverse() const
{
    // Unwrapping comes first; otherwise inverting twice would nest wrappers instead of returning
    // the wrapped definition.
    if (const InverseArrayViewDef* inv = InverseArrayViewDef::Cast(this)) return inv->wrapped();
    return boost::shared_ptr<const ArrayViewDef>(new InverseArrayViewDef(*this));
}

ExtentK<4, int> ArrayViewDef::targetToViewExtents(const ExtentK<4, int>& in, int axisMap[4]) const
{
    // The member pointer still dispatches virtually, so an inverse view uses its swapped override
    // here.
    return mapExtents<4>(in, axisMap, &ArrayViewDef::targetToViewAxisExtent);
}

// Holds a clone, so the inverse stays valid after v is destroyed.
ArrayViewDef::InverseArrayViewDef::InverseArrayViewDef(const ArrayViewDef& v) : wrapped_(v.clone()) {}

ArrayViewDef::InverseArrayViewDef::~InverseArrayViewDef() = default;

int ArrayViewDef::InverseArrayViewDef::getHashCode() const
{
    // A view and its inverse share a hash yet compare unequal, which hashing permits.
    return wrapped_->getHashCode();
}

ArrayViewDef::AxisExtent ArrayViewDef::InverseArrayViewDef::viewToTargetAxisExtent(const AxisExtent& e) const
{
    return wrapped_->targetToViewAxisExtent(e);
}

ArrayViewDef::AxisExtent ArrayViewDef::InverseArrayViewDef::targetToViewAxisExtent(const AxisExtent& e) const
{
    return wrapped_->viewToTargetAxisExtent(e);
}

const ArrayViewDef::InverseArrayViewDef* ArrayViewDef::InverseArrayViewDef::Cast(const ViewDef* p)
{
    return dynamic_cast<const InverseArrayViewDef*>(p);
}

bool ArrayViewDef::InverseArrayViewDef::compare(const ViewDef& o) const
{
    const InverseArrayViewDef* other = Cast(&o);
    return other && wrapped_->equals(*other->wrapped_);
}

ViewDef* ArrayViewDef::InverseArrayViewDef::makeClone() const
{
    // The copy shares wrapped_ and does not clone it.
    return new InverseArrayViewDef(*this);
}

}
