// The KISS stream deframer over any bytes cut into any reads: every frame it yields must be
// what unframing its raw bytes as one chunk gives, the raw bytes must be one frame within
// the size bound, and the reads must not change the frames. Also checks the two-pass
// unescaping against a plain rendering of the two passes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "intake/kiss.h"

namespace {

using orvante::fuzz::Check;
using namespace orvante::intake;

// The two passes spelled out, one pair at a time: each pass copies the bytes, putting the
// replacement for a pair and going on after it.
std::string ReferenceUnescape(std::string bytes) {
  for (const char second : {TFEND, TFESC}) {
    const char replacement = second == TFEND ? FEND : FESC;
    std::string passed;
    passed.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == FESC && i + 1 < bytes.size() && bytes[i + 1] == second) {
        passed.push_back(replacement);
        ++i;
      } else {
        passed.push_back(bytes[i]);
      }
    }
    bytes = std::move(passed);
  }
  return bytes;
}

struct Frames {
  std::vector<std::string> octets;
  std::vector<std::string> raw;
};

Frames Deframe(std::string_view stream, std::size_t first_read, std::size_t read_step) {
  KissDeframer deframer;
  Frames frames;
  std::size_t pos = 0;
  std::size_t read = first_read;
  while (pos < stream.size()) {
    deframer.Feed(stream.substr(pos, read), [&frames](const KissFrame& frame) {
      frames.octets.emplace_back(frame.octets);
      frames.raw.emplace_back(frame.raw);
    });
    pos += read;
    read = read % 97 + read_step;
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view stream = orvante::fuzz::AsBytes(data + 2, size - 2);
  Check(KissUnescape(stream) == ReferenceUnescape(std::string(stream)));

  const Frames whole = Deframe(stream, stream.size() + 1, 1);
  const Frames pieces = Deframe(stream, data[0] % 64 + 1u, data[1] % 32 + 1u);
  Check(whole.octets == pieces.octets && whole.raw == pieces.raw);
  for (std::size_t i = 0; i < whole.raw.size(); ++i) {
    const std::string& raw = whole.raw[i];
    Check(raw.size() >= 3 && raw.size() <= KissDeframer::kMaxFrameBytes + 2);
    Check(raw.front() == FEND && raw.back() == FEND);
    Check(raw.find(FEND, 1) == raw.size() - 1);
    Check(UnframeChunk(raw) == whole.octets[i]);
  }
  return 0;
}
