#ifndef ZEL_BULKDEF_VIEW_ARRAY_VIEW_CONVERTER_H
#define ZEL_BULKDEF_VIEW_ARRAY_VIEW_CONVERTER_H

#include "zel/bulkdef/view/array_view_def.h"
#include "zel/bulkdef/view_def.h"
#include "zel/export.h"
#include "zel/foundation/arrays/array_const_ref.h"
#include "zel/foundation/geometry/extent_k.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/foundation/indexset/index_set.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::BulkDef::View {

// Converts geometry of N axes (N = 1 to 4) from view coordinates to target
// coordinates through a view definition: strided extents, boxes, index sets
// and array references over a buffer. Made with the inverse flag set, it
// converts from target to view. A converter without a definition (made from
// a complete view) is the identity. Copies share the definition.
template <int N>
class ZEL_API ArrayViewConverter
{
public:
    // The converter of v, or of its inverse. Throws std::invalid_argument
    // "[ArrayViewConverter] null view" for an empty v and "[ArrayViewConverter]
    // wiew is of unknown type" for a definition that is neither complete nor
    // an array view.
    ArrayViewConverter(boost::shared_ptr<const ViewDef> v, bool inverse);
    // The converter of a clone of v, or of its inverse. Throws
    // std::invalid_argument "[ArrayViewConverter] Unknown view type" for a
    // definition that is neither complete nor an array view.
    ArrayViewConverter(const ViewDef& v, bool inverse);
    ArrayViewConverter(const ArrayViewConverter& other);
    ArrayViewConverter& operator=(const ArrayViewConverter& other);
    ~ArrayViewConverter();

    bool isIdentity() const { return !view_; }

    // The definition; empty for the identity.
    boost::shared_ptr<const ViewDef> getViewPtr() const { return view_; }

    // The converter of the other direction.
    ArrayViewConverter inverse() const;

    // Each axis mapped through the definition. axisMap, when given, receives
    // the output axis of every input axis (0 to N-1 for the identity).
    ExtentK<N, int> convertExtents(const ExtentK<N, int>& in, FixedVector<N, int>* axisMap) const;
    ExtentK<N, int> convertExtents(const ExtentK<N, int>& in) const;
    ExtentK<N, int> convert(const ExtentK<N, int>& in) const;

    // *out = the smallest box holding every converted point of r (the part
    // of r outside the view drops out). *out is always overwritten. A box
    // that is empty on some axis converts to an empty box.
    void convertRegion(const OpenEndedRange<N, int>& r, OpenEndedRange<N, int>* out) const;
    OpenEndedRange<N, int> convert(const OpenEndedRange<N, int>& r) const;

    // For an array indexed by view coordinates, *out = a reference to the
    // same elements indexed by target coordinates. Throws
    // Exceptions::NotImplementedException when the definition exchanges
    // axes, std::invalid_argument when it decimates (steps other than 1 and
    // -1), and Exceptions::NotSupportedException when part of the array lies
    // outside the view; *out may then be partly written.
    void convertArray(const ArrayConstRef<N>& in, ArrayConstRef<N>* out) const;
    ArrayConstRef<N> convert(const ArrayConstRef<N>& in) const;

    // Adds every leaf box of s, converted as a box, to *out, which keeps the
    // points it held; the identity assigns s to *out. s and out may be the
    // same set.
    void convertRegion(const IndexSet<N, int>& s, IndexSet<N, int>* out) const;
    IndexSet<N, int> convert(const IndexSet<N, int>& s) const;

private:
    ArrayViewConverter(const ArrayViewConverter& other, bool inverse);

    boost::shared_ptr<const ArrayViewDef> view_;
};

extern template class ArrayViewConverter<1>;
extern template class ArrayViewConverter<2>;
extern template class ArrayViewConverter<3>;
extern template class ArrayViewConverter<4>;

}

#endif
