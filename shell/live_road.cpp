/*
 * Feeds the bytes of each read to the KISS deframer, which keeps any partial frame between reads
 * and calls OnFrame once per complete frame. OnFrame works on the shared AppState in a fixed
 * order: timestamp, store, dump line, decode, field selection and capture file.
 */
#include "shell/live_road.h"

#include <cstdint>
#include <span>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"

namespace orvante::shell {

void LiveRoad::OnBytes(std::string_view bytes) {
  deframer_.Feed(bytes, [this](const intake::KissFrame& frame) { OnFrame(frame); });
}

void LiveRoad::OnFrame(const intake::KissFrame& frame) {
  // Short frames return before the timestamp is set, so they change no state, dump or capture
  // file.
  if (frame.octets.size() <= kIgnoredUpTo) return;
  presentation::View& view = state_.view();

  state_.CurrentRxTimestamp = intake::UtcStamp(clock_);
  state_.frame_buffer.StoreRun(
      {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()}, 1);

  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  // line_ is a member so its capacity is reused from frame to frame.
  line_.assign(state_.CurrentRxTimestamp).append(" | ");
  for (const char c : frame.octets) {
    const auto octet = static_cast<unsigned char>(c);
    // Each octet becomes two upper-case hex digits, for example 0x3C gives "3C".
    line_.push_back(kHexDigits[octet >> 4]);
    line_.push_back(kHexDigits[octet & 0x0F]);
  }
  line_.append("\r\n");
  view.AppendDump(line_);

  if (frame.octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
    state_.DecodeCurrentFrame();
  }
  state_.SelectField(state_.SelectedField);
  view.SetStatus(
      intake::AppendCapture(capture_folder_, frame.raw, clock_, state_.CurrentRxTimestamp).status);
}

}  // namespace orvante::shell
