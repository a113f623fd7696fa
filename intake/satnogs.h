#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvante::intake {

// Octet of a text of one or two characters: its leading hexadecimal digits (either case),
// 0 when there are none, so "C0" and "c0" give 192, "1G" gives 1, "G1", "0x" and "&H" give 0.
std::uint8_t HexPairToByte(std::string_view pair);

// A text export's bytes with the line ends the reader splits at: when the text holds no
// CR LF pair at all, every LF becomes CR LF; otherwise it is left as it is.
std::string NormaliseLineEnds(std::string text);

// The lines between CR LF pairs, numbered from 0: k pairs give lines 0 to k (the last one
// empty when the text ends with CR LF); an empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Called with the number of each line examined.
using LineProgress = std::function<void(int line_number)>;

// Drops every line of 1 to k that equals the line kept just before it (line 0 takes no
// part), so equal lines with other lines between them are all kept. Tells progress the
// number of each line from 2 to k after examining it. Gives the number a of the last kept
// line; with fewer than two lines nothing changes and a is k.
int RemoveRepeatedLines(std::vector<std::string_view>& lines, const LineProgress& progress);

// One imported line of a text export.
struct SatnogsFrame {
  int line_number = 0;  // number among the kept lines
  // Characters 1 to 19 of the line, fewer when it is shorter; control characters and ";"
  // written as "?".
  std::string_view rx_timestamp;
  // From character 21 on, two hexadecimal characters per octet (a last odd one alone).
  std::span<const std::uint8_t> octets;
};

// The lines of a SatNOGS text export in import order. The first line is a header and is
// never imported. Lines are taken from the last kept line but one up to line 1; the last
// kept line too when it is not empty (a file whose last line has no line end).
class SatnogsReader {
 public:
  explicit SatnogsReader(std::string bytes);

  // k, the number of the last line; -1 for an empty file.
  int LastLineNumber() const { return static_cast<int>(lines_.size()) - 1; }

  // Removes repeated lines (once; later calls give the same count) and gives a, the number
  // of the last kept line. Next() calls it itself, without progress, when it was not called.
  int RemoveRepeatedLines(const LineProgress& progress = {});

  // The next line to import; nullopt after line 1. The views stay valid until the next call.
  std::optional<SatnogsFrame> Next();

 private:
  std::string bytes_;
  std::vector<std::string_view> lines_;
  std::vector<std::uint8_t> octets_;
  std::string rx_timestamp_;
  int kept_ = -2;  // a, once repeated lines are removed
  int next_ = 0;   // the line Next() gives, counting down
};

// Octets of a hexadecimal text into out (its old contents replaced), one per two characters.
void HexTextToOctets(std::string_view hex, std::vector<std::uint8_t>& out);

}  // namespace orvante::intake
