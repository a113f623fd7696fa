#pragma once

#include <string>
#include <string_view>

namespace orvante::test_support {

// Octets as hexadecimal text, two upper-case digits each.
inline std::string Hex(std::string_view octets) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(octets.size() * 2);
  for (const char c : octets) {
    hex.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    hex.push_back(kDigits[static_cast<unsigned char>(c) & 0x0F]);
  }
  return hex;
}

}  // namespace orvante::test_support
