/*
 * Runs a table of tokens through ParseInteger, pinning which decimal and hexadecimal spellings it
 * accepts and where 32 bits run out.
 */
#include "core/number.h"

#include <gtest/gtest.h>

namespace rwpm {
namespace {

TEST(ParseInteger, AcceptedAndRejectedTokens) {
  struct Case {
    const char* token;
    // Empty when the token must be refused, which keeps a refusal distinct from a parsed 0.
    std::optional<int32_t> value;
  };
  // Hexadecimal digits may fill all 32 bits and are read as a signed pattern, so $FFFFFFFF gives
  // -1, while decimal 2147483648 is refused; a sign stands before the prefix, as in -$10 for -16.
  const Case cases[] = {
      {"2016", 2016},
      {"+6", 6},
      {"06", 6},
      {"-1", -1},
      {"0x7E0", 2016},
      {"0X7e0", 2016},
      {"$7E0", 2016},
      {"x7E0", 2016},
      {"X7e0", 2016},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"0x000000000000001", 1},  // leading zeros do not count against the 32 bits
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"2016abc", std::nullopt},
      {"20.16", std::nullopt},
      {"1e3", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"x", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"$-1", std::nullopt},
      {"0x$1", std::nullopt},
      {"$0x1", std::nullopt},
      {"$G", std::nullopt},
      {"\xc3\xa4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(ParseInteger(c.token), c.value);
  }
}

}  // namespace
}  // namespace rwpm
