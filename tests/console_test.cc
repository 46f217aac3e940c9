/*
 * Scripted input runs through a FakeConsoleIo into a Console, and the checks cover what its reads
 * return, the EInOutError they raise and the bytes its writes leave behind. Consecutive reads
 * share one input position, so a second read shows how much the first consumed. Planted error
 * codes stand for a failing device.
 */
#include "session/console.h"

#include <gtest/gtest.h>

#include "core/failure.h"
#include "support/fake_console.h"

namespace rwpm {
namespace {

using test::FakeConsoleIo;

// A number read, then a path read of the line after it, as the dialogue reads them.
TEST(ReadNumber, ReadsAsTheDialogueDoes) {
  struct Case {
    const char* name;
    std::string input;
    uint16_t value;
    std::string next_line;
  };
  // Values keep their low 16 bits: 67552 - 65536 = 2016, and -1 gives 65535. $7E0 is 7 * 256 + 14
  // * 16 = 2016. A token of 32 characters counts in full, but after 40 zeros the digits 2016 no
  // longer do. Some literals are split because a hex escape would swallow the digits after it.
  const Case cases[] = {
      {"plain", "2016\n6\n", 2016, "6"},
      {"CR LF", "2016\r\n6\r\n", 2016, "6"},
      {"empty lines and blanks first", "\n\n  \t\r\n  2016  \n6\n", 2016, "6"},
      {"two numbers on one line", "2016 6 1\n7\n", 2016, "7"},
      {"low 16 bits", "65537\n", 1, ""},
      {"low 16 bits of 67552", "67552\n", 2016, ""},
      {"minus one", "-1\n", 65535, ""},
      {"hexadecimal", "$7E0\n", 2016, ""},
      {"no line end", "2016", 2016, ""},
      {"end of input", "", 0, ""},
      {"only blank lines", "\n \n", 0, ""},
      {"40 zeros then 2016", std::string(40, '0') + "2016\n5\n", 0, "5"},
      {"32 characters", std::string(28, '0') + "2016\n", 2016, ""},
      {"Ctrl+Z ends the input", "\x1a" "2016\n", 0, ""},
      {"Ctrl+Z ends the token", "20\x1a" "16\n", 20, ""},
      {"control characters are blanks", "\x01\x1f" "12\x02" "34\n", 12, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleIo io(c.input, 3);  // reads in small chunks, so a token can straddle two
    Console con(io, ConsoleEncoding::Utf8());
    EXPECT_EQ(con.ReadNumber(), c.value);
    EXPECT_EQ(con.ReadPath(), c.next_line);
  }
}

TEST(ReadNumber, NoNumberFailsAfterTheLineIsDiscarded) {
  for (const char* input : {"2016abc\n7\n", "20.16\n7\n", "1e3 x\n7\n", "-\n7\n", "$\n7\n"}) {
    SCOPED_TRACE(input);
    FakeConsoleIo io(input);
    Console con(io, ConsoleEncoding::Utf8());
    try {
      con.ReadNumber();
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 106);
      EXPECT_EQ(e.Message, "Ungültige numerische Eingabe");
    }
    EXPECT_EQ(con.ReadNumber(), 7);  // the rest of the bad line is gone
  }
}

TEST(ReadPath, KeepsTheLineAsTyped) {
  struct Case {
    const char* name;
    std::string input;
    std::string first, second;
  };
  // Ctrl+Z ends the whole input, not just the line, so /b is lost and the second read is empty.
  const Case cases[] = {
      {"plain", "/data/rw/\n/out/\n", "/data/rw/", "/out/"},
      {"blanks kept", "  /a b/  \n\t/c\t\n", "  /a b/  ", "\t/c\t"},
      {"CR LF and stray CR", "/a\r\n/b\rc\r\n", "/a", "/bc"},
      {"empty line", "\n/b\n", "", "/b"},
      {"end of input", "/a", "/a", ""},
      {"non-ASCII bytes", "/d\xfc/\xc3\xbc/\n", "/d\xfc/\xc3\xbc/", ""},
      {"Ctrl+Z", "/a\x1a/b\n", "/a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsoleIo io(c.input);
    Console con(io, ConsoleEncoding::Utf8());
    EXPECT_EQ(con.ReadPath(), c.first);
    EXPECT_EQ(con.ReadPath(), c.second);
  }
}

TEST(ConsoleFailures, ReadAndWriteErrorsRaiseTheirCode) {
  // Without the planted error this empty input would read as 0, so the throw keeps a failed read
  // apart from the end of input.
  FakeConsoleIo reading("", 4096);
  reading.read_error = 1117;
  Console in(reading, ConsoleEncoding::Utf8());
  try {
    in.ReadNumber();
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 1117);
    EXPECT_EQ(e.Message, "E/A-Fehler 1117");
  }

  FakeConsoleIo writing("");
  writing.write_error = 109;
  Console out(writing, ConsoleEncoding::Utf8());
  EXPECT_THROW(out.Prompt("Jahr (JJJJ): "), EInOutError);
  EXPECT_THROW(out.BlankLine(), EInOutError);
  // This write fails too, but the code comes back as the result instead of an exception.
  EXPECT_EQ(out.WriteFailureLine("EInOutError", "E/A-Fehler 109"), 109);
}

TEST(ConsoleLines, EndWithCrLfAndKeepNativeBytes) {
  FakeConsoleIo io("");
  Console con(io, ConsoleEncoding::Utf8());
  con.BlankLine();
  con.Prompt("Tag    (TT): ");
  con.Line("Fehler in: ", Native{"/d\xfc/x"});
  // A prompt adds no line end, and byte 0xFC passes unchanged although the console is set to
  // UTF-8.
  EXPECT_EQ(io.out, " \r\nTag    (TT): Fehler in: /d\xfc/x\r\n");
}

}  // namespace
}  // namespace rwpm
