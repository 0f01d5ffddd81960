#ifndef ZEL_TESTS_SUPPORT_EQUALITY_GROUPS_H
#define ZEL_TESTS_SUPPORT_EQUALITY_GROUPS_H

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

// A definition and the group of definitions it must equal.
template <typename Def>
struct GroupedDef
{
    boost::shared_ptr<const Def> def;
    int group;
};

// Every pair of entries, both ways round: equal exactly when their groups
// are, and equal ones hash equally.
template <typename Def>
void expectEqualityGroups(const std::vector<GroupedDef<Def>>& defs)
{
    for (std::size_t i = 0; i < defs.size(); ++i) {
        for (std::size_t j = 0; j < defs.size(); ++j) {
            const bool equal = defs[i].group == defs[j].group;
            EXPECT_EQ(defs[i].def->equals(*defs[j].def), equal) << i << " vs " << j;
            if (equal) {
                EXPECT_EQ(defs[i].def->getHashCode(), defs[j].def->getHashCode()) << i << " vs " << j;
            }
        }
    }
}

}

#endif
