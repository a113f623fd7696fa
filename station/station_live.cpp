#include <algorithm>
#include <cstdint>
#include <utility>

#include "decoding/beacon_decoder.h"
#include "presentation/browser.h"
#include "presentation/dump_lines.h"
#include "station/station.h"

namespace orvante::station {

void Station::OnLiveBytes(std::string_view bytes) {
  FeedLive(live_, bytes);
}

void Station::FeedLive(LiveRoad& road, std::string_view bytes) {
  last_road_ = &road;
  // Another program receives this station's frames.
  if (!station_refusal_.empty()) return;
  view_.BeginLiveFrame();
  road.Feed(
      bytes, [this](const LiveRoad::Frame& frame) { return ShowLiveFrame(frame); },
      [this, &road](const std::string& text) {
        // The stamp as the capture file holds it ("... UTC") is what the window shows.
        CurrentRxTimestamp = road.rx_stamp();
        view_.ShowLiveStatus(text);
      });
  view_.EndLiveFrame();
  // The lines of one read reach the view together.
  view_.Flush();
}
void Station::DrawLiveState() {
  // While the history is full, frames that changed no record leave the grid and chart as
  // they are: a fast server would otherwise have both drawn again for every frame.
  const bool records_changed = std::exchange(live_records_changed_, false);
  const bool off_newest =
      follow_newest_ && history_.Count() > 0 &&
      browser_position_ != presentation::MovedPosition(history_.Count(), browser_maximum_);
  if (history_.Full() && !records_changed && !off_newest) return;
  SelectField(SelectedField);
  if (follow_newest_ && history_.Count() > 0) {
    browser_position_ = presentation::MovedPosition(history_.Count(), browser_maximum_);
    view_.SetBrowserRange(browser_position_, browser_maximum_);
    RefreshBrowser();
  }
}

bool Station::ShowLiveFrame(const LiveRoad::Frame& frame) {
  CurrentRxTimestamp = frame.rx_stamp;
  frame_buffer_.StoreRun(frame.octets, 1);
  AppendFrameLine(CurrentRxTimestamp, frame.octets);

  // The status and address lines are drawn with the grid (see OnLiveBytes): set for every
  // frame of a fast server they would cost more than the frame itself.
  bool history_full = false;
  if (frame.beacon) {
    if (rolling_history_ && history_.Full()) {
      history_.DropOldest();
      // The browser keeps showing the record it showed, now one position lower.
      if (!follow_newest_ && browser_position_ > 1) --browser_position_;
    }
    const int before = history_.Count();
    DecodeCurrentFrame();
    history_full = history_.Count() == before;
    if (!history_full) live_records_changed_ = true;
    if (!history_full) CheckLiveLimits(history_.RecordAt(history_.Count()), frame.rx_stamp);
    if (live_beacon_listener_) live_beacon_listener_(CurrentRxTimestamp, frame_buffer_);
  }
  view_.LiveRedrawNeeded();
  return history_full;
}

std::string Station::StationRefusalText() const {
  return station_refusal_ +
         ": this window runs without the live road, archive writes and "
         "sharing";
}

void Station::AppendFrameLine(std::string_view stamp, std::span<const std::uint8_t> octets) {
  // Written in place: a restored history makes a thousand of these lines at start.
  presentation::WriteFrameLine(live_line_, stamp, octets);
  view_.Append(live_line_).EndLine();
}

void Station::StartSharing(const settings::SharingKeys& keys, std::string version,
                           sharing::FramePoster& poster) {
  sharing_.Configure(keys, std::move(version));
  if (!station_refusal_.empty()) {
    if (sharing_.check().requested) sharing_.Unavailable("another program is the station here");
    return;
  }
  sharing::ArchiveOutbox* outbox = nullptr;
  if (sharing_.check().settings && archive_ && archive_->available()) {
    try {
      outbox = archive_->Outbox([this](const std::string& told) { view_.SetStatus(told); });
    } catch (const archive::ArchiveError& error) {
      sharing_.Unavailable(std::string("outbox not usable: ") + error.what());
    }
  }
  sharing_.Start(outbox, poster);
  const std::string problem = sharing_.ProblemText();
  if (!problem.empty()) view_.SetStatus(problem);
}

}  // namespace orvante::station
