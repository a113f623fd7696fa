#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvante::presentation {

// At most 15 significant digits, no trailing zeros; scientific form ("1E-05",
// "1.15292150460685E+18") below 1E-4 and from 1E+15 on; "-0" is written "0";
// NaN and infinities as "NaN", "Infinity", "-Infinity". Always "." as separator.
std::string GeneralNumberText(double value);

// Exactly two decimals: the 15-significant-digit decimal of the value rounded half away
// from zero ("1.005" -> "1.01", "-0.125" -> "-0.13").
std::string TwoDecimalText(double value);

// Appends the general number text to out, for writers that build long lines.
void AppendGeneralNumberText(std::string& out, double value);

// The room a general number text needs: the longest ("-1.23456789012345E-308") has 22
// characters, and the digits are written eight at a time.
inline constexpr std::size_t kGeneralNumberTextMax = 32;

// Writes the general number text at out, which has room for kGeneralNumberTextMax
// characters, and gives the end of the text; bytes of the room after it may be written.
char* WriteGeneralNumberText(char* out, double value);

// The same for a whole number of at most 15 digits (as a double it is exact).
char* WriteWholeNumberText(char* out, std::int64_t value);

}  // namespace orvante::presentation
