#pragma once

#include <string>
#include <string_view>

namespace orvante::intake {

// The receive time of a frame as a file gives it is outside text that goes into every
// export and the grid. Its control characters (0x00-0x1F, 0x7F, and 0x80-0x9F, which
// Latin-1 reads as controls) and ";", the CSV separator, could end or shift an export's
// line: each becomes "?".
inline bool IsUnsafeInReceiveTime(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == ';' || (byte >= 0x7F && byte <= 0x9F);
}

// text with every character unsafe in a receive time replaced by "?", into out.
inline void AssignReceiveTime(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out) {
    if (IsUnsafeInReceiveTime(c)) c = '?';
  }
}

}  // namespace orvante::intake
