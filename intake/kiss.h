#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvante::intake {

inline constexpr char FEND = '\xC0';
inline constexpr char FESC = '\xDB';
inline constexpr char TFEND = '\xDC';
inline constexpr char TFESC = '\xDD';

// Undoes the KISS escapes in two passes: first every FESC TFEND becomes FEND, then every
// FESC TFESC in that result becomes FESC, each pass left to right without overlap. An FESC
// followed by anything else stays as it is.
std::string KissUnescape(std::string_view bytes);

// Same, into out (its old contents are replaced); lets a caller reuse one buffer.
void KissUnescapeInto(std::string_view bytes, std::string& out);

// The octets of a chunk taken whole: every FEND removed wherever it stands, the rest
// unescaped, then the first byte (the command byte) dropped. Several frames in one chunk
// come out joined, the command bytes of the later ones left inside.
std::string UnframeChunk(std::string_view chunk);

// One frame as a KISS sender writes it: FEND, the command byte and the octets, with every
// FEND and FESC among them escaped, FEND.
std::string KissFrameOf(std::string_view octets, char command = '\0');

// One complete frame out of a KISS byte stream. Both views stay valid until the callback
// returns.
struct KissFrame {
  // Unescaped, the command byte dropped.
  std::string_view octets;
  // FEND, the frame's bytes as received (command byte and escapes included), FEND.
  std::string_view raw;
};

// Cuts a KISS byte stream into frames, whatever the reads look like: a frame may arrive
// in pieces over several reads, and one read may hold several frames. Bytes before the
// first FEND are ignored, as are empty frames (FEND FEND). A frame whose bytes between
// its FENDs grow past kMaxFrameBytes is dropped, and the stream resynchronises at the
// next FEND, so the memory held stays bounded.
class KissDeframer {
 public:
  static constexpr std::size_t kMaxFrameBytes = 4096;

  KissDeframer();

  // Calls on_frame(const KissFrame&) for every frame completed by these bytes, in order.
  template <typename OnFrame>
  void Feed(std::string_view bytes, OnFrame&& on_frame);

  // Forgets a partial frame and waits for the next FEND, as after a new connection; true
  // when a frame had begun and was cut off.
  bool Reset();

  // Frames dropped for growing beyond kMaxFrameBytes, since construction.
  std::uint64_t overlong_dropped() const { return overlong_dropped_; }

 private:
  enum class Mode { Hunting, InFrame };

  // Builds raw_ and octets_ from content (the bytes between two FENDs).
  KissFrame Complete(std::string_view content);

  Mode mode_ = Mode::Hunting;
  std::string partial_;
  std::uint64_t overlong_dropped_ = 0;
  std::string raw_;
  std::string octets_;
};

template <typename OnFrame>
void KissDeframer::Feed(std::string_view bytes, OnFrame&& on_frame) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t fend = bytes.find(FEND, pos);
    if (mode_ == Mode::Hunting) {
      if (fend == std::string_view::npos) return;
      mode_ = Mode::InFrame;
      partial_.clear();
      pos = fend + 1;
      continue;
    }
    const std::size_t end = fend == std::string_view::npos ? bytes.size() : fend;
    const std::string_view segment = bytes.substr(pos, end - pos);
    if (partial_.size() + segment.size() > kMaxFrameBytes) {
      ++overlong_dropped_;
      partial_.clear();
      if (fend == std::string_view::npos) {
        mode_ = Mode::Hunting;
        return;
      }
      pos = fend + 1;
      continue;
    }
    if (fend == std::string_view::npos) {
      partial_.append(segment);
      return;
    }
    std::string_view content = segment;
    if (!partial_.empty()) {
      partial_.append(segment);
      content = partial_;
    }
    if (!content.empty()) {
      const KissFrame frame = Complete(content);
      on_frame(frame);
    }
    partial_.clear();
    pos = fend + 1;
  }
}

}  // namespace orvante::intake
