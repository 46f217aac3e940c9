// The console's code pages: what a German console (850) and a redirected stream (1252) get from
// the program's UTF-8, and what typed bytes become. Under wine there is no console to test the
// choice of page with; the pages themselves are tested here.
#include <gtest/gtest.h>

#include "platform/win32_text.h"

namespace rwpm {
namespace {

using win32::CodePageDecoder;
using win32::Utf8ToCodePage;

TEST(CodePages, ProgramTextInTheConsolesPage) {
  const std::string text = "bin\xc3\xa4r f\xc3\xbcr m\xc3\xb6" "chten \xe2\x82\xac";  // "binär für möchten €"
  struct Case {
    unsigned page;
    std::string expected;
  };
  const Case cases[] = {
      {850, "bin\x84r f\x81r m\x94" "chten ?"},   // a German console: no euro sign
      {1252, "bin\xe4r f\xfcr m\xf6" "chten \x80"},  // redirected under German settings
      {65001, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Utf8ToCodePage(text, c.page), c.expected);
  }
  // A character the page lacks is its default character, not a look-alike: "Łódź" is not "Lodz".
  EXPECT_EQ(Utf8ToCodePage("\xc5\x81\xc3\xb3" "d\xc5\xba", 1252), "?\xf3" "d?");
  EXPECT_EQ(Utf8ToCodePage("a\xff" "b", 1252), "a?b");  // broken UTF-8 is such a character
}

TEST(CodePages, TypedBytesDecodedFromTheInputPage) {
  struct Case {
    unsigned page;
    std::string typed;
    std::string utf8;
  };
  const Case cases[] = {
      {850, "d:\\M\x81ller\\\r\n", "d:\\M\xc3\xbcller\\\r\n"},
      {1252, "d:\\M\xfcller\\\r\n", "d:\\M\xc3\xbcller\\\r\n"},
      {850, "2016\x1a", "2016\x1a"},   // Ctrl+Z stays the byte that ends the input
      {1252, "2016\x1a", "2016\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    CodePageDecoder decoder(c.page);
    EXPECT_EQ(decoder.Decode(c.typed) + decoder.Finish(), c.utf8);
  }
}

TEST(CodePages, CharacterSplitBetweenReadsWaitsForItsRest) {
  // UTF-8 "ü" and Shift-JIS "日" (0x93 0xFA) arriving one byte per read.
  struct Case {
    unsigned page;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {65001, "M\xc3\xbcller", "M\xc3\xbcller"},
      {932, "a\x93\xfa" "b", "a\xe6\x97\xa5" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    CodePageDecoder decoder(c.page);
    std::string out;
    for (char byte : c.bytes) out += decoder.Decode(std::string_view(&byte, 1));
    EXPECT_EQ(out + decoder.Finish(), c.utf8);
  }
  // Cut off by the end of the input: the lone lead byte is decoded as what it is.
  CodePageDecoder decoder(932);
  EXPECT_EQ(decoder.Decode("a\x93"), "a");
  EXPECT_FALSE(decoder.Finish().empty());
}

}  // namespace
}  // namespace rwpm
