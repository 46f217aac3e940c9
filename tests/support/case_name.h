// The name of a case of a table that runs as a test of its own (a GoogleTest parameter), from
// the words that describe it: "a .gz hour cut short" is AGzHourCutShort, "a month's archive"
// AMonthsArchive.
#pragma once

#include <cctype>
#include <string>

namespace rwpm::test {

inline std::string CaseName(const std::string& what) {
  std::string name;
  bool word_start = true;
  for (const char ch : what) {
    if (ch == '\'') continue;
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
      word_start = false;
    } else {
      word_start = true;
    }
  }
  return name;
}

}  // namespace rwpm::test
