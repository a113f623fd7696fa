#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvante::test_support {

// The lines of a text whose lines end in CR LF. Text after the last CR LF is a line of its
// own, so that a missing line end changes the count.
inline std::vector<std::string> CrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find("\r\n"); end != text.npos; end = text.find("\r\n", start)) {
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace orvante::test_support
