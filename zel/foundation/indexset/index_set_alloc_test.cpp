/*
 * Compares index sets with a plain point model while allocations are made to fail. The sets come
 * from seeded random boxes, and each operation is repeated with a later allocation failing each
 * time, until it runs to its end. After a failure the model is read back from the set itself, so
 * the check is of consistency; after completion it is computed independently. Queries, partition
 * building and the fresh layout get loops of their own.
 */
#include "zel/foundation/indexset/index_set.h"

#include "support/allocation_hook.h"
#include "support/index_set_checks.h"
#include "support/index_set_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

// Every allocation an operation makes is made to fail in turn. Each time the
// set must stay valid (which points it then holds is open) and usable, and
// nothing may leak; the sanitizer build checks the leaks.

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
using Kova::Tirsel::Zel::Testing::box;
using Kova::Tirsel::Zel::Testing::vec;

typedef IndexSet<2, int> Set;
typedef OpenEndedRange<2, int> Range;
typedef Kova::Tirsel::Zel::Testing::PointModel<2> Model;

// Side of the model's grid. Random boxes start at 15 or lower and are at most 4 long, so they end
// by 19 and fit in it.
const int kSide = 20;

Model modelOf(const Set& s)
{
    Model m(kSide);
    IndexSetIterator<2> walk(s);
    while (walk.next()) m.add(*walk.current);
    return m;
}

Set filled(Set s, unsigned seed, int boxes)
{
    // The raw engine output is used because its sequence is fixed by the standard, so a seed gives
    // the same boxes, and the same allocations, on every platform.
    std::mt19937 rng(seed);
    for (int i = 0; i < boxes; ++i) {
        const int x = static_cast<int>(rng() % 16), y = static_cast<int>(rng() % 16);
        s.add(box({x, y}, {x + 1 + static_cast<int>(rng() % 4), y + 1 + static_cast<int>(rng() % 4)}));
    }
    return s;
}

// Runs op on copies of start, failing its first, second, ... allocation,
// until it completes. Returns how many failures it survived.
int failEachAllocation(const Set& start, const std::function<void(Set&)>& op, const Model& expected)
{
    for (int n = 1;; ++n) {
        // Copied afresh in each round and before the hook is armed, so n counts the allocations of
        // op alone and no round sees an earlier one's damage.
        Set s(start);
        bool threw = false;
        {
            Kova::Tirsel::Zel::Testing::FailingAllocation fail(n);
            try {
                op(s);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        if (!threw) {
            // An operation that throws for n = 1, 2 and 3 completes at n = 4 and returns 3. One
            // that absorbs a failure itself also ends here and must give the full result.
            EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(s, expected))
                << "completed after " << n - 1 << " failures";
            return n - 1;
        }
        Model now = modelOf(s);
        // A failed allocation may leave bounds wider than their children.
        const std::string fault = Kova::Tirsel::Zel::Testing::modelFault(s, now, false);
        EXPECT_EQ("", fault) << "allocation " << n << " failed\n" << s.toString();
        // Stops at the first fault, as further steps on a broken tree would tell nothing more.
        if (!fault.empty()) return n;
        // Still usable afterwards.
        s.add(box({2, 2}, {9, 5}));
        now.add(box({2, 2}, {9, 5}));
        s.remove(box({4, 0}, {6, 20}));
        now.remove(box({4, 0}, {6, 20}));
        EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(s, now, false)) << "allocation " << n << " failed";
    }
}

TEST(IndexSetAllocationFailure, MutatingOperations)
{
    const Set plain = filled(Set(), 1, 40);
    const Set blocked = filled(Set(vec<2>({4, 4}), box({0, 0}, {16, 16})), 2, 40);
    const Set other = filled(Set(), 3, 12);
    const Set otherBlocked = filled(Set(vec<2>({2, 2}), box({0, 0}, {8, 8})), 4, 10);

    struct Case
    {
        const char* name;
        std::function<void(Set&)> op;
        std::function<void(Model&)> model;
    };
    // No edge of this box is a multiple of 4, so on the 4 by 4 partition it cuts through cells
    // instead of covering whole ones.
    const Range cut = box({3, 3}, {12, 11});
    const std::vector<Case> cases = {
        {"remove box", [&](Set& s) { s.remove(cut); }, [&](Model& m) { m.remove(cut); }},
        {"remove set", [&](Set& s) { s.remove(other); }, [&](Model& m) { m.remove(modelOf(other)); }},
        {"remove blocked set", [&](Set& s) { s.remove(otherBlocked); },
         [&](Model& m) { m.remove(modelOf(otherBlocked)); }},
        {"add set", [&](Set& s) { s.add(other); }, [&](Model& m) { m.add(modelOf(other)); }},
        {"add box", [&](Set& s) { s.add(cut); }, [&](Model& m) { m.add(cut); }},
        {"add point",
         [&](Set& s) {
             s.add(vec<2>({18, 18}));
         },
         [&](Model& m) {
             m.add(box({18, 18}, {19, 19}));
         }},
        {"intersect with set", [&](Set& s) { s = s.intersection(other); },
         [&](Model& m) { m.intersect(modelOf(other)); }},
        {"intersect with box", [&](Set& s) { s = s.intersection(cut); }, [&](Model& m) { m.intersect(cut); }},
        {"clear", [&](Set& s) { s.clear(); }, [&](Model& m) { m.clear(); }},
    };
    for (const Set* start : {&plain, &blocked}) {
        for (const Case& c : cases) {
            Model expected = modelOf(*start);
            c.model(expected);
            SCOPED_TRACE(c.name);
            failEachAllocation(*start, c.op, expected);
        }
    }
}

TEST(IndexSetAllocationFailure, QueriesAndPartitions)
{
    const Set plain = filled(Set(), 5, 30);
    const Set other = filled(Set(), 6, 30);
    const bool subset = plain.isSubset(other);
    const bool equal = plain == other;
    const bool meets = plain.intersects(other);
    // Both sets are reused from round to round, so a query that fails must leave them able to give
    // the right answers in the next one.
    for (int n = 1;; ++n) {
        Kova::Tirsel::Zel::Testing::FailingAllocation fail(n);
        try {
            EXPECT_EQ(subset, plain.isSubset(other));
            EXPECT_EQ(equal, plain == other);
            EXPECT_EQ(meets, plain.intersects(other));
            break;
        } catch (const std::bad_alloc&) {
        }
    }
    EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(plain, modelOf(plain)));

    // A partition that fails part way through its construction leaks nothing.
    int failures = 0;
    // The region holds 6 by 6 = 36 cells. failures goes up only after a round that threw, so the
    // final check asks for more failing allocations than there are cells.
    for (int n = 1;; ++n, ++failures) {
        Kova::Tirsel::Zel::Testing::FailingAllocation fail(n);
        try {
            const Set s(vec<2>({2, 2}), box({0, 0}, {12, 12}));
            break;
        } catch (const std::bad_alloc&) {
        }
    }
    EXPECT_GT(failures, 36);
}

// A fresh layout that runs out of memory part way leaves the tree as it was,
// in its old storage.
TEST(IndexSetAllocationFailure, FreshLayoutKeepsTheTree)
{
    Set s = filled(Set(), 5, 60);
    const std::string image = Kova::Tirsel::Zel::Testing::treeImage(s);
    for (int n = 1;; ++n) {
        bool fired = false;
        {
            Kova::Tirsel::Zel::Testing::FailingAllocation fail(n);
            // Nothing is caught here, so the layout has to absorb the failure itself. Whether one
            // happened is read from the hook, and the first round without one ends the loop.
            IndexSetAccess<2>::node(s).layOutAfresh();
            fired = fail.fired();
        }
        ASSERT_EQ(image, Kova::Tirsel::Zel::Testing::treeImage(s)) << "allocation " << n << " failed";
        if (!fired) break;
    }
}

}
