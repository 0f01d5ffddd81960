#ifndef ZEL_TESTS_SUPPORT_FAKE_VIEW_DEFS_H
#define ZEL_TESTS_SUPPORT_FAKE_VIEW_DEFS_H

#include "zel/bulkdef/view/array_view_def.h"
#include "zel/bulkdef/view_def.h"
#include "zel/foundation/geometry/extent_impl.h"
#include "zel/foundation/geometry/extent_k.h"

// View definitions of kinds the library does not know, for tests of what
// meets views only through the family's interface, and short forms for the
// extents they take.
namespace Kova::Tirsel::Zel::Testing {

// {first, step, count}; note that ExtentImpl's own constructor takes first,
// count and step.
inline ExtentImpl<int> ext(int first, int step, int count)
{
    return ExtentImpl<int>(first, count, step);
}

inline ExtentK<1, int> one(const ExtentImpl<int>& e)
{
    ExtentK<1, int> k;
    k[0] = e;
    return k;
}

// Swaps axes 0 and 1 in both directions and keeps every extent.
class SwapAxes : public BulkDef::View::ArrayViewDef
{
public:
    int getHashCode() const override { return 5; }
    AxisExtent viewToTargetAxisExtent(const AxisExtent& e) const override { return swap(e); }
    AxisExtent targetToViewAxisExtent(const AxisExtent& e) const override { return swap(e); }

protected:
    bool compare(const BulkDef::ViewDef& o) const override { return dynamic_cast<const SwapAxes*>(&o) != nullptr; }
    BulkDef::ViewDef* makeClone() const override { return new SwapAxes(*this); }

private:
    static AxisExtent swap(const AxisExtent& e)
    {
        return AxisExtent(e.first == 0 ? 1 : e.first == 1 ? 0 : e.first, e.second);
    }
};

// Neither a complete view nor an array view.
class OtherViewDef : public BulkDef::ViewDef
{
public:
    int getHashCode() const override { return 1; }

protected:
    bool compare(const BulkDef::ViewDef& o) const override { return dynamic_cast<const OtherViewDef*>(&o) != nullptr; }
    BulkDef::ViewDef* makeClone() const override { return new OtherViewDef(*this); }
};

}

#endif
