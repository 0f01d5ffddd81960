/*
 * Checks the protocol that source and derived entity definitions share: two-sided equality,
 * hashing, cloning and Cast. A table of definitions with group numbers drives the equality test,
 * and the remaining tests cover casts to the wrong class and the exception of a source that has no
 * text.
 */
#include "zel/bulkdef/entity/derived_entity_def.h"
#include "zel/bulkdef/entity/source_entity_def.h"

#include "support/equality_groups.h"
#include "support/fake_defs.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <vector>

using namespace Kova::Tirsel::Zel::BulkDef;
using Entity::DerivedEntityDef;
using Entity::SourceEntityDef;
using Kova::Tirsel::Zel::Testing::expectEqualityGroups;
using Kova::Tirsel::Zel::Testing::FakeSource;
using Kova::Tirsel::Zel::Testing::FakeSubSource;
using Kova::Tirsel::Zel::Testing::FakeTransform;
using Kova::Tirsel::Zel::Testing::FakeUnaryTransform;
using Kova::Tirsel::Zel::Testing::GroupedDef;

namespace {

// Definitions of both entity classes; entries with the same group are equal,
// all others differ. Equality must agree in both directions and equal
// definitions must hash equally.
TEST(EntityDefProtocol, EqualityAcrossClassesAndHashing)
{
    const SourceEntityDef fromA(FakeSource("a"));
    const DerivedEntityDef unsetUnary(FakeUnaryTransform(2));
    // Group 6 pairs two derived definitions whose inputs are separate but equal objects, so inputs
    // must be compared by value, not by address. Groups 4 and 6 use the same transform and differ
    // only in whether an input is given. Group 3 has the text of group 1 but another source class,
    // so the text alone must not decide equality.
    const std::vector<GroupedDef<EntityDef>> defs = {
        {fromA.clone(), 1},
        {boost::shared_ptr<const EntityDef>(new SourceEntityDef(FakeSource("a"))), 1},
        {boost::shared_ptr<const EntityDef>(new SourceEntityDef(FakeSource("b"))), 2},
        {boost::shared_ptr<const EntityDef>(new SourceEntityDef(FakeSubSource("a"))), 3},
        {unsetUnary.clone(), 4},
        {boost::shared_ptr<const EntityDef>(new DerivedEntityDef(FakeUnaryTransform(2))), 4},
        {boost::shared_ptr<const EntityDef>(new DerivedEntityDef(FakeUnaryTransform(3))), 5},
        {boost::shared_ptr<const EntityDef>(new DerivedEntityDef(FakeUnaryTransform(2), fromA)), 6},
        {boost::shared_ptr<const EntityDef>(
             new DerivedEntityDef(FakeUnaryTransform(2), SourceEntityDef(FakeSource("a")))),
         6},
        {boost::shared_ptr<const EntityDef>(
             new DerivedEntityDef(FakeUnaryTransform(2), SourceEntityDef(FakeSource("b")))),
         7},
        {boost::shared_ptr<const EntityDef>(new DerivedEntityDef(FakeTransform("t", 2))), 8},
    };
    expectEqualityGroups(defs);
}

TEST(EntityDefProtocol, CastYieldsNullForAnotherKind)
{
    const SourceEntityDef s(FakeSource("a"));
    const DerivedEntityDef d(FakeUnaryTransform(1));
    EXPECT_EQ(SourceEntityDef::Cast(&s), &s);
    EXPECT_EQ(SourceEntityDef::Cast(&d), nullptr);
    EXPECT_EQ(DerivedEntityDef::Cast(&d), &d);
    EXPECT_EQ(DerivedEntityDef::Cast(&s), nullptr);
    // A null pointer must give null, the result dynamic_cast has for one.
    EXPECT_EQ(DerivedEntityDef::Cast(nullptr), nullptr);

    const FakeUnaryTransform unary(1);
    const FakeTransform binary("t", 2);
    EXPECT_EQ(Transform::UnaryTransDef::Cast(&unary), &unary);
    EXPECT_EQ(Transform::UnaryTransDef::Cast(&binary), nullptr);
    EXPECT_EQ(unary.numInputs(), 1u);
    EXPECT_EQ(unary.numOutputs(), 1u);
}

TEST(EntityDefProtocol, SourceWithoutTextThrowsTheDefaultMessage)
{
    try {
        FakeSource("a").toString();
        // Reached only if toString returns normally; FAIL() then records a failure and leaves the
        // test function.
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "[SourceDef::toString] Default implementation not supported.");
    }
}

}
