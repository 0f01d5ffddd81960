#ifndef ZEL_FOUNDATION_INDEXSET_INDEX_SET_H
#define ZEL_FOUNDATION_INDEXSET_INDEX_SET_H

#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <boost/variant/recursive_wrapper.hpp>
#include <boost/variant/variant.hpp>

#include <cstdint>
#include <string>

namespace Kova::Tirsel::Zel {

namespace Internal {
template <int N>
class IndexSetNode;
template <int N>
struct IndexSetAccess;
}

template <int N, typename T>
class IndexSet;

// A set of integer points of N axes (N = 1 to 4). It is held either as one box
// inside the set object, or as a tree of heap nodes with at most four children
// each, whose leaf boxes are pairwise disjoint. Copies are deep.
//
// An index set takes no locks: it is used by one thread at a time, also for
// the const queries, which refresh cached point counts inside the tree.
template <int N>
class ZEL_API IndexSet<N, int>
{
public:
    typedef FixedVector<N, int> Point;
    typedef OpenEndedRange<N, int> Range;

    // The empty box set [0,0).
    IndexSet();
    // The one-point box [p, p+1). The end is formed in wrapping arithmetic, so
    // a point with the coordinate 2147483647 gives an empty box: no set can
    // hold such a point.
    IndexSet(const Point& p);
    // The box set r, coordinates kept as given (an empty box stays as it is).
    IndexSet(const Range& r);
    IndexSet(const IndexSet& other);
    ~IndexSet();
    IndexSet& operator=(const IndexSet& other);

    bool isEmpty() const;
    // Whether the set is exactly one box (its leaves fill its bounds).
    bool isRange() const;
    // Number of points, in 64 bits.
    std::int64_t size() const;
    // The box of a box set, or the bounds of the root node.
    const Range& bounds() const;
    // Number of points of bounds(), in 64 bits.
    std::int64_t boundsSize() const;
    // One box of the set: the box of a box set, or the box reached by following
    // child slot 0 down the tree.
    Range getAnyRange() const;
    // The leaf box that holds p, or the empty box [0,0).
    Range getAnyRange(const Point& p) const;

    bool contains(const Point& p) const;
    // Whether some leaf box meets r (strict box test: touching is no overlap).
    bool intersects(const Range& r) const;
    // Whether the set is exactly the box r.
    bool operator==(const Range& r) const;
    bool operator!=(const Range& r) const;

    // Adds every point of r.
    void add(const Range& r);

    // An empty set partitioned into cells of one block each over region,
    // aligned outward to whole blocks. An empty region, a block size that is
    // not positive on every axis, or an aligned region that does not fit in
    // 32-bit coordinates gives the empty box set [0,0). Throws std::bad_alloc
    // up front for a partition too large to build.
    IndexSet(const Point& blockSize, const Range& region);
    // The set becomes the one-point box [p, p+1) (empty when a coordinate of
    // p is 2147483647); a partition is released with the content.
    IndexSet& operator=(const Point& p);
    // The set becomes the box set r, coordinates kept as given.
    IndexSet& operator=(const Range& r);

    // Adds the point p; a point with the coordinate 2147483647 cannot be held
    // and changes nothing.
    void add(const Point& p);
    // Adds every point of o.
    void add(const IndexSet& o);
    // Removes every point of r, of the point p, of o, or every point. A
    // partition keeps its cells.
    void remove(const Range& r);
    void remove(const Point& p);
    void remove(const IndexSet& o);
    void clear();

    // Whether every point of r, or of o, lies in this set.
    bool isSubset(const Range& r) const;
    bool isSubset(const IndexSet& o) const;
    // Equal bounds, and each set a subset of the other.
    bool operator==(const IndexSet& o) const;
    bool operator!=(const IndexSet& o) const;
    // Whether some point lies in both sets.
    bool intersects(const IndexSet& o) const;
    // The points of this set inside r, or inside o.
    IndexSet intersection(const Range& r) const;
    IndexSet intersection(const IndexSet& o) const;

    // Text dump: one line per leaf box, " L <depth> " followed by
    // "(begin-end) , " per axis.
    std::string toString();

private:
    friend class Internal::IndexSetNode<N>;
    friend struct Internal::IndexSetAccess<N>;

    const Range* findRange(const Point& p) const;

    boost::variant<Range, boost::recursive_wrapper<Internal::IndexSetNode<N>>> data_;
};

}

#endif
