#include "tools/orvante-decode/piece_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "intake/received_text.h"
#include "intake/satnogs.h"
#include "tools/orvante-decode/beacon_csv.h"

namespace orvante::tools {
namespace {

// The value of a hexadecimal digit, -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// Where the line end before position end begins: the last "\n" before end, or for CR LF
// the last "\r\n" that ends at or before end.
std::optional<std::size_t> EolBefore(std::string_view text, std::size_t end, bool crlf) {
  while (end > 0) {
    const void* found = memrchr(text.data(), '\n', end);
    if (found == nullptr) return std::nullopt;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (!crlf) return at;
    if (at > 0 && text[at - 1] == '\r') return at - 1;
    end = at;
  }
  return std::nullopt;
}

// Converts the 2 * octets.size() characters at hex, when every one is a hexadecimal digit
// (as on every line of a good export): 16 characters at a time where the processor allows.
// False when any character is no hexadecimal digit; octets then hold anything.
bool HexDigitsToOctets(const char* hex, std::span<std::uint8_t> octets) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 8 <= octets.size(); k += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hex + 2 * k));
    // Bytes from 0x80 on count as negative and fail both ranges.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) return false;
    // '0'-'9' give their low four bits, 'A'-'F' and 'a'-'f' theirs plus 9.
    const __m128i value = _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)),
                                       _mm_and_si128(letter, _mm_set1_epi8(9)));
    // Each 16-bit lane holds a pair, its first digit in the low byte.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4);
    const __m128i octet = _mm_or_si128(high, _mm_srli_epi16(value, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(octets.data() + k), _mm_packus_epi16(octet, octet));
  }
#endif
  for (; k < octets.size(); ++k) {
    const int high = HexValue(hex[2 * k]);
    const int low = HexValue(hex[2 * k + 1]);
    if (high < 0 || low < 0) return false;
    octets[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

}  // namespace

void TextBlock::Grow(std::size_t n) {
  const std::size_t capacity = std::max(size_ + n, std::max<std::size_t>(2 * capacity_, 1 << 16));
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void PieceOutput::Clear() {
  csv.Clear();
  records = 0;
  frames = 0;
  line_ends.clear();
}

void PieceDecoder::Keep(std::string_view rx_timestamp, long long max_records, PieceOutput& out) {
  ++out.frames;
  if (out.records >= max_records) return;
  ++out.records;
  out.csv.Commit(WriteBeaconCsvLine(out.csv.Reserve(BeaconCsvLineMax(rx_timestamp.size())),
                                    rx_timestamp, frame_));
  if (out.records == max_records) {
    decoding::DecodeValues(frame_, record_);
    record_.RxTimestamp.assign(rx_timestamp);
  }
  if (max_records != kNoRecordLimit) out.line_ends.push_back(out.csv.size());
}

void PieceDecoder::DecodeCapture(std::string_view bytes, std::string_view rx_timestamp,
                                 long long max_records, PieceOutput& out) {
  rx_timestamp_.assign(rx_timestamp);
  std::size_t start = bytes.find(intake::FEND);
  while (start != std::string_view::npos) {
    const std::size_t end = bytes.find(intake::FEND, start + 1);
    if (end == std::string_view::npos) break;
    const std::string_view piece = bytes.substr(start + 1, end - start - 1);
    start = end;
    if (piece.empty()) continue;
    intake::KissUnescapeInto(piece, unescaped_);
    if (unescaped_.front() == intake::kTimeStampMark) {
      intake::ReadTimeStampRecord(unescaped_, rx_timestamp_);
      continue;
    }
    // The record is the command byte and the frame's octets: 273 bytes for a beacon.
    if (unescaped_.size() != decoding::BeaconLength + 1) continue;
    frame_.StoreRun({reinterpret_cast<const std::uint8_t*>(unescaped_.data()), unescaped_.size()},
                    0);
    Keep(rx_timestamp_, max_records, out);
  }
}

void PieceDecoder::ImportLine(std::string_view line, long long max_records, PieceOutput& out) {
  // Characters 1 to 19 are the receive time; from character 21 on, two hexadecimal
  // characters per octet, a last odd one alone.
  const std::string_view hex = line.size() > 20 ? line.substr(20) : std::string_view();
  if ((hex.size() + 1) / 2 != static_cast<std::size_t>(decoding::BeaconLength)) return;
  // The frame's octets are all there is: a beacon's worth.
  octets_.resize(decoding::BeaconLength);
  if (hex.size() != 2 * octets_.size() || !HexDigitsToOctets(hex.data(), octets_)) {
    intake::HexTextToOctets(hex, octets_);
  }
  frame_.StoreRun(octets_, 1);
  intake::AssignReceiveTime(rx_timestamp_, line.substr(0, 19));
  Keep(rx_timestamp_, max_records, out);
}

void PieceDecoder::DecodeSatnogs(const SatnogsPiece& piece, long long max_records,
                                 PieceOutput& out) {
  const bool crlf = piece.eol.size() == 2;
  const std::string_view text = piece.lines;
  std::size_t end = text.size();
  std::optional<std::size_t> eol = EolBefore(text, end, crlf);
  for (;;) {
    const std::size_t start = eol ? *eol + piece.eol.size() : 0;
    const std::string_view line = text.substr(start, end - start);
    if (!eol) {
      // The piece's first line.
      if (piece.above == SatnogsPiece::Above::Header) return;
      if (piece.above == SatnogsPiece::Above::Distinct || line != piece.line_above) {
        ImportLine(line, max_records, out);
      }
      return;
    }
    const std::optional<std::size_t> eol_above = EolBefore(text, *eol, crlf);
    const std::size_t start_above = eol_above ? *eol_above + piece.eol.size() : 0;
    // The line after the header is never dropped.
    const bool after_header = !eol_above && piece.above == SatnogsPiece::Above::Header;
    if (after_header || line != text.substr(start_above, *eol - start_above)) {
      ImportLine(line, max_records, out);
    }
    end = *eol;
    eol = eol_above;
  }
}

}  // namespace orvante::tools
