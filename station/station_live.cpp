#include <cstdint>
#include <cstdio>
#include <optional>

#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "presentation/browser.h"
#include "station/station.h"

namespace orvante::station {
namespace {

// Seconds since 1970 of a "yyyy-MM-dd HH:nn:ss..." stamp; nullopt for another text.
std::optional<long long> SecondsOfStamp(const std::string& stamp) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (stamp.size() < 19 || std::sscanf(stamp.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month,
                                       &day, &hour, &minute, &second) != 6) {
    return std::nullopt;
  }
  return decoding::DaysFromCivil(year, month, day) * 86400LL + hour * 3600LL + minute * 60LL +
         second;
}

}  // namespace

void Station::OnLiveBytes(std::string_view bytes) {
  deframer_.Feed(bytes, [this](const intake::KissFrame& frame) { OnLiveFrame(frame); });
  // The lines of one read reach the view together.
  dump_.Flush();
}

void Station::RedrawLive() {
  if (!live_redraw_due_) return;
  live_redraw_due_ = false;
  DrawLiveState();
}

void Station::ShowLiveStatus(std::string text) {
  if (HoldingLiveTexts()) {
    held_status_ = std::move(text);
  } else {
    view_.SetStatus(text);
  }
}

void Station::DrawLiveState() {
  if (held_address_) view_.SetAddressLine(*held_address_);
  if (held_status_) view_.SetStatus(*held_status_);
  held_address_.reset();
  held_status_.reset();
  SelectField(SelectedField);
  if (follow_newest_ && history_.Count() > 0) {
    browser_position_ = presentation::MovedPosition(history_.Count(), browser_maximum_);
    view_.SetBrowserRange(browser_position_, browser_maximum_);
    RefreshBrowser();
  }
}

void Station::OnLiveFrame(const intake::KissFrame& frame) {
  ++counters_.received;
  const bool beacon = frame.octets.size() == static_cast<std::size_t>(decoding::BeaconLength);
  if (!beacon) ++counters_.wrong_length;
  if (frame.octets.size() <= kIgnoredUpTo) return;

  CurrentRxTimestamp = intake::UtcStamp(clock_);
  counters_.last_frame_stamp = CurrentRxTimestamp;
  counters_.last_frame_second = SecondsOfStamp(CurrentRxTimestamp);
  if (counters_.last_frame_second) counters_.CountFrameAt(*counters_.last_frame_second);
  frame_buffer_.StoreRun(
      {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()}, 1);

  AppendFrameLine(CurrentRxTimestamp, {reinterpret_cast<const std::uint8_t*>(frame.octets.data()),
                                       frame.octets.size()});

  // Drawn with the grid: a status and address line set for every frame of a fast server
  // would cost more than the frame itself.
  in_live_frame_ = true;
  bool history_full = false;
  if (beacon) {
    const int before = history_.Count();
    DecodeCurrentFrame();
    history_full = history_.Count() == before;
    ++(history_full ? counters_.history_full : counters_.decoded);
  }
  if (defer_live_redraws_) {
    live_redraw_due_ = true;
  } else {
    DrawLiveState();
  }
  const intake::CaptureResult capture =
      capture_writer_.Append(capture_folder_, frame.raw, clock_, CurrentRxTimestamp);
  capture_path_ = capture.path;
  capture_error_ = capture.written ? std::string() : capture.status;
  // A full history stays visible beside the capture's outcome.
  ShowLiveStatus(history_full ? capture.status + "; " + kHistoryFull : capture.status);
  // After the capture file: a failing archive never costs a capture. The receive time is
  // the one the capture file holds, so a later import of that file finds it known.
  if (archive_) {
    const bool shared = sharing_.SharesLiveFrame(frame.octets.size());
    const std::string told = archive_->WriteLive(
        {reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()},
        CurrentRxTimestamp, live_source_, shared);
    if (!told.empty()) ShowLiveStatus(told);
    if (shared) sharing_.FrameQueued();
  }
  in_live_frame_ = false;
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

void Station::StartSharing(const settings::SharingKeys& keys, std::string version,
                           sharing::FramePoster& poster) {
  sharing_.Configure(keys, std::move(version));
  if (sharing_.check().settings && archive_ && archive_->archive() && !outbox_) {
    try {
      outbox_ = std::make_unique<sharing::ArchiveOutbox>(archive_->archive()->path(), [this] {
        const std::string told = archive_->CommitBatch();
        if (!told.empty()) view_.SetStatus(told);
      });
    } catch (const archive::ArchiveError& error) {
      sharing_.Unavailable(std::string("outbox not usable: ") + error.what());
    }
  }
  sharing_.Start(outbox_.get(), poster);
  const std::string problem = sharing_.ProblemText();
  if (!problem.empty()) view_.SetStatus(problem);
}

}  // namespace orvante::station
