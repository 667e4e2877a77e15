/*
 * Checks a string of fixed capacity that cuts what doesn't fit instead of failing. The tests
 * change one object step by step, so each expectation depends on the calls before it.
 */
#include "platform/shortstring.h"

#include <gtest/gtest.h>

#include <string>

using platform::ShortString;

namespace {

TEST(ShortString, CutsOnAssignmentAndAppend) {
  ShortString<5> s = "abcdefg";
  EXPECT_EQ(s.View(), "abcde");
  EXPECT_EQ(s.Len(), 5);
  s = "xy";
  EXPECT_EQ(s.View(), "xy");
  s.Append("1234");
  EXPECT_EQ(s.View(), "xy123");
  s.Append('z');
  s.AppendRepeated('-', 3);
  EXPECT_EQ(s.View(), "xy123");

  ShortString<255> big(std::string(300, 'q'));
  EXPECT_EQ(big.Len(), 255);
  ShortString<3> small = big;
  EXPECT_EQ(small.View(), "qqq");
  small = ShortString<10>("ab");
  EXPECT_EQ(small.View(), "ab");
  small.AppendRepeated('c', 5);
  EXPECT_EQ(small.View(), "abc");
  small.Cut(1);
  EXPECT_EQ(small.View(), "a");
  // A negative length empties the string.
  small.Cut(-4);
  EXPECT_TRUE(small.Empty());
}

TEST(ShortString, EmptyAndSelfTexts) {
  // An unset setting is an empty view with no data behind it.
  ShortString<10> s = std::string_view();
  EXPECT_TRUE(s.Empty());
  s.Append(std::string_view());
  s = "ab";
  s.Append(s);
  EXPECT_EQ(s.View(), "abab");
  s.Append(s);
  EXPECT_EQ(s.View(), "abababab");
  // Source and target are the same buffer, so the length to copy must be settled before the string
  // grows: 8 + 8 characters, of which 2 still fit.
  s.Append(s);  // cut to 10
  EXPECT_EQ(s.View(), "ababababab");
  s.Assign(s.Data() + 2, 4);  // from inside itself
  EXPECT_EQ(s.View(), "abab");
}

// Positions count from 1, which leaves 0 to mean not found; an empty search text gives 0 too.
// PosFrom includes its starting position and takes a start below 1 as the beginning.
TEST(ShortString, Pos) {
  ShortString<20> s = "hello world";
  EXPECT_EQ(s.Pos("hello"), 1);
  EXPECT_EQ(s.Pos("o"), 5);
  EXPECT_EQ(s.Pos("world"), 7);
  EXPECT_EQ(s.Pos("worlds"), 0);
  EXPECT_EQ(s.Pos(""), 0);
  EXPECT_EQ(s.Pos("hello world and more"), 0);
  EXPECT_EQ(s.Pos(ShortString<5>("lo w")), 4);
  EXPECT_EQ(s.PosFrom('o', 6), 8);
  EXPECT_EQ(s.PosFrom('o', 9), 0);
  EXPECT_EQ(s.PosFrom('h', -3), 1);
  EXPECT_EQ(s.At(1), 'h');
  EXPECT_TRUE(s.StartsWith("hell"));
  EXPECT_FALSE(s.StartsWith("hello world!"));
  // Bytes above 127 are characters like any other.
  ShortString<5> cp = "\xC4\xB3";
  EXPECT_EQ(cp.Pos("\xB3"), 2);
}

}  // namespace
