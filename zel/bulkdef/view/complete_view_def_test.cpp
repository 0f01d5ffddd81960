/*
 * Checks that the shared identity view is one object and that separately made instances and clones
 * compare equal to it.
 */
#include "zel/bulkdef/view/complete_view_def.h"

#include <gtest/gtest.h>

using namespace Kova::Tirsel::Zel::BulkDef;
using View::CompleteViewDef;

namespace {

TEST(CompleteViewDef, OneSharedInstanceEqualToEveryCompleteView)
{
    const boost::shared_ptr<const CompleteViewDef>& first = CompleteViewDef::Instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(CompleteViewDef::Instance().get(), first.get());
    EXPECT_EQ(first->getHashCode(), 27);

    const CompleteViewDef other;
    EXPECT_TRUE(first->equals(other));
    const boost::shared_ptr<ViewDef> clone = other.clone();
    // A clone has to keep its dynamic type, not just compare equal.
    EXPECT_NE(CompleteViewDef::Cast(clone.get()), nullptr);
    EXPECT_TRUE(clone->equals(*first));
}

}
