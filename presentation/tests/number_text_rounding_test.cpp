#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "presentation/number_text.h"

namespace orvante::presentation {
namespace {

// General number text from the C library's exactly rounded "%.15g", which chooses the same
// form; only the exponent's letter differs.
std::string Reference(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string reference = text;
  if (const auto e = reference.find('e'); e != std::string::npos) reference[e] = 'E';
  return reference == "-0" ? "0" : reference;
}

// The fast rounding path must agree with exact rounding for every kind of value the
// decoder produces, and above all for values whose 16th and 17th digits lie near a half.
TEST(NumberTextRoundingTest, AgreesWithExactRoundingOnManyValues) {
  std::mt19937_64 random(11);
  const double scales[] = {0.007813, 4e-5,    0.004,  0.001139, 0.073242, 0.0625, 0.8,
                           0.005,    0.00125, 0.0001, 0.4,      0.003906, 0.0005, 0.001};
  int checked = 0;
  const auto check = [&](double value) {
    if (!std::isfinite(value)) return;
    ASSERT_EQ(GeneralNumberText(value), Reference(value)) << std::hexfloat << value;
    ++checked;
  };
  for (int i = 0; i < 100000; ++i) {
    const auto bits = random();
    const double any = std::bit_cast<double>(bits);
    check(any);
    check(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))) + 0.0);
    const double raw = static_cast<double>(static_cast<std::int16_t>(bits >> 20));
    check(raw * scales[i % std::size(scales)]);
    check(raw * 0.0005 * 1000);
    check(raw * 0.073242 + -50);
    // Whole numbers of every width up to 15 digits, either sign.
    const auto whole = static_cast<std::int64_t>((bits % 1000000000000000ull) >> (bits >> 58));
    check(static_cast<double>(i % 2 == 0 ? whole : -whole));
    // Near a half of the 15th digit: a 17-digit decimal ending in 5x read as a double.
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%014llu5%ue%d",
                  static_cast<unsigned long long>(1 + bits % 9),
                  static_cast<unsigned long long>((bits >> 8) % 100000000000000ull),
                  static_cast<unsigned>(bits >> 60) % 10, static_cast<int>(bits >> 56) % 40 - 20);
    check(std::strtod(text, nullptr));
  }
  EXPECT_GT(checked, 500000);
}

// Each form (scientific, leading "0.", point inside, whole) with every count of significant
// digits, either sign; the text stays within its room of kGeneralNumberTextMax characters.
TEST(NumberTextRoundingTest, EveryFormWithEveryDigitCount) {
  std::mt19937_64 random(3);
  for (int exponent = -9; exponent <= 16; ++exponent) {
    for (int count = 1; count <= 15; ++count) {
      for (int round = 0; round < 20; ++round) {
        std::string text = round % 2 == 0 ? "-" : "";
        text += static_cast<char>('1' + random() % 9);
        text += '.';
        for (int k = 1; k < count; ++k)
          text += static_cast<char>(k + 1 == count ? '1' + random() % 9 : '0' + random() % 10);
        text += 'e';
        text += std::to_string(exponent);
        const double value = std::strtod(text.c_str(), nullptr);
        char room[kGeneralNumberTextMax + 8];
        std::memset(room, '#', sizeof room);
        char* end = WriteGeneralNumberText(room, value);
        ASSERT_EQ(std::string(room, static_cast<std::size_t>(end - room)), Reference(value))
            << text;
        ASSERT_EQ(std::string(room + kGeneralNumberTextMax, 8), "########") << text;
      }
    }
  }
}

TEST(NumberTextRoundingTest, CarryIntoANewDigit) {
  EXPECT_EQ(GeneralNumberText(0.99999999999999999), "1");
  EXPECT_EQ(GeneralNumberText(9.9999999999999995), "10");
  EXPECT_EQ(GeneralNumberText(999999999999999.94), "1E+15");
  EXPECT_EQ(TwoDecimalText(9.9999999999999982), "10.00");
  EXPECT_EQ(GeneralNumberText(0.30000000000000004), "0.3");
  EXPECT_EQ(GeneralNumberText(1.0000000000000049), "1");
  EXPECT_EQ(GeneralNumberText(1.0000000000000071), "1.00000000000001");
  EXPECT_EQ(GeneralNumberText(1.0000000000000051), "1.00000000000001");
}

}  // namespace
}  // namespace orvante::presentation
