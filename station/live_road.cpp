#include "station/live_road.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "decoding/beacon_decoder.h"
#include "presentation/plot_series.h"

namespace orvante::station {
namespace {

// Whole seconds since 1970 of the road's "yyyy-MM-dd HH:nn:ss.fff" stamp.
std::optional<long long> SecondsOfStamp(const std::string& stamp) {
  const std::optional<double> seconds = presentation::StampSeconds(stamp);
  if (!seconds) return std::nullopt;
  return static_cast<long long>(std::floor(*seconds));
}

// "yyyy-MM-dd" of the day before the one a stamp begins with.
std::string PreviousDay(const std::string& stamp) {
  int year = 0;
  unsigned month = 0, day = 0;
  if (std::sscanf(stamp.c_str(), "%d-%u-%u", &year, &month, &day) != 3) return stamp;
  const std::chrono::year_month_day date{
      std::chrono::sys_days(std::chrono::year_month_day(
          std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) -
      std::chrono::days(1)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

LiveRoad::LiveRoad(intake::Clock& clock) : clock_(clock) {
  counters_.started_second = SecondsOfStamp(intake::UtcStamp(clock_));
}

void LiveRoad::Feed(std::string_view bytes, const Show& show, const Tell& tell,
                    std::chrono::steady_clock::time_point read_at) {
  read_at_ = read_at;
  deframer_.Feed(bytes, [&](const intake::KissFrame& frame) { OnFrame(frame, show, tell); });
}

void LiveRoad::ConnectionStarted() {
  if (deframer_.Reset()) ++counters_.cut_off;
  capture_writer_.Close();
  if (counters_.received == 0) counters_.started_second = SecondsOfStamp(intake::UtcStamp(clock_));
}

void LiveRoad::CatchUpFromCaptures() {
  if (!archive_ || !archive_->available() || capture_folder_.empty()) return;
  const std::string today = intake::UtcStamp(clock_);
  std::vector<std::string> paths;
  for (const std::string& day : {PreviousDay(today), today}) {
    paths.push_back(
        (std::filesystem::path(capture_folder_) / intake::CaptureFileName(day)).string());
  }
  archive_->CatchUp(std::move(paths), source_,
                    sharing_ && sharing_->SharesLiveFrame(sharing::Sharing::kSharedFrameLength));
}

void LiveRoad::OnFrame(const intake::KissFrame& frame, const Show& show, const Tell& tell) {
  ++counters_.received;
  const bool beacon = frame.octets.size() == static_cast<std::size_t>(decoding::BeaconLength);
  if (!beacon) ++counters_.wrong_length;
  if (frame.octets.size() <= kIgnoredUpTo) return;

  rx_stamp_ = intake::UtcStamp(clock_);
  counters_.last_frame_stamp = rx_stamp_;
  counters_.last_frame_second = SecondsOfStamp(rx_stamp_);
  if (counters_.last_frame_second) counters_.CountFrameAt(*counters_.last_frame_second);
  const std::span<const std::uint8_t> octets{
      reinterpret_cast<const std::uint8_t*>(frame.octets.data()), frame.octets.size()};

  limit_events_.clear();
  const bool history_full = show(Frame{octets, rx_stamp_, beacon});
  if (beacon) ++(history_full ? counters_.history_full : counters_.decoded);

  const intake::CaptureResult capture =
      capture_writer_.Append(capture_folder_, frame.raw, clock_, rx_stamp_);
  capture_path_ = capture.path;
  capture_error_ = capture.written ? std::string() : capture.status;
  // A full history stays visible beside the capture's outcome.
  tell(history_full ? capture.status + "; " + kHistoryFull : capture.status);
  // After the capture file: a failing archive never costs a capture. The receive time is
  // the one the capture file holds, so a later import of that file finds it known.
  // Written on the archive's thread, which tells of failures and of frames queued for
  // sharing through the archive's news.
  if (archive_) {
    // The capture file's stamp, read after the frame was shown, is the frame's in the
    // archive: the limit events the frame brought take it too.
    for (presentation::LimitEvent& event : limit_events_)
      event.time = rx_stamp_;
    archive_->WriteLive(octets, rx_stamp_, source_,
                        sharing_ && sharing_->SharesLiveFrame(frame.octets.size()), limit_events_,
                        read_at_);
  }
}

}  // namespace orvante::station
