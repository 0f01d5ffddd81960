#include "zel/foundation/indexset/internal/leaf_index.h"

#include "zel/foundation/indexset/internal/index_set_node.h"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

namespace Kova::Tirsel::Zel::Internal {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// The R-tree works on closed boxes: a half-open [b, e) is held as [b, e - 1],
// which no non-empty box can overflow. Two closed boxes meet exactly when the
// half-open ones meet by the strict test, and a closed box holds a point
// exactly when the half-open one does.
template <int N>
struct LeafIndex<N>::Tree
{
    typedef bg::model::point<int, N, bg::cs::cartesian> RPoint;
    typedef bg::model::box<RPoint> RBox;
    typedef std::pair<RBox, std::uint32_t> Value;
    typedef bgi::rtree<Value, bgi::quadratic<16>> RTree;

    RTree tree;

    // A point as the closed box that holds it alone.
    static RBox point(const Point& p)
    {
        RPoint q;
        setCoords<0>(q, p, 0);
        return RBox(q, q);
    }

    template <int D>
    static void setCoords(RPoint& q, const Point& p, int delta)
    {
        if constexpr (D < N) {
            bg::set<D>(q, p[D] - delta);
            setCoords<D + 1>(q, p, delta);
        }
    }

    static RBox box(const Range& r)
    {
        RPoint lo, hi;
        setCoords<0>(lo, r.begin, 0);
        setCoords<0>(hi, r.end, 1);
        return RBox(lo, hi);
    }

    template <int D>
    static void getCoords(const RBox& b, Range& r)
    {
        if constexpr (D < N) {
            r.begin[D] = bg::get<bg::min_corner, D>(b);
            r.end[D] = bg::get<bg::max_corner, D>(b) + 1;
            getCoords<D + 1>(b, r);
        }
    }

    static Range range(const RBox& b)
    {
        Range r;
        getCoords<0>(b, r);
        return r;
    }
};

template <int N>
LeafIndex<N>::LeafIndex(const IndexSetNode<N>& node)
{
    typedef typename Tree::Value Value;
    struct Gather
    {
        std::vector<Value>* out;
        void operator()(const Range& b) const
        {
            out->push_back(Value(Tree::box(b), static_cast<std::uint32_t>(out->size())));
        }
    };
    std::vector<Value> values;
    Gather gather{&values};
    IndexSetNode<N>::forEachChild(gather, node);
    count_ = values.size();
    // The range constructor packs the tree in one pass.
    tree_.reset(new Tree{typename Tree::RTree(values.begin(), values.end())});
}

template <int N>
LeafIndex<N>::~LeafIndex()
{
}

template <int N>
std::size_t LeafIndex<N>::bytes() const
{
    // Packed nodes are nearly full: the entries, plus one node entry for
    // every sixteen entries below it on each level.
    return sizeof(Tree) + count_ * sizeof(typename Tree::Value) * 17 / 16 + count_ / 16 * sizeof(void*);
}

template <int N>
bool LeafIndex<N>::leafAt(const Point& p, Range& out) const
{
    // The leaves are disjoint: at most one holds p.
    const auto hit = tree_->tree.qbegin(bgi::intersects(Tree::point(p)));
    if (hit == tree_->tree.qend()) return false;
    out = Tree::range(hit->first);
    return true;
}

template <int N>
bool LeafIndex<N>::meets(const Range& r) const
{
    return tree_->tree.qbegin(bgi::intersects(Tree::box(r))) != tree_->tree.qend();
}

template <int N>
void LeafIndex<N>::meeting(const Range& r, std::vector<Leaf>& out) const
{
    const std::size_t first = out.size();
    for (auto it = tree_->tree.qbegin(bgi::intersects(Tree::box(r))); it != tree_->tree.qend(); ++it)
        out.push_back(Leaf{it->second, Tree::range(it->first)});
    std::sort(out.begin() + first, out.end(), [](const Leaf& a, const Leaf& b) { return a.order < b.order; });
}

// The cover takes boxes one by one, so its tree is built by insertion.
template <int N>
struct PointCover<N>::Tree
{
    typedef typename LeafIndex<N>::Tree Closed;
    typedef bgi::rtree<typename Closed::RBox, bgi::quadratic<16>> RTree;

    RTree tree;
};

template <int N>
PointCover<N>::PointCover()
{
}

template <int N>
PointCover<N>::~PointCover()
{
}

template <int N>
bool PointCover<N>::mayMeet(const Range& r) const
{
    if (!tree_) return true;
    return tree_->tree.qbegin(bgi::intersects(Tree::Closed::box(r))) != tree_->tree.qend();
}

template <int N>
void PointCover<N>::fillWhenDue(const IndexSetNode<N>& root)
{
    const std::uint64_t due = leaves_ * rebuildFactor > minWork ? leaves_ * rebuildFactor : minWork;
    if (tree_ || work_ < due) return;
    // A large set whose walks have not yet cost as much as its leaves waits
    // for more of them.
    if (fill(root, false)) work_ = 0;
}

template <int N>
void PointCover<N>::record(const Range& r, const IndexSetNode<N>& root)
{
    // Boxes added over points the set already has (the same box again, say)
    // would make the cover grow past the set; once its entries outnumber
    // twice the leaves it was last filled from, it is packed afresh from the
    // leaves, r among them. Each refill is paid for by as many insertions as
    // the leaves it packs.
    if (count_ >= 2 * leaves_ + minEntries) {
        fill(root, true);
        return;
    }
    tree_->tree.insert(Tree::Closed::box(r));
    ++count_;
}

template <int N>
bool PointCover<N>::fill(const IndexSetNode<N>& root, bool always)
{
    std::vector<typename Tree::Closed::RBox> boxes;
    struct Gather
    {
        std::vector<typename Tree::Closed::RBox>* out;
        void operator()(const Range& b) const { out->push_back(Tree::Closed::box(b)); }
    } gather{&boxes};
    IndexSetNode<N>::forEachChild(gather, root);
    leaves_ = boxes.size();
    if (!always && work_ < leaves_ * rebuildFactor) return false;
    tree_.reset(new Tree{typename Tree::RTree(boxes.begin(), boxes.end())});
    count_ = boxes.size();
    return true;
}

template <int N>
void PointCover<N>::clear()
{
    tree_.reset();
    count_ = 0;
    work_ = 0;
}

template <int N>
std::size_t PointCover<N>::bytes() const
{
    // Nodes filled by insertion are about half full.
    return tree_ ? sizeof(Tree) + count_ * sizeof(typename Tree::Closed::RBox) * 2 : 0;
}

template class LeafIndex<1>;
template class LeafIndex<2>;
template class LeafIndex<3>;
template class LeafIndex<4>;
template class PointCover<1>;
template class PointCover<2>;
template class PointCover<3>;
template class PointCover<4>;

}
