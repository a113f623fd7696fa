#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "intake/capture_file.h"
#include "intake/kiss.h"
#include "intake/utc_clock.h"
#include "presentation/limits.h"
#include "sharing/sharing.h"
#include "station/archive_road.h"
#include "station/station_counters.h"

namespace orvante::station {

// The road of live frames from a KISS server, without a screen: the deframer, the counts,
// the day's capture file, the archive and the sharing outbox. Whoever reads the road (the
// station's grid and dump, or nothing at all) is shown each frame before it is kept.
class LiveRoad {
 public:
  // Frames of this many octets or fewer leave no trace.
  static constexpr std::size_t kIgnoredUpTo = 45;
  // Status text for a frame that finds the history full.
  static constexpr const char* kHistoryFull = "history full (1000 records)";

  // A frame as the road passes it on: the AX.25 octets and the UTC receive stamp the road
  // gave it. The reader says whether it was a beacon that found the history full.
  struct Frame {
    std::span<const std::uint8_t> octets;
    const std::string& rx_stamp;
    bool beacon = false;
  };
  using Show = std::function<bool(const Frame& frame)>;
  // The status line text after a frame was kept: the capture's outcome.
  using Tell = std::function<void(const std::string& text)>;

  // Counting begins now, by clock.
  explicit LiveRoad(intake::Clock& clock);

  // The folder of the day's capture files, made when first needed.
  void SetCaptureFolder(std::string folder) { capture_folder_ = std::move(folder); }
  // The archive (null: none) and the name frames are archived under ("server:port").
  void SetArchive(ArchiveRoad* archive, std::string source) {
    archive_ = archive;
    source_ = std::move(source);
  }
  void SetSharing(sharing::Sharing* sharing) { sharing_ = sharing; }
  // The limit state changes the frame being shown brought: archived with it.
  void KeepLimitEvents(std::span<const presentation::LimitEvent> events) {
    limit_events_.insert(limit_events_.end(), events.begin(), events.end());
  }
  // The name frames are archived under.
  const std::string& source() const { return source_; }

  // The bytes of one read, whatever they hold: several frames, a part of one, or noise.
  // Each complete frame of more than kIgnoredUpTo octets is stamped, shown, appended with
  // its raw bytes to the day's capture file and then handed to the archive's thread, which
  // writes it (and queues it for sharing). read_at, when given, is when the bytes arrived:
  // the archive reports it with the commit of the read's frames.
  void Feed(std::string_view bytes, const Show& show, const Tell& tell,
            std::chrono::steady_clock::time_point read_at = {});
  // At start: the frames of the day's and the day before's capture files in the capture
  // folder that the archive lacks are written on the archive's thread as this road's frames
  // (and beacons queued for sharing while sharing is on); the archive's news tells how many
  // there were. Nothing without an archive or a capture folder.
  void CatchUpFromCaptures();
  // A new connection begins: a frame cut off by the last one is not continued, but counted.
  // The capture file is opened again for the first frame of the connection. Until the
  // first frame arrives, the rate counts from the newest connection, not from start-up.
  void ConnectionStarted();

  StationCounters counters() const {
    StationCounters counters = counters_;
    counters.overlong = deframer_.overlong_dropped();
    return counters;
  }
  const std::string& capture_folder() const { return capture_folder_; }
  // The capture file the last frame went to, and the last write error (empty if none).
  const std::string& capture_path() const { return capture_path_; }
  const std::string& capture_error() const { return capture_error_; }
  // How many times a capture file has been opened.
  int capture_opens() const { return capture_writer_.opens(); }
  // The receive stamp of the last frame; an import keeps its own.
  const std::string& rx_stamp() const { return rx_stamp_; }

 private:
  void OnFrame(const intake::KissFrame& frame, const Show& show, const Tell& tell);

  intake::Clock& clock_;
  intake::KissDeframer deframer_;
  StationCounters counters_;
  std::string rx_stamp_;
  std::string capture_folder_;
  // The day's capture file, kept open from one frame to the next.
  intake::CaptureWriter capture_writer_;
  std::string capture_path_;
  std::string capture_error_;
  ArchiveRoad* archive_ = nullptr;
  std::string source_;
  sharing::Sharing* sharing_ = nullptr;
  std::vector<presentation::LimitEvent> limit_events_;
  std::chrono::steady_clock::time_point read_at_{};  // of the read being fed
};

}  // namespace orvante::station
