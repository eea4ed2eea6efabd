/*
 * Checks that the filter acts as a set of ids: it matches nothing while empty, holds a repeated id
 * once and ignores the removal of an absent one.
 */
#include <gtest/gtest.h>

#include "game/core/ID.h"
#include "game/core/IFilter.h"

using Core::ID_Supermarket;
using Core::IFilter;

TEST(IFilter, HasSetSemantics) {
    IFilter f;
    for (int id = -1; id <= 42; ++id)
        EXPECT_FALSE(f.IsMatch(id));
    EXPECT_TRUE(f.IsEmpty());
    f.AddInteractors({ID_Supermarket::BAG, ID_Supermarket::BAG, ID_Supermarket::GROUND});
    // One removal is enough for an id added twice.
    f.RemoveInteractors({ID_Supermarket::BAG});
    EXPECT_FALSE(f.IsMatch(ID_Supermarket::BAG));
    f.RemoveInteractors({ID_Supermarket::CANDY});  // absent: nothing changes
    EXPECT_TRUE(f.IsMatch(ID_Supermarket::GROUND));
    EXPECT_EQ(f.interactors.size(), 1u);
    f.Reset();
    EXPECT_TRUE(f.IsEmpty());
}
