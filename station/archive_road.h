#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "archive/limit_events.h"
#include "sharing/archive_outbox.h"

namespace orvante::station {

// What the archive dialog says about a range holding count frames; the history takes
// the newest `capacity` of them.
std::string ArchiveCountText(std::int64_t count, int capacity);

// The program's use of the frame archive. A failing archive never stops the program: every
// failure becomes a text for the status line, and the frames go on being decoded and
// captured without it.
//
// The frames of an import are written by a thread of their own while the import reads on,
// so that an import costs the time of the slower of the two, not of both. Every other use
// of the archive first waits until that thread has written all it was given: to the rest
// of the program the archive behaves as if the import had written each frame at once.
class ArchiveRoad {
 public:
  // Frames of an import per transaction. Each commit writes every page the batch changed to
  // the log, and a batch of new frames changes pages all over the frames' hash index: few
  // large batches write that index a few times, not once per thousand frames.
  static constexpr int kImportBatch = 50000;

  // Opens the archive at path, or none for the empty path.
  explicit ArchiveRoad(const std::string& path,
                       int busy_timeout_ms = archive::Archive::kBusyTimeoutMs);
  ~ArchiveRoad();

  bool available() const { return archive_ != nullptr; }
  // The file of an archive in use; empty without one.
  std::string path() const { return archive_ ? archive_->path() : std::string(); }
  // The open archive, or null; the import's frames so far are in it.
  archive::Archive* archive() {
    WaitForImportWriter();
    return archive_.get();
  }
  // Why there is no archive or the last write failed; empty while all is well.
  const std::string& problem() const { return problem_; }
  // The receive stamp of the last live frame written; empty before the first.
  const std::string& last_live_write() const { return last_live_write_; }
  // Receptions of decodable frames in the whole archive, read from its kept total; none
  // while an import's frames are being written (the count would wait for them) or when the
  // archive cannot be read.
  std::optional<std::int64_t> ReceptionsNow();

  // A live frame, committed at once. Gives the text for the status line when this write
  // failed and the one before did not; otherwise the empty text.
  // With to_outbox, a new reception also enters the outbox in the same transaction, as do
  // the limit state changes the frame brought.
  std::string WriteLive(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                        std::string_view server, bool to_outbox = false,
                        std::span<const presentation::LimitEvent> limit_events = {});

  // Called about every 50 ms while an import waits for its thread, which has fallen
  // behind (a commit can take a while), so that the window answers meanwhile. It may use
  // this road; it is not called again while it runs.
  void SetWhileWaiting(std::function<void()> while_waiting) {
    while_waiting_ = std::move(while_waiting);
  }

  // A frame of an import, written in batches by the import's thread. After a failure the
  // rest of the import is not written (it would fail again, or wait for a lock at every
  // frame).
  void AddImported(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                   archive::Road road, std::string_view path);
  // Has the import's thread commit what it was given so far once it has written it: frames
  // fetched a page at a time stay in the archive whatever happens to the rest, and the
  // caller does not wait for the disk.
  void CommitImportedLater();
  // What this road has committed since it opened, once the import's frames are written.
  archive::WriteCounts Committed();
  // Commits the batch an import has open, so that another connection to the archive (the
  // outbox's) can write without waiting for it. Gives the status line text of a failure, as
  // WriteLive does.
  std::string CommitBatch();
  // Waits until the import's frames are written and commits its last batch. Gives the
  // status line text of a failure during the import, or the empty text.
  std::string FinishImport();

  // The sharing outbox in this archive, on a connection of its own, opened on first use;
  // before each of its writes this road commits an open import batch, which the write would
  // otherwise wait for in vain. A failure of that commit goes to tell. Null without an
  // archive; throws ArchiveError when the outbox cannot be opened.
  sharing::ArchiveOutbox* Outbox(std::function<void(const std::string&)> tell);

  // Receptions of decodable frames in the range; 0 when the archive cannot be read
  // (problem() then says why).
  std::int64_t Count(const archive::TimeRange& range);
  // Whether there is any reception of a decodable frame, without counting them; false when
  // the archive cannot be read.
  bool HasDecodable();
  // The newest receptions of the range, oldest first; none when the archive cannot be read.
  std::vector<archive::StoredReception> Newest(const archive::TimeRange& range, std::int64_t limit);

 private:
  // Frames of an import handed to its thread together: their octets one after another,
  // their stamps one after another, and where each ends.
  struct ImportChunk {
    archive::Road road = archive::Road::KissImport;
    std::string path;
    std::vector<std::uint8_t> octets;
    std::string stamps;
    std::vector<std::pair<std::size_t, std::size_t>> ends;  // octets end, stamps end
    bool commit = false;                                    // commit once these frames are written
  };
  static constexpr std::size_t kChunkFrames = 256;
  // Chunks waiting for the thread; the import waits while there are this many. As many
  // frames as the archive's writer looks up at once (ArchiveWriter::kGroupFrames), so that
  // the import reads on while the thread works through a group: a few MB in flight.
  static constexpr std::size_t kChunksWaiting = archive::ArchiveWriter::kGroupFrames / kChunkFrames;
  static constexpr auto kWaitSlice = std::chrono::milliseconds(50);

  std::string Failed(const archive::ArchiveError& error);
  // Waits on lock until ready() holds; during an import, calls while_waiting_ between
  // slices of the wait.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready);
  // Hands the chunk being filled to the import's thread.
  void SendChunk();
  // Sends the chunk being filled and waits until the thread has written every frame given
  // to it; a failure of the thread becomes the import's problem.
  void WaitForImportWriter();
  // The import's thread: writes chunks until told to stop and none is left.
  void WriteImportChunks();

  std::unique_ptr<archive::Archive> archive_;
  // Declared after archive_ and before the import's thread: closed before the archive,
  // after the thread has written its last batch.
  std::unique_ptr<sharing::ArchiveOutbox> outbox_;
  // One writer for both roads: a live frame during an import commits the import's batch
  // with it, and a failure rolls both back.
  std::unique_ptr<archive::ArchiveWriter> writer_;
  std::unique_ptr<archive::LimitEventWriter> limit_writer_;  // made with the first event
  bool importing_ = false;
  bool import_failed_ = false;
  std::string import_problem_;
  std::string problem_;
  std::string last_live_write_;

  std::function<void()> while_waiting_;
  bool in_while_waiting_ = false;
  ImportChunk filling_;  // the import's frames not yet handed to the thread
  std::mutex mutex_;     // guards what follows, up to the thread
  std::condition_variable changed_;
  std::deque<ImportChunk> chunks_;
  bool chunk_in_hand_ = false;  // the thread is writing a chunk
  bool discarding_ = false;     // the thread failed: it drops what it is given until told
  std::optional<archive::ArchiveError> thread_failure_;
  bool stopping_ = false;
  std::thread thread_;  // started with the first frame of an import
};

}  // namespace orvante::station
