/*
 * Pins the value protocol of three transform definitions: exact hash codes, clones, equality
 * within and across kinds, and input and output counts. The per-kind tests compare against literal
 * hashes, while the protocol tests reach the definitions through TransformDef pointers and so go
 * through virtual dispatch. Expected hashes are fixed numbers, so a new seed, component order or
 * mixing step shows up as a failure.
 */
#include "zel/bulkdef/entity/derived_entity_def.h"
#include "zel/bulkdef/transform/decimate_def.h"
#include "zel/bulkdef/transform/min_max_def.h"
#include "zel/bulkdef/transform/multires_def.h"

#include "support/equality_groups.h"
#include "support/fake_defs.h"
#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <climits>
#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using Testing::vec;
using Transform::DecimateDef;
using Transform::MinMaxDef;
using Transform::MultiresDef;

namespace {

TEST(DecimateDef, HashCodes)
{
    struct Case
    {
        DecimateDef def;
        int hash;
    };
    // The first two rows differ only in offset[0], 0 against 1, and expect different hashes, so
    // the offset has to enter the hash too. The last row drives negative and extreme components
    // through it.
    const std::vector<Case> cases = {
        {DecimateDef(vec({2, 2, 1, 1}), vec({0, 0, 0, 0})), 1248718039},
        {DecimateDef(vec({2, 2, 1, 1}), vec({1, 0, 0, 0})), -2140547784},
        {DecimateDef(vec({0, 0, 0, 0}), vec({0, 0, 0, 0})), -1469178983},
        {DecimateDef(vec({-1, INT_MAX, INT_MIN, 7}), vec({3, -3, 0, 1})), -967291809},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.def.getHashCode(), c.hash) << c.def.getDecimation() << " " << c.def.getOffset();
        // The temporary pointer returned by clone() lives until the end of the full expression, so
        // the hash is read before the clone is destroyed.
        EXPECT_EQ(c.def.clone()->getHashCode(), c.hash);
    }
}

TEST(MinMaxDef, HashCodes)
{
    struct Case
    {
        MinMaxDef def;
        int hash;
    };
    // Zero, negative and INT_MAX sizes are all accepted by the constructor, which stores them
    // unchecked; the hash has to be defined for each.
    const std::vector<Case> cases = {
        {MinMaxDef(vec({0, 0, 0})), 1221873086},
        {MinMaxDef(vec({4, 4, 1})), 1099941343},
        {MinMaxDef(vec({-2, 100000, INT_MAX})), 823138515},
    };
    for (const Case& c : cases) EXPECT_EQ(c.def.getHashCode(), c.hash) << c.def.getBinSize();
}

TEST(MultiresDef, HashCodesIgnoreTheName)
{
    struct Case
    {
        MultiresDef def;
        int hash;
    };
    // Rows sharing a factor share a hash whatever the name: both rows of factor 0 expect
    // 147926634, both rows of factor 2 expect 1161830876.
    const std::vector<Case> cases = {
        {MultiresDef(0, MultiresDef::Decimation), 147926634},
        {MultiresDef(0, "any other method"), 147926634},
        {MultiresDef(2, MultiresDef::Decimation), 1161830876},
        {MultiresDef(2, MultiresDef::BasicAverage), 1161830876},
        {MultiresDef(4, ""), -2119232178},
        {MultiresDef(-1, MultiresDef::FirstValid), 1788458161},
    };
    for (const Case& c : cases) EXPECT_EQ(c.def.getHashCode(), c.hash) << c.def.getFactor() << " " << c.def.getName();
}

TEST(MultiresDef, CloneKeepsTheNameAndTheConstantsHoldTheMethodNames)
{
    const MultiresDef def(3, MultiresDef::FirstValid);
    const boost::shared_ptr<TransformDef> clone = def.clone();
    // copy only borrows the object that clone owns, so clone has to stay in scope while copy is
    // used.
    const MultiresDef* copy = MultiresDef::Cast(clone.get());
    // A fatal assertion, because the lines below dereference copy.
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &def);
    EXPECT_EQ(copy->getName(), "FirstValid");
    EXPECT_EQ(copy->getFactor(), 3);
    EXPECT_STREQ(MultiresDef::Decimation, "Decimation");
    EXPECT_STREQ(MultiresDef::FirstValid, "FirstValid");
    EXPECT_STREQ(MultiresDef::BasicAverage, "BasicAverage");
}

// Transforms of every kind; entries of one group are equal, all others
// differ, in both directions, and equal ones hash equally.
TEST(TransformDefProtocol, EqualityAcrossKindsAndHashing)
{
    using Ptr = boost::shared_ptr<const TransformDef>;
    // The number after each definition is its group. Group 1 pairs an object with a clone of an
    // equal one, and group 9 pairs two method names under factor 2. Groups 4 and 5 both hold
    // nothing but zeros, yet differ because their kinds do.
    const std::vector<Testing::GroupedDef<TransformDef>> defs = {
        {Ptr(new DecimateDef(vec({2, 2, 1, 1}), vec({0, 0, 0, 0}))), 1},
        {DecimateDef(vec({2, 2, 1, 1}), vec({0, 0, 0, 0})).clone(), 1},
        {Ptr(new DecimateDef(vec({2, 2, 1, 1}), vec({1, 0, 0, 0}))), 2},
        {Ptr(new DecimateDef(vec({2, 2, 1, 2}), vec({0, 0, 0, 0}))), 3},
        {Ptr(new DecimateDef(vec({0, 0, 0, 0}), vec({0, 0, 0, 0}))), 4},
        {Ptr(new MinMaxDef(vec({0, 0, 0}))), 5},
        {Ptr(new MinMaxDef(vec({4, 4, 1}))), 6},
        {Ptr(new MinMaxDef(vec({4, 1, 4}))), 7},
        {Ptr(new MultiresDef(0, MultiresDef::Decimation)), 8},
        {Ptr(new MultiresDef(2, MultiresDef::Decimation)), 9},
        {Ptr(new MultiresDef(2, MultiresDef::BasicAverage)), 9},
        {Ptr(new MultiresDef(4, MultiresDef::Decimation)), 10},
        {Ptr(new Testing::FakeUnaryTransform(0)), 11},
    };
    Testing::expectEqualityGroups(defs);
    // These indices follow the table's order: defs[0] is a DecimateDef and defs[5] the MinMaxDef
    // of zeros. A row inserted ahead of them changes what the casts test.
    EXPECT_EQ(MinMaxDef::Cast(defs[0].def.get()), nullptr);
    EXPECT_EQ(DecimateDef::Cast(defs[5].def.get()), nullptr);
    EXPECT_EQ(MultiresDef::Cast(defs[0].def.get()), nullptr);
}

TEST(TransformDefProtocol, EveryTransformIsUnary)
{
    const DecimateDef decimate(vec({2, 2, 1, 1}), vec({0, 0, 0, 0}));
    const MinMaxDef minMax(vec({2, 2, 2}));
    const MultiresDef multires(2, MultiresDef::Decimation);
    for (const TransformDef* t : std::vector<const TransformDef*>{&decimate, &minMax, &multires}) {
        EXPECT_EQ(t->numInputs(), 1u);
        EXPECT_EQ(t->numOutputs(), 1u);
        EXPECT_NE(Transform::UnaryTransDef::Cast(t), nullptr);
        // An entity derived from the transform has to report the same single input as the
        // transform itself.
        EXPECT_EQ(Entity::DerivedEntityDef(*t).numInputs(), 1u);
    }
}

}
