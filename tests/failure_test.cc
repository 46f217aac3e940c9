/*
 * Checks how an error becomes the text and class name of a failure. A system error number is
 * turned into an I/O code, IoCheck raises EInOutError for a nonzero code, and the exception builds
 * its message from that code.
 */
#include "core/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/os_error.h"

namespace rwpm {
namespace {

TEST(InOutMessage, TextsOfTheCodes) {
  struct Case {
    int32_t code;
    const char* message;
  };
  // The last three codes have no text of their own and fall back to the bare number, sign
  // included.
  const Case cases[] = {
      {2, "Die angegebene Datei wurde nicht gefunden"},
      {3, "Ung\xc3\xbcltiger Dateiname - "},
      {4, "Zu viele ge\xc3\xb6" "ffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ung\xc3\xbcltige numerische Eingabe"},
      {32, "E/A-Fehler 32"},
      {112, "E/A-Fehler 112"},
      {-7, "E/A-Fehler -7"},
  };
  for (const Case& c : cases) {
    const EInOutError e(c.code);
    EXPECT_EQ(e.Message, c.message);
    EXPECT_EQ(e.ErrorCode, c.code);
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
}

TEST(FailureClasses, NamesAreTheirOwn) {
  const EInvalidOp invalid;
  const EZeroDivide zero;
  const EOverflow overflow;
  // Read through the base class, the name must still be the derived one.
  const Exception& base = invalid;
  EXPECT_STREQ(base.ClassName(), "EInvalidOp");
  EXPECT_EQ(invalid.Message, "Ung\xc3\xbcltige Gleitkommaoperation");
  EXPECT_STREQ(zero.ClassName(), "EZeroDivide");
  EXPECT_EQ(zero.Message, "Gleitkommadivision durch Null");
  EXPECT_STREQ(overflow.ClassName(), "EOverflow");
  EXPECT_EQ(overflow.Message, "Gleitkomma\xc3\xbc" "berlauf");
  EXPECT_STREQ(EConvertError("x").ClassName(), "EConvertError");
}

TEST(IoCheck, RaisesOnlyForNonzeroCodes) {
  EXPECT_NO_THROW(IoCheck(0));
  EXPECT_THROW(IoCheck(106), EInOutError);
}

// A system error reaches the code whose text names its condition, and no other text's code.
TEST(IoCodeFromSystemError, MapsConditionsNotNumbers) {
  struct Case {
    int error_number;
    int32_t code;
  };
  const Case cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5}, {EPERM, 5}, {EISDIR, 5},
      {ENOSPC, 112}, {EBUSY, 32}, {EPIPE, 109}, {EIO, 1117}, {EFBIG, 223},
  };
  for (const Case& c : cases) EXPECT_EQ(IoCodeFromSystemError(c.error_number), c.code);

  const int32_t own_texts[] = {2, 3, 4, 5, 100, 101, 106};
  // These are the errors allowed to reach a code with its own text. An error newly mapped to such
  // a code must be added here, or the loop below fails.
  const int mapped[] = {ENOENT, ENOTDIR, EMFILE, ENFILE, EACCES, EPERM, EISDIR};
  for (int e = 1; e < 134; ++e) {
    const int32_t code = IoCodeFromSystemError(e);
    // IoCheck lets 0 pass, so a system error mapped to 0 would go unnoticed.
    EXPECT_NE(code, 0) << e;
    if (std::find(std::begin(mapped), std::end(mapped), e) != std::end(mapped)) continue;
    for (int32_t own : own_texts) EXPECT_NE(code, own) << "errno " << e;
  }
}

}  // namespace
}  // namespace rwpm
