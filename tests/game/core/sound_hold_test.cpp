/*
 * Checks how SoundHold tokens close and reopen the gate that IEntity::soundEnabled reports. Holds
 * are counted by reason, and the gate opens once none is left. Take and Release must alternate on
 * a token, and its destructor gives back a hold still in force.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Check.h"
#include "game/core/IEntity.h"
#include "game/core/SoundHold.h"

namespace {

using Core::SoundHold;
using Core::SoundHoldReason;
using Core::Enitites::IEntity;

TEST(SoundHoldTest, EachTokenCountsOnceAndTheDestructorGivesItBack) {
    ASSERT_TRUE(IEntity::soundEnabled);
    auto advert = std::make_unique<SoundHold>(SoundHoldReason::Advert);
    // Later creates the token without taking it, so the gate is closed by the advert alone until
    // Take is called.
    SoundHold page(SoundHoldReason::PageShown, SoundHold::Now::Later);
    EXPECT_FALSE(IEntity::soundEnabled);
    page.Take();
    EXPECT_EQ(SoundHold::Held(SoundHoldReason::Advert), 1);
    EXPECT_EQ(SoundHold::Held(SoundHoldReason::PageShown), 1);
    advert.reset();  // still held: the destructor gives it back
    EXPECT_FALSE(IEntity::soundEnabled);
    page.Release();
    EXPECT_TRUE(IEntity::soundEnabled);
    page.Take();
    page.Release();  // a token can be taken again once given back
    EXPECT_TRUE(SoundHold::Open());
}

TEST(SoundHoldDeathTest, GivingBackTwiceOrTakingTwiceStopsTheProgram) {
    if (!engine::detail::ChecksStop()) GTEST_SKIP() << "a build without checks only logs";
    // This style runs the dying statement in a newly started copy of the test program, so this
    // process's hold counts stay untouched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SoundHold hold(SoundHoldReason::Restore);
            hold.Release();
            hold.Release();
        },
        "sound hold given back twice");
    EXPECT_DEATH(
        {
            SoundHold hold(SoundHoldReason::Restore);
            hold.Take();
        },
        "sound hold taken twice");
    EXPECT_TRUE(SoundHold::Open());
}

}  // namespace
