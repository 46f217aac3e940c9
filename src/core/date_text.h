// The digits of a date as the program's file names and archive paths write them.
#pragma once

#include <string>

namespace rwpm {

/// The year in decimal without padding: "2016", "999", "1".
std::string YearText(int year);

/// A month, day or hour (0 to 99) in two digits: "06", "23".
std::string TwoDigits(int value);

}  // namespace rwpm
