// Windows helpers of the tests: wide paths, the user's region and code page.
#pragma once

#include <string>

namespace rwpm::test {

/// UTF-16 of a UTF-8 path, as the program's file calls make it.
std::wstring Wide(const std::string& utf8);

/// Makes a directory and every missing parent; throws when it can't.
void MakeDirectories(const std::string& path);

/// UTF-8 text in the system's ANSI code page, as a redirected standard output shows it.
std::string InAnsiCodePage(const std::string& utf8);

/// Empty when the user's region is German with the short date "dd.MM.yyyy" and the ANSI code
/// page 1252, as the example run expects; else why not.
std::string NotGermanRegion();

/// True when the run requires the German region (CI sets RWPM_REQUIRE_GERMAN_REGION), so a test
/// that needs it fails instead of skipping.
bool GermanRegionRequired();

}  // namespace rwpm::test

// Skips the test, or fails it where the German region is required, when the region is another.
#define RWPM_NEED_GERMAN_REGION()                                                   \
  do {                                                                              \
    const std::string rwpm_why = ::rwpm::test::NotGermanRegion();                   \
    if (!rwpm_why.empty()) {                                                        \
      if (::rwpm::test::GermanRegionRequired()) FAIL() << rwpm_why;                 \
      GTEST_SKIP() << rwpm_why;                                                     \
    }                                                                               \
  } while (0)
