/*
 * Pins down the conversion between a byte and its binary digits: one test takes all 256 values
 * there and back, the other gives BinToInt strings of lengths that IntToBin doesn't make.
 */
#include "core/radar_unit_1.h"

#include <gtest/gtest.h>

namespace rwpm {
namespace {

using Radar_Unit_1::BinToInt;
using Radar_Unit_1::IntToBin;

TEST(IntToBin, EightDigitsMostSignificantFirst) {
  EXPECT_EQ(IntToBin(0), "00000000");
  EXPECT_EQ(IntToBin(5), "00000101");
  EXPECT_EQ(IntToBin(255), "11111111");
  EXPECT_EQ(IntToBin(128), "10000000");
  // An int, since a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(BinToInt(IntToBin(static_cast<uint8_t>(v))), v);
  }
}

// Weights double from 1 at the last character to 2048 at the twelfth from the end: "1x1 1" is 16 +
// 4 + 1 = 21.
TEST(BinToInt, WeighsTheLastTwelveCharactersAndOnlyOnes) {
  struct Case {
    const char* svalue;
    int32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"12", 2},  // "2" adds nothing
      {"101", 5},
      {"1111111111111", 4095},  // 13 ones: the thirteenth from the end adds nothing
      {"100000000000", 2048},
      {"1000000000000", 0},
      {"1x1 1", 21},  // any character but "1" counts as a 0
      {"000000000001", 1},
      {"111111111111111111111111111111111111", 4095},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BinToInt(c.svalue), c.value) << '"' << c.svalue << '"';
  }
}

}  // namespace
}  // namespace rwpm
