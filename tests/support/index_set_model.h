#ifndef ZEL_TESTS_SUPPORT_INDEX_SET_MODEL_H
#define ZEL_TESTS_SUPPORT_INDEX_SET_MODEL_H

// Brute-force model of an index set (a grid of flags) and a driver that runs
// a random mix of set operations on real sets and on models side by side,
// checking the tree after every step. It depends on no test framework, so
// that the unit tests and the fuzz target share it: faults come back as text.

#include "support/geometry_builders.h"
#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/indexset/index_set_iterator.h"
#include "zel/foundation/indexset/index_set_node.h"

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

    explicit PointModel(int side = 1) : m_side(side), m_cells(cellCount(side), 0) {}

    int side() const { return m_side; }
    Range grid() const { return Range(Point(0), Point(m_side)); }

    bool inGrid(const Point& p) const
    {
        for (int d = 0; d < N; ++d)
            if (p[d] < 0 || p[d] >= m_side) return false;
        return true;
    }

    bool holds(const Point& p) const { return inGrid(p) && m_cells[index(p)] != 0; }

    void add(const Range& r) { set(r, 1); }
    void remove(const Range& r) { set(r, 0); }
    void clear() { m_cells.assign(m_cells.size(), 0); }

    void add(const PointModel& o)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) m_cells[i] = m_cells[i] | o.m_cells[i];
    }
    void remove(const PointModel& o)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) m_cells[i] = m_cells[i] & ~o.m_cells[i];
    }
    void intersect(const PointModel& o)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) m_cells[i] = m_cells[i] & o.m_cells[i];
    }
    void intersect(const Range& r)
    {
        forEach(grid(), [&](const Point& p) {
            if (!r.contains(p)) m_cells[index(p)] = 0;
        });
    }

    std::int64_t count() const
    {
        std::int64_t n = 0;
        for (char c : m_cells) n += c;
        return n;
    }

    bool subsetOf(const PointModel& o) const
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            if (m_cells[i] && !o.m_cells[i]) return false;
        return true;
    }
    bool meets(const PointModel& o) const
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            if (m_cells[i] && o.m_cells[i]) return true;
        return false;
    }
    bool samePoints(const PointModel& o) const { return m_cells == o.m_cells; }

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
        Range b(Point(m_side), Point(-1));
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
        for (int d = 0; d < N; ++d) i = i * static_cast<std::size_t>(m_side) + static_cast<std::size_t>(p[d]);
        return i;
    }

    void set(const Range& r, char v)
    {
        Range clipped = r;
        if (clipped.isEmpty()) return;
        clipped.intersect(grid());
        forEach(clipped, [&](const Point& p) { m_cells[index(p)] = v; });
    }

    int m_side;
    std::vector<char> m_cells;
};

// The structural invariants of a set's tree, or a description of the first
// one broken: at most four children; live box children not empty; child
// bounds inside the parent's bounds; cached counts, where valid, right; the
// children of a block-structured node are nodes whose cells lie disjoint
// inside its cell, and every leaf lies in the cell of the leaf cell holding
// it; a plain node without children only as a cell or as the root of a
// one-cell partition.
template <int N>
std::string treeFault(const ZelModel::IndexSet<N, int>& set)
{
    typedef ZelModel::IndexSetAccess<N> Access;
    typedef ZelModel::IndexSetNode<N> Node;
    typedef ZelModel::OpenEndedRange<N, int> Range;
    if (!Access::isNode(set)) return std::string();
    struct Item { const Node* node; const Node* parent; const Node* cell; };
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
    }
    return std::string();
}

// What differs between a set's leaves and its model, or an empty text: the
// tree's invariants, disjoint leaves holding exactly the model's points,
// size and emptiness.
template <int N>
std::string leafFault(const ZelModel::IndexSet<N, int>& set, const PointModel<N>& model)
{
    typedef ZelModel::OpenEndedRange<N, int> Range;
    std::string fault = treeFault(set);
    if (!fault.empty()) return fault;
    std::ostringstream os;
    std::vector<Range> leaves;
    ZelModel::IndexSetIterator<N> walk(set);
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
std::string modelFault(const ZelModel::IndexSet<N, int>& set, const PointModel<N>& model)
{
    typedef ZelModel::OpenEndedRange<N, int> Range;
    typedef ZelModel::FixedVector<N, int> Point;
    std::string fault = leafFault(set, model);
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
    ByteSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool exhausted() const { return m_pos >= m_size; }
    int pick(int lo, int hi)
    {
        if (m_pos >= m_size || hi <= lo) return lo;
        return lo + static_cast<int>(m_data[m_pos++] % static_cast<unsigned>(hi - lo + 1));
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

template <typename Engine>
class EngineSource
{
public:
    explicit EngineSource(Engine& engine) : m_engine(engine) {}
    bool exhausted() const { return false; }
    int pick(int lo, int hi)
    {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(m_engine() % static_cast<unsigned>(hi - lo + 1));
    }

private:
    Engine& m_engine;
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
        : m_src(source), m_side(side), m_maxLength(maxLength), m_a(side), m_b(side)
    {
    }

    // Runs up to steps operations; the text of the first fault, or empty.
    std::string run(int steps)
    {
        fresh(m_setA, m_a);
        fresh(m_setB, m_b);
        std::string fault = check("start");
        for (int step = 0; fault.empty() && step < steps && !m_src.exhausted(); ++step) fault = this->step();
        return fault;
    }

private:
    Range box()
    {
        Range r;
        for (int d = 0; d < N; ++d) {
            r.begin[d] = m_src.pick(0, m_side - 1);
            r.end[d] = r.begin[d] + m_src.pick(0, m_maxLength);
            if (r.end[d] > m_side) r.end[d] = m_side;
        }
        // Now and then an inverted box: it holds no point.
        if (m_src.pick(0, 15) == 0) std::swap(r.begin[0], r.end[0]);
        return r;
    }

    Point point()
    {
        Point p;
        for (int d = 0; d < N; ++d) p[d] = m_src.pick(0, m_side - 1);
        // A point whose unit box cannot be represented is never held.
        if (m_src.pick(0, 15) == 0) p[m_src.pick(0, N - 1)] = std::numeric_limits<int>::max();
        return p;
    }

    // A new set: plain, or partitioned over part of the grid, with a few
    // boxes added.
    void fresh(Set& s, PointModel<N>& m)
    {
        m.clear();
        if (m_src.pick(0, 1) == 0) {
            s = Set();
        } else {
            Point block;
            for (int d = 0; d < N; ++d) block[d] = m_src.pick(1, 3);
            s = Set(block, box());
        }
        const int boxes = m_src.pick(0, 5);
        for (int i = 0; i < boxes; ++i) {
            const Range r = box();
            s.add(r);
            m.add(r);
        }
        m_trace << " fresh" << (ZelModel::IndexSetAccess<N>::isNode(s) ? "(node)" : "(box)");
    }

    std::string check(const char* what)
    {
        std::string fault = modelFault(m_setA, m_a);
        const char* which = "A";
        if (fault.empty()) {
            fault = modelFault(m_setB, m_b);
            which = "B";
        }
        if (fault.empty()) return fault;
        std::ostringstream os;
        os << "N = " << N << ", after " << what << ", set " << which << ": " << fault << "\ntrace:" << m_trace.str()
           << "\nA:\n"
           << m_setA.toString() << "B:\n"
           << m_setB.toString();
        return os.str();
    }

    std::string query(const char* what, bool got, bool want)
    {
        if (got == want) return std::string();
        std::ostringstream os;
        os << "N = " << N << ": " << what << " gives " << got << "\ntrace:" << m_trace.str() << "\nA:\n"
           << m_setA.toString() << "B:\n"
           << m_setB.toString();
        return os.str();
    }

    static bool isNode(const Set& s) { return ZelModel::IndexSetAccess<N>::isNode(s); }

    std::string step()
    {
        Set& s = m_setA;
        PointModel<N>& m = m_a;
        switch (m_src.pick(0, 15)) {
        case 0:
        case 1: {
            const Range r = box();
            m_trace << " add " << r;
            s.add(r);
            m.add(r);
            return check("add box");
        }
        case 2:
        case 3: {
            const Range r = box();
            m_trace << " remove " << r;
            s.remove(r);
            m.remove(r);
            return check("remove box");
        }
        case 4: {
            const Point p = point();
            const Range unit(p, p + 1);
            m_trace << " addPoint " << unit;
            s.add(p);
            m.add(unit);
            return check("add point");
        }
        case 5: {
            const Point p = point();
            const Range unit(p, p + 1);
            m_trace << " removePoint " << unit;
            s.remove(p);
            m.remove(unit);
            return check("remove point");
        }
        case 6:
            m_trace << " add B";
            s.add(m_setB);
            m.add(m_b);
            return check("add set");
        case 7:
            m_trace << " remove B";
            s.remove(m_setB);
            m.remove(m_b);
            return check("remove set");
        case 8: {
            m_trace << " A = A & B";
            const Set r = s.intersection(m_setB);
            s = r;
            m.intersect(m_b);
            return check("intersection with a set");
        }
        case 9: {
            const Range r = box();
            m_trace << " A = A & " << r;
            const Set result = s.intersection(r);
            s = result;
            m.intersect(r);
            return check("intersection with a box");
        }
        case 10: {
            const Range r = box();
            std::string fault = query("B subset of A", s.isSubset(m_setB), m_b.subsetOf(m));
            if (fault.empty()) fault = query("A subset of B", m_setB.isSubset(s), m.subsetOf(m_b));
            if (fault.empty()) fault = query("box subset", s.isSubset(r), r.isEmpty() || m.covers(r));
            // An empty box set meets by the strict box test, which counts
            // no points: it has no model.
            const bool emptyBox = (!isNode(s) && s.isEmpty()) || (!isNode(m_setB) && m_setB.isEmpty());
            if (fault.empty() && !emptyBox) fault = query("A meets B", s.intersects(m_setB), m.meets(m_b));
            if (fault.empty() && !emptyBox) fault = query("B meets A", m_setB.intersects(s), m.meets(m_b));
            if (fault.empty() && !r.isEmpty() && (isNode(s) || !s.isEmpty()))
                fault = query("A meets box", s.intersects(r), m.meets(r));
            // Equal sets have the same points; with points, equal points mean
            // equal bounds, since bounds are exact.
            const bool same = m.samePoints(m_b) && (m.count() > 0 || s.bounds() == m_setB.bounds());
            if (fault.empty()) fault = query("A == B", s == m_setB, same);
            if (fault.empty()) fault = query("A != B", s != m_setB, !same);
            return fault.empty() ? check("queries") : fault;
        }
        case 11:
            switch (m_src.pick(0, 3)) {
            case 0:
                m_trace << " A += A";
                s.add(s);
                return check("add to itself");
            case 1:
                m_trace << " A -= A";
                s.remove(s);
                m.clear();
                return check("remove from itself");
            case 2: {
                m_trace << " A = A & A";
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
                    m_trace << " A -= bounds(A)";
                    s.remove(s.bounds());
                    m.clear();
                    fault = check("remove own bounds");
                }
                return fault;
            }
            }
        case 12:
            m_trace << " clear";
            s.clear();
            m.clear();
            return check("clear");
        case 13:
            m_trace << " swap";
            {
                const Set t = m_setA;
                m_setA = m_setB;
                m_setB = t;
                std::swap(m_a, m_b);
            }
            return check("swap");
        case 14:
            fresh(m_setB, m_b);
            return check("fresh B");
        default:
            if (m_src.pick(0, 1) == 0) {
                const Range r = box();
                m_trace << " A = " << r;
                s = r;
                m.clear();
                m.add(r);
            } else {
                m_trace << " A = B";
                s = m_setB;
                m = m_b;
            }
            return check("assignment");
        }
    }

    Source& m_src;
    int m_side;
    int m_maxLength;
    Set m_setA;
    Set m_setB;
    PointModel<N> m_a;
    PointModel<N> m_b;
    std::ostringstream m_trace;
};

}

#endif
