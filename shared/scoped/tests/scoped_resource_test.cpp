// The owner of handles: what it gives back, when, and what it hands over.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "shared/scoped/scoped_resource.h"

namespace {

// Descriptor-like values: -1 is "none", every close is recorded.
std::vector<int> g_closed;

// Valid refuses every negative value, not just the -1 that None returns; this lets a test store -7
// without its being held.
struct DescriptorTraits {
  static int None() { return -1; }
  static bool Valid(int value) { return value >= 0; }
  static void Close(int value) { g_closed.push_back(value); }
};
using ScopedDescriptor = ScopedResource<DescriptorTraits>;

class ScopedResourceTest : public ::testing::Test {
 protected:
  // g_closed is shared by all tests here, so closes left from an earlier one would spoil the
  // comparisons.
  void SetUp() override { g_closed.clear(); }
};

TEST_F(ScopedResourceTest, ClosesWhatItHoldsOnceWhenItGoes) {
  {
    ScopedDescriptor none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.get(), -1);
    ScopedDescriptor zero(0);
    EXPECT_TRUE(zero.valid()) << "0 is a value here, not none";
    ScopedDescriptor five(5);
    EXPECT_TRUE(static_cast<bool>(five));
  }
  EXPECT_EQ(g_closed, (std::vector<int>{5, 0})) << "closed in reverse order, none never";
}

TEST_F(ScopedResourceTest, ResetClosesTheOldValueAndReleaseHandsItOver) {
  ScopedDescriptor held(3);
  held.Reset(4);
  EXPECT_EQ(g_closed, (std::vector<int>{3}));
  EXPECT_EQ(held.get(), 4);
  EXPECT_EQ(held.Release(), 4);
  EXPECT_FALSE(held.valid());
  held.Reset();
  EXPECT_EQ(g_closed, (std::vector<int>{3})) << "a released value is the caller's";
  // Reset stores -7 even though it is invalid, and the next Reset finds nothing to close.
  held.Reset(-7);
  EXPECT_FALSE(held.valid()) << "what the traits call invalid is not held";
  held.Reset();
  EXPECT_EQ(g_closed, (std::vector<int>{3}));
}

TEST_F(ScopedResourceTest, MovingPassesOwnershipAndClosesWhatTheTargetHeld) {
  ScopedDescriptor first(1);
  ScopedDescriptor second(std::move(first));
  // Reading the moved-from object is intended: the move leaves None in it, so its destructor
  // closes nothing.
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(second.get(), 1);
  ScopedDescriptor third(2);
  // The target closes its 2 before it takes over the 1.
  third = std::move(second);
  EXPECT_EQ(g_closed, (std::vector<int>{2}));
  EXPECT_EQ(third.get(), 1);
  ScopedDescriptor& alias = third;
  // Without the self check in the assignment, Reset would close 1 and the exchange would then pick
  // up -1.
  third = std::move(alias);
  EXPECT_EQ(third.get(), 1) << "moving onto itself keeps the value";
  // 1 is not in the list yet, as third closes it on leaving the test, after this check.
  EXPECT_EQ(g_closed, (std::vector<int>{2}));
}

}  // namespace
