#include <cstdint>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "shell/station.h"

namespace orvante::shell {

void Station::OnLiveBytes(std::string_view bytes) {
  deframer_.Feed(bytes, [this](const intake::KissFrame& frame) { OnLiveFrame(frame); });
  // The lines of one read reach the view together.
  dump_.Flush();
}

void Station::OnLiveFrame(const intake::KissFrame& frame) {
  if (frame.octets.size() <= kIgnoredUpTo) return;

  CurrentRxTimestamp = intake::UtcStamp(clock_);
  frame_buffer_.StoreRun(
      {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()}, 1);

  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  live_line_.assign(CurrentRxTimestamp).append(" | ");
  for (const char c : frame.octets) {
    const auto octet = static_cast<unsigned char>(c);
    live_line_.push_back(kHexDigits[octet >> 4]);
    live_line_.push_back(kHexDigits[octet & 0x0F]);
  }
  dump_.Append(live_line_).EndLine();

  if (frame.octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
    DecodeCurrentFrame();
  }
  SelectField(SelectedField);
  view_.SetStatus(
      intake::AppendCapture(capture_folder_, frame.raw, clock_, CurrentRxTimestamp).status);
}

void Station::StartSharing(const ForwardingKeys& keys, std::string version, Outbox* outbox,
                           FramePoster& poster) {
  sharing_.Configure(keys, std::move(version));
  sharing_.Start(outbox, poster);
  const std::string problem = sharing_.ProblemText();
  if (!problem.empty()) view_.SetStatus(problem);
}

}  // namespace orvante::shell
