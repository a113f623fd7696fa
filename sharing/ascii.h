#pragma once

// Character classes of the ASCII text that sharing's settings and addresses are made of,
// whatever the C library's locale says.
namespace orvante::sharing {

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace orvante::sharing
