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
#include "decoding/frame_history.h"
#include "intake/capture_file.h"
#include "sharing/archive_outbox.h"

namespace orvante::station {

// What the archive dialog says about a range holding count frames; the history takes
// the newest `capacity` of them.
std::string ArchiveCountText(std::int64_t count, int capacity);

// What the station window shows of the archive, as the archive's thread last read it.
struct ArchiveState {
  std::optional<std::int64_t> frames;      // distinct frames; none before the first reading
  std::optional<std::int64_t> receptions;  // receptions of decodable frames
  std::size_t waiting = 0;      // live frames not yet written (a failing archive keeps them)
  std::int64_t dropped = 0;     // live frames let go while too many waited; the capture keeps them
  std::string last_live_write;  // receive stamp of the last live frame written
  std::string problem;          // why frames are not archived now; empty while they are
  std::string caught_up;        // what the start-up catch-up from the capture files did
};

// What the archive's thread has to tell the window since it was last asked.
struct ArchiveNews {
  std::string status;   // a text for the status line, or empty
  bool queued = false;  // live frames entered the sharing outbox
};

// A read of live bytes whose frames a transaction committed: the server and the moment the
// read's bytes arrived (steady clock).
struct CommittedRead {
  std::string_view server;
  std::chrono::steady_clock::time_point read_at;
};

// The program's use of the frame archive. A failing archive never stops the program: every
// failure becomes a text for the status line, and the frames go on being decoded and
// captured without it.
//
// Every write happens on the archive's own thread, so that the window never waits on a
// disk or a lock held by another program. Live frames are handed to it and written there
// one transaction each; those that cannot be written (a read-only or full disk, a lock held
// too long) wait there, up to kMostWaiting of them, and are written (and queued for sharing)
// once the archive takes writes again. The frames of an import go to the same thread in
// chunks while the import reads on, so that an import costs the time of the slower of the
// two, not of both. Every other use of the archive first waits until that thread has
// written all it was given (frames still waiting after a failure excepted): to the rest of
// the program the archive behaves as if each frame had been written at once.
class ArchiveRoad {
 public:
  // Frames of an import per transaction. Each commit writes every page the batch changed to
  // the log, and a batch of new frames changes pages all over the frames' hash index: few
  // large batches write that index a few times, not once per thousand frames.
  static constexpr int kImportBatch = 50000;
  // Live frames kept waiting in memory while the archive fails; beyond them the oldest are
  // let go (they are in the capture file, where the next start finds them).
  static constexpr std::size_t kMostWaiting = 20000;
  // How often frames waiting after a failure are tried again.
  static constexpr auto kRetryEvery = std::chrono::seconds(2);
  // The sharing outbox's connection waits no longer than this for the archive's lock: its
  // writes come from the window's thread, and one that fails is tried again.
  static constexpr int kOutboxBusyTimeoutMs = 250;

  // Opens the archive at path, or none for the empty path. Without writable (another program
  // is the station of its folder) the archive is only read: frames given to it are dropped.
  explicit ArchiveRoad(const std::string& path,
                       int busy_timeout_ms = archive::Archive::kBusyTimeoutMs,
                       bool writable = true);
  ~ArchiveRoad();

  bool available() const { return archive_ != nullptr; }
  // The file of an archive in use; empty without one.
  std::string path() const { return archive_ ? archive_->path() : std::string(); }
  // Why there is no archive or the last write failed; empty while all is well.
  std::string problem() const;
  // The receive stamp of the last live frame written; empty before the first.
  std::string last_live_write() const;
  // The archive as the thread last read it, without waiting; asks it for a fresh reading.
  ArchiveState State();

  // Called on the archive's thread whenever it has news for the window (TakeNews); it must
  // only arrange for TakeNews to be called on the window's thread.
  void SetOnNews(std::function<void()> on_news);
  ArchiveNews TakeNews();

  // A live frame, handed to the archive's thread and written there at once. With to_outbox,
  // a new reception also enters the sharing outbox in the same transaction, as do the limit
  // state changes the frame brought. read_at, when given, is when the read that held the
  // frame arrived; the commit reports it (SetOnLiveCommit).
  void WriteLive(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                 std::string_view server, bool to_outbox = false,
                 std::span<const presentation::LimitEvent> limit_events = {},
                 std::chrono::steady_clock::time_point read_at = {});
  // Called on the archive's thread right after each commit of live frames given a read_at:
  // the reads they came from, in the order given (a read whose frames were split between
  // two transactions is reported by both), and the moment of the commit. Set before the
  // first live frame; it must be quick, and must not use this road.
  using OnLiveCommit = std::function<void(std::span<const CommittedRead> reads,
                                          std::chrono::steady_clock::time_point committed_at)>;
  void SetOnLiveCommit(OnLiveCommit on_commit) { on_live_commit_ = std::move(on_commit); }
  // At start: the frames of these capture files (the day's and the day before's) that the
  // archive lacks are written on the archive's thread as live frames of server, and queued
  // for sharing with to_outbox; the news tells how many there were. A missing file is
  // skipped.
  void CatchUp(std::vector<std::string> capture_paths, std::string server, bool to_outbox);
  // Waits until the thread has tried everything it was given and is idle.
  void Settle();

  // Called about every 50 ms while the window waits for the archive's thread, which has
  // fallen behind (a commit can take a while), so that the window answers meanwhile. It
  // may use this road; it is not called again while it runs.
  void SetWhileWaiting(std::function<void()> while_waiting) {
    while_waiting_ = std::move(while_waiting);
  }

  // A frame of an import, written in batches by the archive's thread. After a failure the
  // rest of the import is not written (it would fail again, or wait for a lock at every
  // frame).
  void AddImported(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                   archive::Road road, std::string_view path);
  // Commits the batch an import has open, so that another connection to the archive (the
  // outbox's) can write without waiting for it. Gives the status line text of a failure.
  // Outside an import there is nothing to commit, and nothing is waited for.
  std::string CommitBatch();
  // Has the import's thread commit what it was given so far once it has written it: frames
  // fetched a page at a time stay in the archive whatever happens to the rest, and the
  // caller does not wait for the disk.
  void CommitImportedLater();
  // What this road has committed since it opened, once the import's frames are written.
  archive::WriteCounts Committed();
  // Waits until the import's frames are written and commits its last batch. Gives the
  // status line text of a failure during the import, or the empty text.
  std::string FinishImport();

  // The sharing outbox in this archive, on a connection of its own, opened on first use;
  // before each of its writes this road commits an open import batch, which the write would
  // otherwise wait for in vain. A failure of that commit goes to tell. Null without an
  // archive; throws ArchiveError when the outbox cannot be opened.
  sharing::ArchiveOutbox* Outbox(std::function<void(const std::string&)> tell);

  // Runs read on the archive once the thread has written all it was given; an ArchiveError
  // it throws reaches the caller. Without an archive, read is not run.
  void Read(const std::function<void(archive::Archive& archive)>& read);
  // Receptions of decodable frames in the range; 0 when the archive cannot be read
  // (problem() then says why).
  std::int64_t Count(const archive::TimeRange& range);
  // Whether there is any reception of a decodable frame, without counting them; false when
  // the archive cannot be read.
  bool HasDecodable();
  // The newest receptions of the range, oldest first; none when the archive cannot be read.
  std::vector<archive::StoredReception> Newest(const archive::TimeRange& range, std::int64_t limit);
  // Reads now, on the calling thread, what a restore of the history asks of the whole archive:
  // whether it holds a decodable reception, how many, and the newest limit of them, and
  // decodes those (DecodedNewest). Until anything is given to the archive to write,
  // HasDecodable, Count and the first Newest or TakeDecodedNewest of the whole archive with
  // this limit give what was read here instead of reading again; the reading ends with that
  // Newest or TakeDecodedNewest, or with a HasDecodable that answers no. A reading that fails
  // is forgotten: the restore meets the failure itself. At start the archive is opened on a
  // thread of its own, which so reads and decodes ahead too.
  void ReadNewestAhead(std::int64_t limit);

  // The newest receptions as a restore shows them: decoded one after another into a history
  // of their own, as a station decodes them into its empty history, with the dump line of
  // each, oldest first.
  struct DecodedNewest {
    std::vector<archive::StoredReception> receptions;
    decoding::FrameHistory history;
    std::vector<std::string> dump_lines;
    std::string address_line;  // the newest reception's
  };
  // What ReadNewestAhead read and decoded, while its reading stands for this range and limit
  // (and ends it); nothing otherwise, and the restore reads and decodes itself.
  std::optional<DecodedNewest> TakeDecodedNewest(const archive::TimeRange& range,
                                                 std::int64_t limit);

 private:
  // Frames of an import handed to the thread together: their octets one after another,
  // their stamps one after another, and where each ends.
  struct ImportChunk {
    archive::Road road = archive::Road::KissImport;
    std::string path;
    std::vector<std::uint8_t> octets;
    std::string stamps;
    std::vector<std::pair<std::size_t, std::size_t>> ends;  // octets end, stamps end
    bool commit = false;                                    // commit once these frames are written
  };
  struct LiveFrame {
    std::vector<std::uint8_t> octets;
    std::string rx_stamp;
    std::string server;
    bool to_outbox = false;
    std::vector<presentation::LimitEvent> limit_events;
    std::chrono::steady_clock::time_point read_at{};
  };
  // The start-up catch-up, read one block of a capture file at a time.
  struct CatchUpJob {
    std::vector<std::string> paths;
    std::size_t next_path = 0;
    std::string server;
    bool to_outbox = false;
    std::unique_ptr<intake::CaptureBlocks> blocks;
    std::string rx_stamp;
    std::int64_t files = 0;
    std::int64_t written = 0;  // receptions the archive lacked
  };
  static constexpr std::size_t kChunkFrames = 256;
  // Chunks waiting for the thread; the import waits while there are this many. As many
  // frames as the archive's writer looks up at once (ArchiveWriter::kGroupFrames), so that
  // the import reads on while the thread works through a group: a few MB in flight.
  static constexpr std::size_t kChunksWaiting = archive::ArchiveWriter::kGroupFrames / kChunkFrames;
  static constexpr auto kWaitSlice = std::chrono::milliseconds(50);

  // The failure's text, kept as the problem; gives it when the write before did not fail.
  // Called with mutex_ held.
  std::string FailedLocked(const archive::ArchiveError& error);
  // Waits on lock until ready() holds; calls while_waiting_ between slices of the wait.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready);
  // Hands the chunk being filled to the thread.
  void SendChunk();
  // The window's use of the archive's connection: waits until the thread has written every
  // chunk and live frame given to it and is idle, keeps it idle while held, and makes a
  // failure of the import's frames the import's problem. Holds nest.
  class Hold;
  // The thread: writes what it is given until told to stop and nothing is left.
  void Run();
  // The parts of the thread's work, each called without mutex_ held.
  void WriteChunk(const ImportChunk& chunk);
  void WriteWaitingLive();
  // Tells on_live_commit_ of the reads of the live frames just committed.
  void ReportCommit(std::chrono::steady_clock::time_point committed_at);
  void CatchUpStep();
  void ReadState();
  void AddNews(std::string status, bool queued);

  std::unique_ptr<archive::Archive> archive_;
  // Declared after archive_ and before the thread: closed before the archive, after the
  // thread has written its last batch.
  std::unique_ptr<sharing::ArchiveOutbox> outbox_;
  // One writer for every road: a live frame during an import commits the import's batch
  // with it, and a failure rolls both back.
  std::unique_ptr<archive::ArchiveWriter> writer_;
  std::unique_ptr<archive::LimitEventWriter>
      limit_writer_;  // the thread's, made with the first event

  std::function<void()> while_waiting_;
  OnLiveCommit on_live_commit_;
  std::vector<CommittedRead> committed_reads_;  // the thread's, kept between commits
  bool in_while_waiting_ = false;
  ImportChunk filling_;  // the import's frames not yet handed to the thread

  mutable std::mutex mutex_;  // guards what follows, up to the thread
  std::condition_variable changed_;
  bool importing_ = false;
  bool import_failed_ = false;
  std::string import_problem_;
  std::string problem_;
  std::string last_live_write_;
  std::deque<ImportChunk> chunks_;
  std::deque<LiveFrame> live_;  // live frames handed over, not yet tried
  std::optional<CatchUpJob> catch_up_;
  bool state_wanted_ = false;
  ArchiveState state_;
  ArchiveNews news_;
  std::function<void()> on_news_;
  std::size_t unwritten_count_ = 0;  // the thread's unwritten_, counted
  std::int64_t dropped_ = 0;
  bool busy_ = false;          // the thread is at work
  int window_wants_ = 0;       // the window waits for a hold: nothing new is begun
  bool window_holds_ = false;  // the window uses the connection
  bool discarding_ = false;    // the import failed: its chunks are dropped until told
  std::optional<archive::ArchiveError> thread_failure_;
  bool stopping_ = false;

  // The thread's own: live frames that could not be written yet, oldest first.
  std::deque<LiveFrame> unwritten_;
  std::chrono::steady_clock::time_point next_retry_{};

  int holds_ = 0;  // the window's holds, nested

  // What ReadNewestAhead read, while still true of the archive.
  struct NewestAhead {
    std::int64_t limit = 0;
    std::int64_t count = 0;
    DecodedNewest decoded;  // no reception: no decodable one
  };
  // The reading ahead for a question about the whole archive with this limit, if it stands.
  bool AheadAnswers(const archive::TimeRange& range, std::int64_t limit) const;
  std::optional<NewestAhead> newest_ahead_;

  std::thread thread_;
};

}  // namespace orvante::station
