/*
 * Checks how a source entity definition owns its source: construction, setSource and clone() each
 * produce a separate source object, while the copy constructor shares one. The checks compare
 * addresses for identity and use equals for value.
 */
#include "zel/bulkdef/entity/source_entity_def.h"

#include "support/fake_defs.h"

#include <gtest/gtest.h>

using namespace Kova::Tirsel::Zel::BulkDef;
using Entity::SourceEntityDef;
using Kova::Tirsel::Zel::Testing::FakeSource;

namespace {

TEST(SourceEntityDef, StoresAClonedSourceAndHashesLikeIt)
{
    const FakeSource a("a");
    SourceEntityDef def(a);
    EXPECT_NE(&def.source(), &a);
    EXPECT_TRUE(def.source().equals(a));
    EXPECT_EQ(def.getHashCode(), a.getHashCode());

    def.setSource(FakeSource("b"));
    EXPECT_TRUE(def.source().equals(FakeSource("b")));
    EXPECT_EQ(def.getHashCode(), FakeSource("b").getHashCode());
}

TEST(SourceEntityDef, CopiesShareTheSourceAndClonesCloneIt)
{
    const SourceEntityDef def(FakeSource("a"));
    const SourceEntityDef copy(def);
    EXPECT_EQ(copy.sourcePtr(), def.sourcePtr());

    const boost::shared_ptr<EntityDef> clone = def.clone();
    // clone() returns the base type, so Cast is needed to reach sourcePtr() for the address
    // comparison below.
    const SourceEntityDef* c = SourceEntityDef::Cast(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->sourcePtr(), def.sourcePtr());
    EXPECT_TRUE(c->equals(def));
}

}
