#ifndef ZEL_TESTS_SUPPORT_INDEX_SET_MODEL_H
#define ZEL_TESTS_SUPPORT_INDEX_SET_MODEL_H

// Brute-force model of an index set (a grid of flags) and a driver that runs
// a random mix of set operations on real sets and on models side by side,
// checking the tree after every step. It depends on no test framework, so
// that the unit tests and the fuzz target share it: faults come back as text.

#include "support/geometry_builders.h"
#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/indexset/internal/index_set_iterator.h"
#include "zel/foundation/indexset/internal/index_set_node.h"

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

namespace ZelModel = Kova::Tirsel::Zel;

// The points of [0, side)^N, one flag each.
template <int N>
class PointModel
{
public:
    typedef ZelModel::OpenEndedRange<N, int> Range;
    typedef ZelModel::FixedVector<N, int> Point;

    explicit PointModel(int side = 1) : side_(side), cells_(cellCount(side), 0) {}

    int side() const { return side_; }
    Range grid() const { return Range(Point(0), Point(side_)); }

    bool inGrid(const Point& p) const
    {
        for (int d = 0; d < N; ++d)
            if (p[d] < 0 || p[d] >= side_) return false;
        return true;
    }

    bool holds(const Point& p) const { return inGrid(p) && cells_[index(p)] != 0; }

    void add(const Range& r) { set(r, 1); }
    void remove(const Range& r) { set(r, 0); }
    void clear() { cells_.assign(cells_.size(), 0); }

    void add(const PointModel& o)
    {
        for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = cells_[i] | o.cells_[i];
    }
    void remove(const PointModel& o)
    {
        for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = cells_[i] & ~o.cells_[i];
    }
    void intersect(const PointModel& o)
    {
        for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = cells_[i] & o.cells_[i];
    }
    void intersect(const Range& r)
    {
        forEach(grid(), [&](const Point& p) {
            if (!r.contains(p)) cells_[index(p)] = 0;
        });
    }

    std::int64_t count() const
    {
        std::int64_t n = 0;
        for (char c : cells_) n += c;
        return n;
    }

    bool subsetOf(const PointModel& o) const
    {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i] && !o.cells_[i]) return false;
        return true;
    }
    bool meets(const PointModel& o) const
    {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i] && o.cells_[i]) return true;
        return false;
    }
    bool samePoints(const PointModel& o) const { return cells_ == o.cells_; }

    bool meets(const Range& r) const
    {
        bool hit = false;
        forEach(r, [&](const Point& p) { hit = hit || holds(p); });
        return hit;
    }
    // Whether every point of r is held (an empty r is always covered).
    bool covers(const Range& r) const
    {
        bool all = true;
        forEach(r, [&](const Point& p) { all = all && holds(p); });
        return all;
    }

    // Bounding box of the points held; meaningful when count() > 0.
    Range boundingBox() const
    {
        Range b(Point(side_), Point(-1));
        forEach(grid(), [&](const Point& p) {
            if (!holds(p)) return;
            for (int d = 0; d < N; ++d) {
                if (p[d] < b.begin[d]) b.begin[d] = p[d];
                if (p[d] + 1 > b.end[d]) b.end[d] = p[d] + 1;
            }
        });
        return b;
    }

    // Calls f for every point of r, axis 0 slowest.
    template <typename F>
    static void forEach(const Range& r, F f)
    {
        if (r.isEmpty()) return;
        Point p = r.begin;
        for (;;) {
            f(p);
            int d = N - 1;
            for (; d >= 0; --d) {
                if (++p[d] < r.end[d]) break;
                p[d] = r.begin[d];
            }
            if (d < 0) return;
        }
    }

private:
    static std::size_t cellCount(int side)
    {
        std::size_t n = 1;
        for (int d = 0; d < N; ++d) n *= static_cast<std::size_t>(side);
        return n;
    }

    std::size_t index(const Point& p) const
    {
        std::size_t i = 0;
        for (int d = 0; d < N; ++d) i = i * static_cast<std::size_t>(side_) + static_cast<std::size_t>(p[d]);
        return i;
    }

    void set(const Range& r, char v)
    {
        Range clipped = r;
        if (clipped.isEmpty()) return;
        clipped.intersect(grid());
        forEach(clipped, [&](const Point& p) { cells_[index(p)] = v; });
    }

    int side_;
    std::vector<char> cells_;
};

// The structural invariants of a set's tree, or a description of the first
// one broken: at most four children; live box children not empty; child
// bounds inside the parent's bounds, and every node's bounds the box around
// its children's bounds when exactBounds asks for it (removal relies on it;
// after a failed allocation the bounds may be wider); cached counts, where
// valid, right; the children of a block-structured node are nodes whose
// cells lie disjoint inside its cell, and every leaf lies in the cell of the
// leaf cell holding it; a plain node without children only as a cell or as
// the root of a one-cell partition.
template <int N>
std::string treeFault(const ZelModel::IndexSet<N, int>& set, bool exactBounds = true)
{
    typedef ZelModel::Internal::IndexSetAccess<N> Access;
    typedef ZelModel::Internal::IndexSetNode<N> Node;
    typedef ZelModel::OpenEndedRange<N, int> Range;
    if (!Access::isNode(set)) return std::string();
    struct Item
    {
        const Node* node;
        const Node* parent;
        const Node* cell;
    };
    std::vector<Item> work{{&Access::node(set), nullptr, nullptr}};
    std::ostringstream os;
    while (!work.empty()) {
        const Item item = work.back();
        work.pop_back();
        const Node& n = *item.node;
        if (n.childCount > 4) return "child count above four";
        if (n.childCount == 0 && !n.blockStructured) {
            const bool cell = item.parent ? item.parent->blockStructured : !n.cellRegion.isEmpty();
            if (!cell) return "plain node without children";
        }
        // A leaf cell answers for its region; the plain root of a one-cell
        // partition has no parent to grow its cell and is an ordinary node.
        const Node* leafCell = item.cell;
        if (!n.blockStructured && item.parent && item.parent->blockStructured) leafCell = &n;
        std::int64_t count = 0;
        for (std::uint32_t i = 0; i < n.childCount; ++i) {
            const Range& cb = Access::boundsOf(n.children[i]);
            if (!cb.isEmpty() && !n.bounds.contains(cb)) {
                os << "child bounds " << cb << " outside " << n.bounds;
                return os.str();
            }
            if (const Range* b = Access::box(n.children[i])) {
                if (n.blockStructured) return "box child of a block-structured node";
                if (b->isEmpty()) {
                    os << "empty leaf " << *b;
                    return os.str();
                }
                if (leafCell && !leafCell->cellRegion.contains(*b)) {
                    os << "leaf " << *b << " outside its cell " << leafCell->cellRegion;
                    return os.str();
                }
                count += b->volume();
                continue;
            }
            const Node& c = Access::node(n.children[i]);
            if (n.blockStructured) {
                if (!n.cellRegion.contains(c.cellRegion)) return "cell outside its parent cell";
                for (std::uint32_t j = 0; j < i; ++j)
                    if (Access::node(n.children[j]).cellRegion.intersects(c.cellRegion)) return "cells overlap";
            } else if (c.blockStructured) {
                return "block-structured node below a plain node";
            }
            count += c.size();
            work.push_back(Item{&c, &n, leafCell});
        }
        if (n.cachedSize >= 0 && n.cachedSize != count) {
            os << "cached count " << n.cachedSize << ", counted " << count;
            return os.str();
        }
        Range around;
        for (std::uint32_t i = 0; i < n.childCount; ++i) around.unite(Access::boundsOf(n.children[i]));
        if (exactBounds && n.bounds != around) {
            os << "bounds " << n.bounds << ", box around the children " << around;
            return os.str();
        }
    }
    return std::string();
}

// What differs between a set's leaves and its model, or an empty text: the
// tree's invariants, disjoint leaves holding exactly the model's points,
// size and emptiness.
template <int N>
std::string leafFault(const ZelModel::IndexSet<N, int>& set, const PointModel<N>& model, bool exactBounds = true)
{
    typedef ZelModel::OpenEndedRange<N, int> Range;
    std::string fault = treeFault(set, exactBounds);
    if (!fault.empty()) return fault;
    std::ostringstream os;
    std::vector<Range> leaves;
    ZelModel::Internal::IndexSetIterator<N> walk(set);
    while (walk.next()) leaves.push_back(*walk.current);
    std::int64_t leafPoints = 0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        for (std::size_t j = i + 1; j < leaves.size(); ++j) {
            if (leaves[i].intersects(leaves[j])) {
                os << "leaves " << leaves[i] << " and " << leaves[j] << " overlap";
                return os.str();
            }
        }
        if (!model.covers(leaves[i])) {
            os << "leaf " << leaves[i] << " holds a point the model lacks";
            return os.str();
        }
        leafPoints += leaves[i].volume();
    }
    const std::int64_t count = model.count();
    if (leafPoints != count || set.size() != count || set.isEmpty() != (count == 0)) {
        os << "count: leaves " << leafPoints << ", size " << set.size() << ", model " << count;
        return os.str();
    }
    return std::string();
}

// leafFault, and then the queries: bounds (exact whenever the set holds
// points), isRange and equality with the bounding box, point containment
// and the leaf holding each point, over the grid and a margin.
template <int N>
std::string modelFault(const ZelModel::IndexSet<N, int>& set, const PointModel<N>& model, bool exactBounds = true)
{
    typedef ZelModel::OpenEndedRange<N, int> Range;
    typedef ZelModel::FixedVector<N, int> Point;
    std::string fault = leafFault(set, model, exactBounds);
    if (!fault.empty()) return fault;
    std::ostringstream os;
    const std::int64_t count = model.count();
    if (count > 0) {
        const Range bbox = model.boundingBox();
        const bool isBox = bbox.volume() == count;
        if (set.bounds() != bbox || set.isRange() != isBox || (set == bbox) != isBox) {
            os << "bounds " << set.bounds() << ", model " << bbox << ", isRange " << set.isRange();
            return os.str();
        }
    }
    const Range probe(Point(-1), Point(model.side() + 1));
    PointModel<N>::forEach(probe, [&](const Point& p) {
        if (os.tellp() != 0) return;
        if (set.contains(p) != model.holds(p))
            os << "contains " << p << " is " << set.contains(p);
        else if (set.getAnyRange(p).contains(p) != model.holds(p))
            os << "getAnyRange " << p << " gives " << set.getAnyRange(p);
    });
    return os.str();
}

// Numbers drawn in [lo, hi]: from a random engine, or from fuzz input.
class ByteSource
{
public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool exhausted() const { return pos_ >= size_; }
    int pick(int lo, int hi)
    {
        if (pos_ >= size_ || hi <= lo) return lo;
        return lo + static_cast<int>(data_[pos_++] % static_cast<unsigned>(hi - lo + 1));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

template <typename Engine>
class EngineSource
{
public:
    explicit EngineSource(Engine& engine) : engine_(engine) {}
    bool exhausted() const { return false; }
    int pick(int lo, int hi)
    {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(engine_() % static_cast<unsigned>(hi - lo + 1));
    }

private:
    Engine& engine_;
};

// A random mix of every set operation on two sets (plain or partitioned)
// and their models, with the tree and the points checked after each step.
template <int N, typename Source>
class MixRun
{
public:
    typedef ZelModel::IndexSet<N, int> Set;
    typedef ZelModel::OpenEndedRange<N, int> Range;
    typedef ZelModel::FixedVector<N, int> Point;

    MixRun(Source& source, int side, int maxLength)
        : src_(source),
          side_(side),
          maxLength_(maxLength),
          a_(side),
          b_(side)
    {
    }

    // Runs up to steps operations; the text of the first fault, or empty.
    std::string run(int steps)
    {
        fresh(setA_, a_);
        fresh(setB_, b_);
        std::string fault = check("start");
        for (int step = 0; fault.empty() && step < steps && !src_.exhausted(); ++step) fault = this->step();
        return fault;
    }

private:
    Range box()
    {
        Range r;
        for (int d = 0; d < N; ++d) {
            r.begin[d] = src_.pick(0, side_ - 1);
            r.end[d] = r.begin[d] + src_.pick(0, maxLength_);
            if (r.end[d] > side_) r.end[d] = side_;
        }
        // Now and then an inverted box: it holds no point.
        if (src_.pick(0, 15) == 0) std::swap(r.begin[0], r.end[0]);
        return r;
    }

    Point point()
    {
        Point p;
        for (int d = 0; d < N; ++d) p[d] = src_.pick(0, side_ - 1);
        // A point whose unit box cannot be represented is never held.
        if (src_.pick(0, 15) == 0) p[src_.pick(0, N - 1)] = std::numeric_limits<int>::max();
        return p;
    }

    // A new set: plain, or partitioned over part of the grid, with a few
    // boxes added.
    void fresh(Set& s, PointModel<N>& m)
    {
        m.clear();
        if (src_.pick(0, 1) == 0) {
            s = Set();
        } else {
            Point block;
            for (int d = 0; d < N; ++d) block[d] = src_.pick(1, 3);
            s = Set(block, box());
        }
        const int boxes = src_.pick(0, 5);
        for (int i = 0; i < boxes; ++i) {
            const Range r = box();
            s.add(r);
            m.add(r);
        }
        trace_ << " fresh" << (ZelModel::Internal::IndexSetAccess<N>::isNode(s) ? "(node)" : "(box)");
    }

    std::string check(const char* what)
    {
        std::string fault = modelFault(setA_, a_);
        const char* which = "A";
        if (fault.empty()) {
            fault = modelFault(setB_, b_);
            which = "B";
        }
        if (fault.empty()) return fault;
        std::ostringstream os;
        os << "N = " << N << ", after " << what << ", set " << which << ": " << fault << "\ntrace:" << trace_.str()
           << "\nA:\n"
           << setA_.toString() << "B:\n"
           << setB_.toString();
        return os.str();
    }

    std::string query(const char* what, bool got, bool want)
    {
        if (got == want) return std::string();
        std::ostringstream os;
        os << "N = " << N << ": " << what << " gives " << got << "\ntrace:" << trace_.str() << "\nA:\n"
           << setA_.toString() << "B:\n"
           << setB_.toString();
        return os.str();
    }

    static bool isNode(const Set& s) { return ZelModel::Internal::IndexSetAccess<N>::isNode(s); }

    std::string step()
    {
        Set& s = setA_;
        PointModel<N>& m = a_;
        switch (src_.pick(0, 15)) {
        case 0:
        case 1: {
            const Range r = box();
            trace_ << " add " << r;
            s.add(r);
            m.add(r);
            return check("add box");
        }
        case 2:
        case 3: {
            const Range r = box();
            trace_ << " remove " << r;
            s.remove(r);
            m.remove(r);
            return check("remove box");
        }
        case 4: {
            const Point p = point();
            const Range unit(p, p + 1);
            trace_ << " addPoint " << unit;
            s.add(p);
            m.add(unit);
            return check("add point");
        }
        case 5: {
            const Point p = point();
            const Range unit(p, p + 1);
            trace_ << " removePoint " << unit;
            s.remove(p);
            m.remove(unit);
            return check("remove point");
        }
        case 6:
            trace_ << " add B";
            s.add(setB_);
            m.add(b_);
            return check("add set");
        case 7:
            trace_ << " remove B";
            s.remove(setB_);
            m.remove(b_);
            return check("remove set");
        case 8: {
            trace_ << " A = A & B";
            const Set r = s.intersection(setB_);
            s = r;
            m.intersect(b_);
            return check("intersection with a set");
        }
        case 9: {
            const Range r = box();
            trace_ << " A = A & " << r;
            const Set result = s.intersection(r);
            s = result;
            m.intersect(r);
            return check("intersection with a box");
        }
        case 10: {
            const Range r = box();
            std::string fault = query("B subset of A", s.isSubset(setB_), b_.subsetOf(m));
            if (fault.empty()) fault = query("A subset of B", setB_.isSubset(s), m.subsetOf(b_));
            if (fault.empty()) fault = query("box subset", s.isSubset(r), r.isEmpty() || m.covers(r));
            // An empty box set meets by the strict box test, which counts
            // no points: it has no model.
            const bool emptyBox = (!isNode(s) && s.isEmpty()) || (!isNode(setB_) && setB_.isEmpty());
            if (fault.empty() && !emptyBox) fault = query("A meets B", s.intersects(setB_), m.meets(b_));
            if (fault.empty() && !emptyBox) fault = query("B meets A", setB_.intersects(s), m.meets(b_));
            if (fault.empty() && !r.isEmpty() && (isNode(s) || !s.isEmpty()))
                fault = query("A meets box", s.intersects(r), m.meets(r));
            // Equal sets have the same points; with points, equal points mean
            // equal bounds, since bounds are exact.
            const bool same = m.samePoints(b_) && (m.count() > 0 || s.bounds() == setB_.bounds());
            if (fault.empty()) fault = query("A == B", s == setB_, same);
            if (fault.empty()) fault = query("A != B", s != setB_, !same);
            return fault.empty() ? check("queries") : fault;
        }
        case 11:
            switch (src_.pick(0, 3)) {
            case 0:
                trace_ << " A += A";
                s.add(s);
                return check("add to itself");
            case 1:
                trace_ << " A -= A";
                s.remove(s);
                m.clear();
                return check("remove from itself");
            case 2: {
                trace_ << " A = A & A";
                const Set r = s.intersection(s);
                s = r;
                return check("intersection with itself");
            }
            default: {
                std::string fault = query("A subset of A", s.isSubset(s), true);
                if (fault.empty()) fault = query("A == A", s == s, true);
                if (fault.empty() && (isNode(s) || !s.isEmpty()))
                    fault = query("A meets A", s.intersects(s), m.count() > 0);
                if (fault.empty()) {
                    // Removing its own bounds empties any set.
                    trace_ << " A -= bounds(A)";
                    s.remove(s.bounds());
                    m.clear();
                    fault = check("remove own bounds");
                }
                return fault;
            }
            }
        case 12:
            trace_ << " clear";
            s.clear();
            m.clear();
            return check("clear");
        case 13:
            trace_ << " swap";
            {
                const Set t = setA_;
                setA_ = setB_;
                setB_ = t;
                std::swap(a_, b_);
            }
            return check("swap");
        case 14: fresh(setB_, b_); return check("fresh B");
        default:
            if (src_.pick(0, 1) == 0) {
                const Range r = box();
                trace_ << " A = " << r;
                s = r;
                m.clear();
                m.add(r);
            } else {
                trace_ << " A = B";
                s = setB_;
                m = b_;
            }
            return check("assignment");
        }
    }

    Source& src_;
    int side_;
    int maxLength_;
    Set setA_;
    Set setB_;
    PointModel<N> a_;
    PointModel<N> b_;
    std::ostringstream trace_;
};

}

#endif
