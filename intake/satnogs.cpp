#include "intake/satnogs.h"

#include <algorithm>
#include <array>

#include "intake/huge_pages.h"
#include "intake/received_text.h"

namespace orvante::intake {
namespace {

constexpr std::uint8_t kNotHex = 0xFF;

// Only '0'-'9', 'A'-'F' and 'a'-'f' get a digit value; every other byte stays kNotHex, so one
// lookup both decodes and rejects.
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& value : table)
    value = kNotHex;
  for (int c = '0'; c <= '9'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    table[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kHexDigit = MakeHexTable();

std::uint8_t Digit(char c) {
  return kHexDigit[static_cast<unsigned char>(c)];
}

}  // namespace

std::uint8_t HexPairToByte(std::string_view pair) {
  // A "0x" or "&H" prefix leaves no digits behind it in a pair; the scan below gives 0 for
  // both, as it does for any text that does not start with a digit.
  unsigned value = 0;
  for (std::size_t i = 0; i < pair.size() && i < 2; ++i) {
    const std::uint8_t digit = Digit(pair[i]);
    if (digit == kNotHex) break;
    value = value * 16 + digit;
  }
  return static_cast<std::uint8_t>(value);
}

void HexTextToOctets(std::string_view hex, std::vector<std::uint8_t>& out) {
  out.resize((hex.size() + 1) / 2);
  std::size_t i = 0;
  for (; i + 1 < hex.size(); i += 2) {
    const std::uint8_t high = Digit(hex[i]);
    const std::uint8_t low = Digit(hex[i + 1]);
    // A bad high digit gives 0, and a bad low one leaves the high digit alone, as HexPairToByte
    // does: "1G" gives 1.
    out[i / 2] = high == kNotHex  ? 0
                 : low == kNotHex ? high
                                  : static_cast<std::uint8_t>(high * 16 + low);
  }
  // An odd length leaves one character, decoded alone: "ABC" gives 0xAB, then 12.
  if (i < hex.size()) out[i / 2] = HexPairToByte(hex.substr(i));
}

std::string NormaliseLineEnds(std::string text) {
  // One CR LF anywhere keeps the text unchanged, lone LFs included.
  if (text.find("\r\n") != std::string::npos) return text;
  const std::string_view rest(text);
  const auto line_ends = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
  if (line_ends == 0) return text;
  std::string normalised;
  normalised.reserve(text.size() + line_ends);
  AdviseHugePages(normalised.data(), normalised.capacity());
  std::size_t start = 0;
  for (std::size_t end; (end = rest.find('\n', start)) != std::string_view::npos; start = end + 1) {
    normalised.append(rest.substr(start, end - start)).append("\r\n");
  }
  normalised.append(rest.substr(start));
  return normalised;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // The rest after the last CR LF is always a line, so "a\r\nb\r\n" gives "a", "b" and an empty
  // line.
  lines.push_back(text.substr(start));
  return lines;
}

int RemoveRepeatedLines(std::vector<std::string_view>& lines, const LineProgress& progress) {
  const int k = static_cast<int>(lines.size()) - 1;
  if (k < 1) return k;
  // Each line is compared with the last kept one and moved down over dropped ones: h, x, x, y, x
  // becomes h, x, y, x and 3 is returned.
  std::size_t kept = 1;
  for (std::size_t line = 2; line < lines.size(); ++line) {
    if (lines[line] != lines[kept]) lines[++kept] = lines[line];
    if (progress) progress(static_cast<int>(line));
  }
  lines.resize(kept + 1);
  return static_cast<int>(kept);
}

SatnogsReader::SatnogsReader(std::string bytes) : bytes_(NormaliseLineEnds(std::move(bytes))) {
  // lines_ views point into bytes_, so they are taken only after bytes_ holds the normalised text.
  lines_ = SplitLines(bytes_);
}

int SatnogsReader::RemoveRepeatedLines(const LineProgress& progress) {
  if (kept_ != -2) return kept_;
  kept_ = intake::RemoveRepeatedLines(lines_, progress);
  // The last kept line is imported only when it holds something: a file that ends with
  // CR LF has an empty line there.
  next_ = kept_ >= 1 && !lines_[static_cast<std::size_t>(kept_)].empty() ? kept_ : kept_ - 1;
  return kept_;
}

std::optional<SatnogsFrame> SatnogsReader::Next() {
  if (kept_ == -2) RemoveRepeatedLines();
  if (next_ < 1) return std::nullopt;
  // Lines go from next_ down to 1: for h, a, b and a final empty line, kept_ is 3 and Next gives
  // 2, then 1.
  const int number = next_--;
  const std::string_view line = lines_[static_cast<std::size_t>(number)];
  HexTextToOctets(line.size() > 20 ? line.substr(20) : std::string_view(), octets_);
  AssignReceiveTime(rx_timestamp_, line.substr(0, 19));
  return SatnogsFrame{number, rx_timestamp_, octets_};
}

}  // namespace orvante::intake
