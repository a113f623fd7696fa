/*
 * Converts between KISS-escaped and plain octets and builds the frames that KissDeframer hands
 * out. Unescaping copies the input and then runs two in-place passes, first for FESC TFEND and
 * then for FESC TFESC. Complete fills two member buffers that are reused from frame to frame, so
 * the views it returns last only until the next frame.
 */
#include "intake/kiss.h"

#include <cstring>

namespace orvante::intake {
namespace {

// One pass in place: every FESC `second` pair becomes `replacement`, left to right; the
// scan goes on behind the pair. Returns the new length.
std::size_t ReplacePairs(char* data, std::size_t size, char second, char replacement) {
  // Gives the offset of the next FESC at or after from, or size when there is none.
  const auto next_escape = [data, size](std::size_t from) {
    const void* found = std::memchr(data + from, static_cast<unsigned char>(FESC), size - from);
    return found == nullptr ? size
                            : static_cast<std::size_t>(static_cast<const char*>(found) - data);
  };
  // Bytes before the first FESC are already in place, so writing starts there.
  std::size_t read = next_escape(0);
  std::size_t write = read;
  while (read < size) {
    // data[read] is an FESC.
    if (read + 1 < size && data[read + 1] == second) {
      data[write++] = replacement;
      read += 2;
    } else {
      data[write++] = data[read++];
    }
    // The bytes up to the next FESC move as one.
    const std::size_t escape = read < size ? next_escape(read) : size;
    // memmove because the ranges overlap, with write behind read.
    if (write != read) std::memmove(data + write, data + read, escape - read);
    write += escape - read;
    read = escape;
  }
  return write;
}

}  // namespace

void KissUnescapeInto(std::string_view bytes, std::string& out) {
  out.assign(bytes);
  // Two passes give "DB DD DC" the result "DB DC": the first pass finds no FESC TFEND, and the
  // second turns DB DD into DB without looking again.
  std::size_t size = ReplacePairs(out.data(), out.size(), TFEND, FEND);
  size = ReplacePairs(out.data(), size, TFESC, FESC);
  out.resize(size);
}

std::string KissUnescape(std::string_view bytes) {
  std::string out;
  KissUnescapeInto(bytes, out);
  return out;
}

std::string KissFrameOf(std::string_view octets, char command) {
  std::string frame;
  frame.reserve(octets.size() + 8);
  frame.push_back(FEND);
  const auto put = [&frame](char c) {
    if (c == FEND) {
      // Both FEND and FESC are escaped, the command byte included.
      frame += {FESC, TFEND};
    } else if (c == FESC) {
      frame += {FESC, TFESC};
    } else {
      frame.push_back(c);
    }
  };
  put(command);
  for (const char c : octets)
    put(c);
  frame.push_back(FEND);
  return frame;
}

std::string UnframeChunk(std::string_view chunk) {
  std::string without_fends;
  without_fends.reserve(chunk.size());
  for (const char byte : chunk) {
    if (byte != FEND) without_fends.push_back(byte);
  }
  // Removing the FENDs first joins an escape pair that a FEND had split.
  std::string octets = KissUnescape(without_fends);
  if (!octets.empty()) octets.erase(0, 1);
  return octets;
}

KissDeframer::KissDeframer() {
  // Buffers sized to the frame limit do not reallocate for frames within it.
  partial_.reserve(kMaxFrameBytes);
  raw_.reserve(kMaxFrameBytes + 2);
  octets_.reserve(kMaxFrameBytes);
}

bool KissDeframer::Reset() {
  // True only when bytes of an unfinished frame were held; InFrame with nothing held is the moment
  // just after a FEND.
  const bool cut = mode_ == Mode::InFrame && !partial_.empty();
  mode_ = Mode::Hunting;
  partial_.clear();
  return cut;
}

KissFrame KissDeframer::Complete(std::string_view content) {
  raw_.clear();
  raw_.push_back(FEND);
  raw_.append(content);
  raw_.push_back(FEND);
  // Unescaped before the command byte is dropped, exactly as UnframeChunk does.
  KissUnescapeInto(content, octets_);
  // content is never empty here, because Feed skips empty frames, so substr(1) drops the command
  // byte within range.
  return KissFrame{std::string_view(octets_).substr(1), raw_};
}

}  // namespace orvante::intake
