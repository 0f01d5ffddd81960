#ifndef ZEL_BULKDEF_VIEW_COMPOSITE_VIEW_DEF_H
#define ZEL_BULKDEF_VIEW_COMPOSITE_VIEW_DEF_H

#include "zel/bulkdef/view_def.h"
#include "zel/export.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef::View {

// The algebra of view definitions: composition, inverse and difference.
// Results are new definitions unless a function says it returns its argument.
class ZEL_API CompositeViewDef
{
public:
    CompositeViewDef& operator=(const CompositeViewDef&);

    // b is a view whose target is a's view; the result maps b's view onto
    // a's target. The two are probed axis by axis through their axis maps
    // with the extent of every coordinate in [-1073741824, 1073741822] (what
    // lies outside is not seen) and rebuilt as an ArraySubsetDef of as many
    // axes as the leading axes a or b acts on, or as a CompleteViewDef. Axes
    // are never exchanged. Throws std::bad_cast for a definition that is
    // neither complete nor an array view.
    static boost::shared_ptr<const ViewDef> compose(const ViewDef& a, const ViewDef& b);

    // A clone of a complete view, or the array view's inverse (the inverse of
    // an inverse is the definition it wraps). Throws std::bad_cast for
    // another kind.
    static boost::shared_ptr<const ViewDef> inverse(const ViewDef& v);

    // p itself when it is empty or holds a complete view, else inverse(*p).
    static boost::shared_ptr<const ViewDef> inverse(boost::shared_ptr<const ViewDef> p);

    // A clone of a when b is complete, else inverse(b) when a is complete.
    // Throws Exceptions::NotImplementedException for two array views.
    static boost::shared_ptr<const ViewDef> difference(const ViewDef& a, const ViewDef& b);
};

}

#endif
