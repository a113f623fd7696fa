/*
 * Checks the two text forms of numbers: GeneralNumberText writes up to 15 significant digits and
 * switches to scientific form with a capital "E" for very small or very large magnitudes, while
 * TwoDecimalText always writes two decimals. Each table pairs a value with its exact expected
 * text. The random test compares GeneralNumberText with the C library's "%.15g" after two
 * adjustments: 'e' becomes 'E' and "-0" becomes "0". Non-finite values print as "NaN", "Infinity"
 * and "-Infinity".
 */
#include "presentation/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace orvante::presentation {
namespace {

// The expected text also serves as the failure message, so a failing case names itself.
struct TextCase {
  double value;
  const char* text;
};

TEST(GeneralNumberText, FifteenSignificantDigitsAndScientificForm) {
  // The two boundaries: 0.0001 is still written plainly while 0.00001 is not, and 999999999999999
  // stays whole while 1e15 turns scientific. The 19-digit integer keeps 15 digits and takes an
  // exponent.
  const TextCase cases[] = {
      {12, "12"},
      {3.25, "3.25"},
      {1.0 / 3, "0.333333333333333"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1e15, "1E+15"},
      {999999999999999, "999999999999999"},
      {-7, "-7"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {4294967295.0, "4294967295"},
      {1152921504606846976.0, "1.15292150460685E+18"},
      {-1.000064, "-1.000064"},
      {123456.789, "123456.789"},
      {2.5e-7, "2.5E-07"},
      {1e100, "1E+100"},
      {-1.5e-300, "-1.5E-300"},
      {9.9999999999999999e14, "1E+15"},  // rounds up into the scientific range
      {0.000099999999999999999, "0.0001"},
      {NAN, "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GeneralNumberText(c.value), c.text) << c.text;
}

TEST(TwoDecimalText, RoundsTheFifteenDigitDecimalHalfAwayFromZero) {
  // Rounding is applied to the value already cut to 15 significant digits. The double nearest
  // 1.005 lies just below it, but at 15 digits it reads 1.00500000000000, so it becomes 1.01. A
  // negative value that rounds to zero loses its sign.
  const TextCase cases[] = {
      {2.5, "2.50"},
      {21.456, "21.46"},
      {1.005, "1.01"},
      {-3.14159, "-3.14"},
      {1234.5, "1234.50"},
      {0.125, "0.13"},
      {-0.125, "-0.13"},
      {99.999, "100.00"},
      {0, "0.00"},
      {-0.0, "0.00"},
      {0.004, "0.00"},
      {0.005, "0.01"},
      {-0.001, "0.00"},
      {-1.000064, "-1.00"},
      {1e20, "100000000000000000000.00"},
      {0.0049999999999999999, "0.01"},  // 0.005 at 15 digits
      {NAN, "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TwoDecimalText(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace orvante::presentation

namespace orvante::presentation {
namespace {

// The C library's "%.15g" rounds exactly and chooses the same form; only the exponent's
// letter differs. Random values of every magnitude, and integers plus small fractions.
TEST(GeneralNumberText, AgreesWithTheCLibraryOnRandomValues) {
  // A fixed seed makes every run check the same values.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 20);
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes range from 1e-12 to about 1e21, so both the plain and the scientific forms occur.
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    // Every third value is a whole number plus a multiple of 0.125 between 0 and 0.75; these are
    // exact in binary, so only the digit count decides the text.
    if (i % 3 == 0) value = std::round(value) + (i % 7) * 0.125;
    if (i % 2 == 0) value = -value;
    char expected[40];
    std::snprintf(expected, sizeof expected, "%.15g", value);
    std::string text = expected;
    // These two steps bring the library's text into this code's form before comparing.
    if (const auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    if (text == "-0") text = "0";
    // ASSERT stops at the first mismatch, so a broken case does not flood the output with 200000
    // failures.
    ASSERT_EQ(GeneralNumberText(value), text) << expected;
  }
}

}  // namespace
}  // namespace orvante::presentation
