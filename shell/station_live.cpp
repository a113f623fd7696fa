/*
 * Turns bytes from the live connection into stored, shown, captured and archived frames. The
 * deframer splits each read into KISS frames and hands every frame to OnLiveFrame. A frame longer
 * than kIgnoredUpTo is given one receive time, loaded into the frame buffer, written to the dump
 * as a hex line, decoded if it has beacon length, appended to the capture folder and, when an
 * archive is set, written there and possibly queued for sharing. StartSharing configures sharing
 * and creates the archive outbox at most once.
 */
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
  // Frames of kIgnoredUpTo octets or fewer stop here, before the receive time or frame buffer
  // change.
  if (frame.octets.size() <= kIgnoredUpTo) return;

  // This one stamp goes to the dump line, the decode, the capture file and the archive, so all of
  // them agree on the receive time.
  CurrentRxTimestamp = intake::UtcStamp(clock_);
  frame_buffer_.StoreRun(
      {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()}, 1);

  AppendFrameLine(CurrentRxTimestamp, {reinterpret_cast<const std::uint8_t*>(frame.octets.data()),
                                       frame.octets.size()});

  // Only frames of exactly beacon length are decoded, but every kept frame is still dumped,
  // captured and archived.
  if (frame.octets.size() == static_cast<std::size_t>(decoding::BeaconLength)) {
    DecodeCurrentFrame();
  }
  SelectField(SelectedField);
  view_.SetStatus(
      intake::AppendCapture(capture_folder_, frame.raw, clock_, CurrentRxTimestamp).status);
  // After the capture file: a failing archive never costs a capture. The receive time is
  // the one the capture file holds, so a later import of that file finds it known.
  if (archive_) {
    // The sharing decision is made for each frame from its size, and the same flag is passed to
    // the archive and used for queueing.
    const bool shared = sharing_.SharesLiveFrame(frame.octets.size());
    const std::string told = archive_->WriteLive(
        {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()},
        CurrentRxTimestamp, live_source_, shared);
    // An empty text means nothing to report, so the capture status stays shown.
    if (!told.empty()) view_.SetStatus(told);
    if (shared) sharing_.FrameQueued();
  }
}

// Reuses live_line_ for every line. For example, stamp S and octets 0x0A 0xC0 give "S | 0AC0".
void Station::AppendFrameLine(std::string_view stamp, std::span<const std::uint8_t> octets) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  live_line_.assign(stamp).append(" | ");
  for (const std::uint8_t octet : octets) {
    live_line_.push_back(kHexDigits[octet >> 4]);
    live_line_.push_back(kHexDigits[octet & 0x0F]);
  }
  dump_.Append(live_line_).EndLine();
}

void Station::StartSharing(const ForwardingKeys& keys, std::string version, FramePoster& poster) {
  sharing_.Configure(keys, std::move(version));
  // The outbox is made once and only when the archive has a store. Otherwise Start receives a null
  // outbox.
  if (archive_ && archive_->archive() && !outbox_) {
    outbox_ = std::make_unique<ArchiveOutbox>(*archive_->archive());
  }
  sharing_.Start(outbox_.get(), poster);
  const std::string problem = sharing_.ProblemText();
  if (!problem.empty()) view_.SetStatus(problem);
}

}  // namespace orvante::shell
