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

void Station::RedrawLive() {
  if (!live_redraw_due_) return;
  live_redraw_due_ = false;
  SelectField(SelectedField);
}

void Station::OnLiveFrame(const intake::KissFrame& frame) {
  if (frame.octets.size() <= kIgnoredUpTo) return;

  CurrentRxTimestamp = intake::UtcStamp(clock_);
  frame_buffer_.StoreRun(
      {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()}, 1);

  AppendFrameLine(CurrentRxTimestamp, {reinterpret_cast<const std::uint8_t*>(frame.octets.data()),
                                       frame.octets.size()});

  if (frame.octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
    DecodeCurrentFrame();
  }
  if (defer_live_redraws_) {
    live_redraw_due_ = true;
  } else {
    SelectField(SelectedField);
  }
  view_.SetStatus(
      intake::AppendCapture(capture_folder_, frame.raw, clock_, CurrentRxTimestamp).status);
  // After the capture file: a failing archive never costs a capture. The receive time is
  // the one the capture file holds, so a later import of that file finds it known.
  if (archive_) {
    const std::string told = archive_->WriteLive(
        {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()},
        CurrentRxTimestamp, live_source_);
    if (!told.empty()) view_.SetStatus(told);
  }
}

void Station::AppendFrameLine(std::string_view stamp, std::span<const std::uint8_t> octets) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  live_line_.assign(stamp).append(" | ");
  for (const std::uint8_t octet : octets) {
    live_line_.push_back(kHexDigits[octet >> 4]);
    live_line_.push_back(kHexDigits[octet & 0x0F]);
  }
  dump_.Append(live_line_).EndLine();
}

}  // namespace orvante::shell
