/*
 * Pins down the slot handling, copying, equality, hashing and destruction of derived definitions,
 * with fakes standing in for real sources and transforms. Small cases are asserted by hand; larger
 * ones come from randomDefinitions, whose results are held against the plain recursive modelEquals
 * and modelHash. CountingTransform bounds the work of one equality test or hash through counters
 * shared by its clones, so they are zeroed before a measured call. The helper derivations builds
 * the regular chains and diamonds for those bounds and for the depth test.
 */
#include "zel/bulkdef/entity/derived_entity_def.h"
#include "zel/bulkdef/entity/source_entity_def.h"
#include "zel/foundation/hasher.h"

#include "support/fake_defs.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using Entity::DerivedEntityDef;
using Entity::SourceEntityDef;
using Kova::Tirsel::Zel::Testing::FakeSource;
using Kova::Tirsel::Zel::Testing::FakeSubSource;
using Kova::Tirsel::Zel::Testing::FakeTransform;
using Kova::Tirsel::Zel::Testing::FakeUnaryTransform;

namespace {

TEST(DerivedEntityDef, SlotsFollowTheTransform)
{
    const DerivedEntityDef two(FakeTransform("t", 2));
    EXPECT_EQ(two.numInputs(), 2u);
    EXPECT_FALSE(two.getInputPtr(0));
    EXPECT_FALSE(two.getInputPtr(1));

    const SourceEntityDef input(FakeSource("a"));
    const DerivedEntityDef unary(FakeUnaryTransform(2), input);
    EXPECT_EQ(unary.numInputs(), 1u);
    // setInput stores a clone, so the address differs while the value stays equal.
    EXPECT_NE(&unary.getInput(0), &input);
    EXPECT_TRUE(unary.getInput(0).equals(input));
}

TEST(DerivedEntityDef, SettingInputsChangesEqualityAndHash)
{
    DerivedEntityDef a(FakeTransform("t", 2));
    DerivedEntityDef b(FakeTransform("t", 2));
    EXPECT_TRUE(a.equals(b));
    // With both slots empty nothing is fed to the hasher, so the code is just the seed taken from
    // the transform.
    EXPECT_EQ(a.getHashCode(), FakeTransform("t", 2).getHashCode());

    const SourceEntityDef input(FakeSource("x"));
    a.setInput(1, input);
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(b.equals(a));
    // Seeded with the transform's hash, then each set input's hash in slot
    // order; empty slots are skipped.
    const int expected =
        Hasher(static_cast<unsigned>(FakeTransform("t", 2).getHashCode()))(static_cast<unsigned>(input.getHashCode()));
    EXPECT_EQ(a.getHashCode(), expected);

    // This input is a different object of equal value, so compare cannot settle the slot by
    // pointer and has to ask equals.
    b.setInput(1, SourceEntityDef(FakeSource("x")));
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.getHashCode(), b.getHashCode());

    b.setInput(0, input);
    EXPECT_FALSE(a.equals(b));
    EXPECT_NE(a.getHashCode(), b.getHashCode());
}

TEST(DerivedEntityDef, ClonesShareTheTransformAndInputs)
{
    const DerivedEntityDef def(FakeUnaryTransform(4), SourceEntityDef(FakeSource("a")));
    const boost::shared_ptr<EntityDef> clone = def.clone();
    const DerivedEntityDef* c = DerivedEntityDef::Cast(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->transformPtr(), def.transformPtr());
    EXPECT_EQ(c->getInputPtr(0), def.getInputPtr(0));
    EXPECT_TRUE(c->equals(def));
}

TEST(DerivedEntityDef, BadSlotsThrow)
{
    // The single slot stays empty, so index 0 reaches the empty-slot error and index 1 the range
    // error.
    DerivedEntityDef def(FakeUnaryTransform(1));
    const SourceEntityDef input(FakeSource("a"));
    struct Case
    {
        std::function<void()> call;
        // Names the catch branch expected below rather than the dynamic type: std::exception
        // stands for an error that is not an invalid_argument. The reference stays valid because
        // typeid results live until the program ends.
        const std::type_info& type;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { def.getInput(1); }, typeid(std::invalid_argument),
         "[DerivedEntityDef::getInput] Index is out of range."},
        {[&] { def.getInput(0); }, typeid(std::exception), "[DerivedEntityDef::getInput] Input entity is not set."},
        {[&] { def.getInputPtr(1); }, typeid(std::invalid_argument),
         "[DerivedEntityDef::getInputPtr] Index is out of range."},
        {[&] { def.setInput(1, input); }, typeid(std::invalid_argument),
         "[DerivedEntityDef::setInput] Index is out of range."},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.type, typeid(std::invalid_argument)) << c.message;
            EXPECT_EQ(e.what(), c.message);
        } catch (const std::exception& e) {
            EXPECT_EQ(c.type, typeid(std::exception)) << c.message;
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // setInput checks the index before it writes, so the failed call left the slot count and the
    // empty slot as they were.
    EXPECT_EQ(def.numInputs(), 1u);
    EXPECT_FALSE(def.getInputPtr(0));
}

// A host's derived definition that equals only definitions of its own class
// (so its equality with a plain derived definition fails in one direction).
class OneWayDerived : public DerivedEntityDef
{
public:
    using DerivedEntityDef::DerivedEntityDef;

protected:
    // The plain class accepts this one through its Cast, so only this side refuses a mixed pair.
    // It also makes the library's walk leave its own stack and go through equals, since exactly
    // matches the plain class alone.
    bool compare(const EntityDef& o) const override
    {
        return dynamic_cast<const OneWayDerived*>(&o) != nullptr && DerivedEntityDef::compare(o);
    }
    // Without this override a clone made by setInput would be a plain DerivedEntityDef and lose
    // the one-way compare.
    EntityDef* makeClone() const override { return new OneWayDerived(*this); }
};

// The equality and hash of Part 2.101 written out literally, recursion and
// all: the reference the library's walks must agree with.
bool modelEquals(const EntityDef& a, const EntityDef& b);

// One direction only; modelEquals supplies the other. An a that is not a source must be a derived
// definition, because da is used without a null check.
bool modelCompare(const EntityDef& a, const EntityDef& b)
{
    if (const SourceEntityDef* sa = SourceEntityDef::Cast(&a)) {
        const SourceEntityDef* sb = SourceEntityDef::Cast(&b);
        return sb != nullptr && sa->source().equals(sb->source());
    }
    if (dynamic_cast<const OneWayDerived*>(&a) != nullptr && dynamic_cast<const OneWayDerived*>(&b) == nullptr)
        return false;
    const DerivedEntityDef* da = DerivedEntityDef::Cast(&a);
    const DerivedEntityDef* db = DerivedEntityDef::Cast(&b);
    if (db == nullptr || !da->transform().equals(db->transform()) || da->numInputs() != db->numInputs()) return false;
    for (unsigned i = 0; i < da->numInputs(); ++i) {
        const boost::shared_ptr<const EntityDef> x = da->getInputPtr(i), y = db->getInputPtr(i);
        // Covers the same object in both slots as well as two empty slots; a single empty slot
        // fails on the next line.
        if (x == y) continue;
        if (!x || !y || !modelEquals(*x, *y)) return false;
    }
    return true;
}

// Both directions revisit the inputs, so the work at least doubles with each level of distinct,
// equal inputs. Keep the model to small pools like the 30 definitions used below.
bool modelEquals(const EntityDef& a, const EntityDef& b)
{
    return modelCompare(a, b) && modelCompare(b, a);
}

int modelHash(const EntityDef& e)
{
    const DerivedEntityDef* d = DerivedEntityDef::Cast(&e);
    if (d == nullptr) return e.getHashCode();
    Hasher h(static_cast<unsigned>(d->transform().getHashCode()));
    for (unsigned i = 0; i < d->numInputs(); ++i)
        if (d->getInputPtr(i)) h(static_cast<unsigned>(modelHash(*d->getInputPtr(i))));
    return h;
}

// Random definitions that share inputs: sources of three kinds, derived
// definitions (some of the host's class above) over earlier ones, copies
// that share every input object, and empty slots. The same seed builds the
// same definitions again as distinct objects.
std::vector<boost::shared_ptr<const EntityDef>> randomDefinitions(unsigned seed, int count)
{
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<boost::shared_ptr<const EntityDef>> pool;
    for (int n = 0; n < count; ++n) {
        // Each pass appends exactly one definition, so the pool holds n entries here. Starting
        // with three sources gives the later picks something to choose from.
        const int kind = n < 3 ? 0 : pick(8);
        if (kind == 0) {
            const int source = pick(3);
            if (source == 2)
                pool.push_back(SourceEntityDef(FakeSubSource("a")).clone());
            else
                pool.push_back(SourceEntityDef(FakeSource(source == 0 ? "a" : "b")).clone());
            continue;
        }
        if (kind == 1) {
            // A copy shares the input objects of the original.
            const DerivedEntityDef* d = DerivedEntityDef::Cast(pool[pick(n)].get());
            // The exact type matters: copying a OneWayDerived through the base constructor would
            // slice it. When the pick does not fit, control falls through and a new plain
            // definition is built instead.
            if (d != nullptr && typeid(*d) == typeid(DerivedEntityDef)) {
                pool.push_back(boost::shared_ptr<const EntityDef>(new DerivedEntityDef(*d)));
                continue;
            }
        }
        const int inputs = 1 + pick(3);
        const FakeTransform transform(pick(4) == 0 ? "u" : "t", static_cast<unsigned>(inputs));
        std::unique_ptr<DerivedEntityDef> d(kind == 2 ? new OneWayDerived(transform) : new DerivedEntityDef(transform));
        for (int i = 0; i < inputs; ++i) {
            // About one slot in six stays empty. The others draw on the latest six entries, so for
            // n = 10 the index runs from 4 to 9, which makes deep graphs. setInput clones the
            // entry, so sharing starts with the inputs of that clone.
            if (pick(6) != 0) d->setInput(static_cast<unsigned>(i), *pool[n - 1 - pick(std::min(n, 6))]);
        }
        pool.push_back(boost::shared_ptr<const EntityDef>(d.release()));
    }
    return pool;
}

TEST(DerivedEntityDef, EqualityAndHashAgreeWithTheModel)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const auto a = randomDefinitions(seed, 30);
        const auto b = randomDefinitions(seed, 30);
        int equalPairs = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->getHashCode(), modelHash(*a[i])) << seed << ": " << i;
            for (std::size_t j = 0; j < b.size(); ++j) {
                const bool expected = modelEquals(*a[i], *b[j]);
                equalPairs += expected ? 1 : 0;
                // Nothing is shared between the two pools, so here equality has to be found by
                // value.
                ASSERT_EQ(a[i]->equals(*b[j]), expected) << seed << ": " << i << " vs " << j;
                ASSERT_EQ(b[j]->equals(*a[i]), expected) << seed << ": " << j << " vs " << i;
                // Within one pool, definitions may hold the same input objects, which exercises
                // the pointer shortcut and the pairs already decided.
                ASSERT_EQ(a[i]->equals(*a[j]), modelEquals(*a[i], *a[j])) << seed << ": " << i << " vs " << j;
            }
        }
        // Definition i of one pool equals definition i of the other, which gives 30 pairs; copies
        // can add more.
        EXPECT_GE(equalPairs, 30) << "the twins at least";
    }
}

// A transform that counts the calls of its compare and getHashCode.
class CountingTransform : public Transform::UnaryTransDef
{
public:
    explicit CountingTransform(int* compares, int* hashes, unsigned inputs = 1)
        : compares_(compares),
          hashes_(hashes),
          inputs_(inputs)
    {
    }

    unsigned numInputs() const override { return inputs_; }
    int getHashCode() const override
    {
        ++*hashes_;
        // A constant keeps the hash codes of equal transforms equal, as compare accepts any
        // CountingTransform.
        return 5;
    }

protected:
    bool compare(const TransformDef& o) const override
    {
        ++*compares_;
        return dynamic_cast<const CountingTransform*>(&o) != nullptr;
    }
    TransformDef* makeClone() const override { return new CountingTransform(*this); }

private:
    // Pointers, because definitions store clones of the transform and all clones must add to the
    // same counters, which have to outlive them.
    int* compares_;
    int* hashes_;
    unsigned inputs_;
};

// depth derivations over a source of the given name, each level feeding the
// level below into every slot of the transform (with two slots, a diamond).
DerivedEntityDef derivations(const TransformDef& transform, const char* name, int depth)
{
    DerivedEntityDef def(transform);
    const SourceEntityDef source{FakeSource(name)};
    for (unsigned i = 0; i < def.numInputs(); ++i) def.setInput(i, source);
    // def already counts as the first level, so the loop adds depth - 1 more.
    for (int level = 1; level < depth; ++level) {
        DerivedEntityDef next(transform);
        // Each slot gets its own clone of def, but the clones share def's inputs. Cloning is
        // therefore shallow, and building stays linear in depth.
        for (unsigned i = 0; i < next.numInputs(); ++i) next.setInput(i, def);
        def = next;
    }
    return def;
}

TEST(DerivedEntityDef, EachPairIsDecidedAndEachInputHashedOnce)
{
    int compares = 0, hashes = 0;
    const int depth = 20;
    for (unsigned slots : {1u, 2u}) {
        const CountingTransform transform(&compares, &hashes, slots);
        const DerivedEntityDef a = derivations(transform, "a", depth);
        const DerivedEntityDef b = derivations(transform, "a", depth);
        const DerivedEntityDef c = derivations(transform, "b", depth);
        compares = 0;
        // For one slot, 20 pairs cost 40 calls and the second direction of the top pair 2 more,
        // exactly the bound of 42. For two slots, the top pair and 2 pairs on each of 19 levels
        // give 80 of 84.
        EXPECT_TRUE(a.equals(b));
        // Two compare calls for each pair of transforms, and the top pair is
        // compared in both directions. Before, each level doubled the work.
        EXPECT_LE(compares, 2 * slots * (depth + 1)) << slots;
        compares = 0;
        // The sources differ at the very bottom, so the walk goes down all levels before it finds
        // the difference and passes it back up.
        EXPECT_FALSE(c.equals(a));
        EXPECT_LE(compares, 2 * slots * (depth + 1)) << slots;

        hashes = 0;
        // Two definitions are hashed, hence the factor 2. With two slots each has 1 + 2 * 19 = 39
        // derived objects, 78 calls in all, where an unshared walk would make 2^20 - 1 for each
        // definition.
        EXPECT_EQ(a.getHashCode(), b.getHashCode());
        EXPECT_LE(hashes, 2 * static_cast<int>(slots) * (depth + 1)) << slots;
    }
}

TEST(DerivedEntityDef, ChainsOfAnyLengthNeedNoRecursion)
{
    // Hash, equality and destruction of 200,000 derivations: walks that
    // recursed along the chain ran out of stack.
    const FakeUnaryTransform transform(3);
    const int depth = 200000;
    {
        const DerivedEntityDef a = derivations(transform, "a", depth);
        const DerivedEntityDef b = derivations(transform, "a", depth);
        // The temporary dies at the end of this statement, leaving the clone to keep the shared
        // inputs alive.
        const boost::shared_ptr<EntityDef> c = derivations(transform, "b", depth).clone();
        EXPECT_TRUE(a.equals(b));
        EXPECT_TRUE(b.equals(a));
        EXPECT_FALSE(a.equals(*c));
        EXPECT_EQ(a.getHashCode(), b.getHashCode());
        EXPECT_NE(a.getHashCode(), c->getHashCode());
    }
    // A chain that only a shared pointer holds goes with it.
    boost::shared_ptr<const EntityDef> held = derivations(transform, "a", depth).clone();
    // held is the last owner, so the whole chain is destroyed in this call.
    held.reset();
}

}
