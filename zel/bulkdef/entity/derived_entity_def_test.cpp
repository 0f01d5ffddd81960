#include "zel/bulkdef/entity/derived_entity_def.h"
#include "zel/bulkdef/entity/source_entity_def.h"
#include "zel/foundation/hasher.h"

#include "support/fake_defs.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using Entity::DerivedEntityDef;
using Entity::SourceEntityDef;
using Kova::Tirsel::Zel::Testing::FakeSource;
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
    EXPECT_NE(&unary.getInput(0), &input);
    EXPECT_TRUE(unary.getInput(0).equals(input));
}

TEST(DerivedEntityDef, SettingInputsChangesEqualityAndHash)
{
    DerivedEntityDef a(FakeTransform("t", 2));
    DerivedEntityDef b(FakeTransform("t", 2));
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.getHashCode(), FakeTransform("t", 2).getHashCode());

    const SourceEntityDef input(FakeSource("x"));
    a.setInput(1, input);
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(b.equals(a));
    // Seeded with the transform's hash, then each set input's hash in slot
    // order; empty slots are skipped.
    const int expected = Hasher(static_cast<unsigned>(FakeTransform("t", 2).getHashCode()))(
        static_cast<unsigned>(input.getHashCode()));
    EXPECT_EQ(a.getHashCode(), expected);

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
    DerivedEntityDef def(FakeUnaryTransform(1));
    const SourceEntityDef input(FakeSource("a"));
    struct Case { std::function<void()> call; const std::type_info& type; std::string message; };
    const std::vector<Case> cases = {
        {[&] { def.getInput(1); }, typeid(std::invalid_argument), "[DerivedEntityDef::getInput] Index is out of range."},
        {[&] { def.getInput(0); }, typeid(std::exception), "[DerivedEntityDef::getInput] Input entity is not set."},
        {[&] { def.getInputPtr(1); }, typeid(std::invalid_argument), "[DerivedEntityDef::getInputPtr] Index is out of range."},
        {[&] { def.setInput(1, input); }, typeid(std::invalid_argument), "[DerivedEntityDef::setInput] Index is out of range."},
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
    EXPECT_EQ(def.numInputs(), 1u);
    EXPECT_FALSE(def.getInputPtr(0));
}

}
