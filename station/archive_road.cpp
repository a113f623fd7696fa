/*
 * The window's side of ArchiveRoad hands live frames, import chunks and the catch-up job to the
 * archive's thread through fields guarded by mutex_, and wakes that thread with changed_. Import
 * frames build up in filling_ on the caller's thread, and SendChunk passes them over. SendChunk
 * waits while kChunksWaiting chunks are already queued. Reads and commits take a Hold, which waits
 * until the thread is idle and keeps it so. ReadNewestAhead stores a reading of the whole archive
 * that answers the next such questions, and every call that hands anything over discards it.
 * Failures become status texts through FailedLocked.
 */
#include "station/archive_road.h"

#include <string_view>
#include <utility>

#include "decoding/beacon_decoder.h"
#include "presentation/dump_lines.h"
#include "settings/folders.h"
#include "sharing/sharing.h"

namespace orvante::station {

// The archive path rule lives with the other settings, which know no archive.
static_assert(std::string_view(settings::kArchiveFileName) == archive::kArchiveFileName);

// With a capacity of 500, a count of 1 gives "1 frame in this range" and 1200 gives "1200 frames
// in this range: the newest 500 are loaded". A count equal to the capacity gets no suffix.
std::string ArchiveCountText(std::int64_t count, int capacity) {
  if (count == 0) return "No frames in this range";
  std::string text = std::to_string(count) + (count == 1 ? " frame" : " frames") + " in this range";
  if (count > capacity) text += ": the newest " + std::to_string(capacity) + " are loaded";
  return text;
}

// Only the outermost Hold of a nest waits and sets window_holds_. Inner holds only count, and only
// the outermost destructor lets the thread go on.
class ArchiveRoad::Hold {
 public:
  explicit Hold(ArchiveRoad& road) : road_(road) {
    // Without a thread there is nothing to wait for and holds_ is not counted. The destructor
    // tests the same condition, so the count stays matched.
    if (!road_.thread_.joinable()) return;
    // Already held further up: the thread stays idle. A use of the road while a hold is
    // still being waited for (see WaitFor) waits on its own.
    if (road_.holds_ > 0) {
      ++road_.holds_;
      return;
    }
    // The partly filled chunk goes first, so the wait below also covers the import frames given so
    // far. SendChunk takes mutex_ itself, so it runs before the lock.
    if (!road_.filling_.ends.empty()) road_.SendChunk();
    std::optional<archive::ArchiveError> failure;
    bool importing = false;
    {
      std::unique_lock lock(road_.mutex_);
      // While window_wants_ is nonzero, Run holds back catch-up, state readings and retries and
      // writes only chunks and live frames, so the wait can end.
      ++road_.window_wants_;
      road_.WaitFor(
          lock, [this] { return road_.chunks_.empty() && road_.live_.empty() && !road_.busy_; });
      --road_.window_wants_;
      ++road_.holds_;
      road_.window_holds_ = true;
      // Swapping takes the thread's failure once and leaves thread_failure_ empty for the next
      // hold. Clearing discarding_ lets chunks sent later be written again.
      failure.swap(road_.thread_failure_);
      road_.discarding_ = false;
      importing = road_.importing_;
    }
    try {
      // Flush runs here, on the window's thread, while the archive's thread is held idle. Its
      // failure is treated like the thread's.
      if (!failure && importing) road_.writer_->Flush();
    } catch (const archive::ArchiveError& error) {
      failure = error;
    }
    if (failure) {
      const std::lock_guard lock(road_.mutex_);
      // FailedLocked marks the import failed and returns text only for a first problem.
      // FinishImport hands that text out.
      road_.import_problem_ = road_.FailedLocked(*failure);
    }
  }
  ~Hold() {
    // Only the end of the outermost hold clears window_holds_. notify_all then wakes Run, whose
    // work predicate refuses to start while the window holds the connection.
    if (!road_.thread_.joinable() || --road_.holds_ > 0) return;
    {
      const std::lock_guard lock(road_.mutex_);
      road_.window_holds_ = false;
    }
    road_.changed_.notify_all();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  ArchiveRoad& road_;
};

// An empty path gives no archive. A read-only road opens the archive but has no writer and no
// thread, so every write call returns at its writer_ test. A failed open leaves neither archive
// nor thread and sets problem_.
ArchiveRoad::ArchiveRoad(const std::string& path, int busy_timeout_ms, bool writable) {
  if (path.empty()) return;
  try {
    archive_ = std::make_unique<archive::Archive>(path, busy_timeout_ms);
    if (!writable) return;
    writer_ = std::make_unique<archive::ArchiveWriter>(*archive_, kImportBatch);
  } catch (const archive::ArchiveError& error) {
    archive_.reset();
    problem_ = std::string("Archive not in use: ") + error.what();
    return;
  }
  // The thread starts last, once archive_ and writer_ exist, because Run uses both.
  thread_ = std::thread(&ArchiveRoad::Run, this);
}

ArchiveRoad::~ArchiveRoad() {
  // What while_waiting_ calls may be going away too.
  while_waiting_ = nullptr;
  if (!thread_.joinable()) return;
  // The last partial chunk is handed over before stopping_ is set. Run writes pending chunks and
  // live frames, makes one last try for waiting frames, and only then returns.
  if (!filling_.ends.empty()) SendChunk();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    on_news_ = nullptr;
  }
  changed_.notify_all();
  thread_.join();
}

template <typename Ready>
void ArchiveRoad::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
  // wait_for returns false when a slice ends with ready() still false. while_waiting_ then runs
  // with the lock released. in_while_waiting_ stops a wait nested inside while_waiting_ from
  // calling it again, so that inner wait just waits in slices.
  while (!changed_.wait_for(lock, kWaitSlice, ready)) {
    if (!while_waiting_ || in_while_waiting_) continue;
    in_while_waiting_ = true;
    lock.unlock();
    while_waiting_();
    lock.lock();
    in_while_waiting_ = false;
  }
}

void ArchiveRoad::SendChunk() {
  std::unique_lock lock(mutex_);
  // This is the import's back-pressure: with kChunksWaiting chunks queued, the import waits until
  // the thread takes one.
  WaitFor(lock, [this] { return chunks_.size() < kChunksWaiting; });
  // A use of the road while waiting may have sent the chunk already.
  if (filling_.ends.empty() && !filling_.commit) return;
  chunks_.push_back(std::move(filling_));
  lock.unlock();
  changed_.notify_all();
  // Resetting after the move restores the defaults, with road KissImport and commit false.
  filling_ = ImportChunk();
}

std::string ArchiveRoad::problem() const {
  const std::lock_guard lock(mutex_);
  return problem_;
}

std::string ArchiveRoad::last_live_write() const {
  const std::lock_guard lock(mutex_);
  return last_live_write_;
}

// This never waits for a reading. Setting state_wanted_ asks Run for fresh counts once it is idle.
// For example, 3 frames waiting after a failure plus 2 just handed over give waiting = 5.
ArchiveState ArchiveRoad::State() {
  ArchiveState state;
  {
    const std::lock_guard lock(mutex_);
    state = state_;
    state.waiting = unwritten_count_ + live_.size();
    state.dropped = dropped_;
    state.last_live_write = last_live_write_;
    state.problem = problem_;
    state_wanted_ = archive_ != nullptr;
  }
  changed_.notify_all();
  return state;
}

void ArchiveRoad::SetOnNews(std::function<void()> on_news) {
  const std::lock_guard lock(mutex_);
  on_news_ = std::move(on_news);
}

ArchiveNews ArchiveRoad::TakeNews() {
  const std::lock_guard lock(mutex_);
  return std::exchange(news_, ArchiveNews());
}

void ArchiveRoad::WriteLive(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                            std::string_view server, bool to_outbox,
                            std::span<const presentation::LimitEvent> limit_events,
                            std::chrono::steady_clock::time_point read_at) {
  // Any hand-over makes the reading ahead stale, so it is dropped first, even on a read-only road.
  newest_ahead_.reset();
  if (!writer_) return;
  // The import's frames before it go first, and are committed with it.
  if (!filling_.ends.empty()) SendChunk();
  {
    const std::lock_guard lock(mutex_);
    // Everything is copied because the spans and views need not outlive the call.
    live_.push_back(
        {std::vector<std::uint8_t>(octets.begin(), octets.end()), std::string(rx_stamp),
         std::string(server), to_outbox,
         std::vector<presentation::LimitEvent>(limit_events.begin(), limit_events.end()), read_at});
  }
  changed_.notify_all();
}

void ArchiveRoad::CatchUp(std::vector<std::string> capture_paths, std::string server,
                          bool to_outbox) {
  newest_ahead_.reset();
  if (!writer_) return;
  {
    const std::lock_guard lock(mutex_);
    CatchUpJob job;
    job.paths = std::move(capture_paths);
    job.server = std::move(server);
    job.to_outbox = to_outbox;
    // Run sees the job through catch_up_ and works through it one capture block per turn in
    // CatchUpStep.
    catch_up_ = std::move(job);
  }
  changed_.notify_all();
}

// Frames waiting for a retry after a failure are not waited for, so a failing archive cannot keep
// Settle waiting.
void ArchiveRoad::Settle() {
  if (!thread_.joinable()) return;
  if (!filling_.ends.empty()) SendChunk();
  std::unique_lock lock(mutex_);
  WaitFor(lock, [this] {
    return chunks_.empty() && live_.empty() && !catch_up_ && !state_wanted_ && !busy_;
  });
}

void ArchiveRoad::AddImported(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                              archive::Road road, std::string_view path) {
  newest_ahead_.reset();
  if (!writer_ || octets.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    // After a failure, the rest of the import is dropped here until FinishImport clears
    // import_failed_.
    if (import_failed_) return;
    importing_ = true;
  }
  // A chunk carries one road and path. A frame from another source first sends the current chunk,
  // so frames of file A and then B go in separate chunks.
  if (!filling_.ends.empty() && (filling_.road != road || filling_.path != path)) SendChunk();
  if (filling_.ends.empty()) {
    filling_.road = road;
    filling_.path.assign(path);
  }
  filling_.octets.insert(filling_.octets.end(), octets.begin(), octets.end());
  filling_.stamps.append(rx_stamp);
  // Ends are running totals. Frames of 20 and 30 octets with 10-character stamps give (20,10) and
  // (50,20), and WriteChunk slices between consecutive ends.
  filling_.ends.emplace_back(filling_.octets.size(), filling_.stamps.size());
  if (filling_.ends.size() == kChunkFrames) SendChunk();
}

void ArchiveRoad::CommitImportedLater() {
  // Without the thread, nothing would ever carry out the commit.
  if (!writer_ || !thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    if (import_failed_) return;
  }
  filling_.commit = true;
  SendChunk();
}

archive::WriteCounts ArchiveRoad::Committed() {
  // The hold waits for every chunk sent, so the counts include them.
  const Hold hold(*this);
  return writer_ ? writer_->committed() : archive::WriteCounts();
}

sharing::ArchiveOutbox* ArchiveRoad::Outbox(std::function<void(const std::string&)> tell) {
  newest_ahead_.reset();
  if (!archive_) return nullptr;
  if (!outbox_) {
    // Created once, so later calls' tell arguments are not used. The lambda commits any open
    // import batch before each outbox write.
    outbox_ = std::make_unique<sharing::ArchiveOutbox>(
        archive_->path(),
        [this, tell] {
          const std::string told = CommitBatch();
          if (!told.empty() && tell) tell(told);
        },
        kOutboxBusyTimeoutMs);
  }
  return outbox_.get();
}

std::string ArchiveRoad::CommitBatch() {
  {
    const std::lock_guard lock(mutex_);
    if (!importing_) return {};
  }
  const Hold hold(*this);
  // With no pending frames there is nothing to commit.
  if (writer_->pending_frames() == 0) return {};
  try {
    writer_->Commit();
  } catch (const archive::ArchiveError& error) {
    const std::lock_guard lock(mutex_);
    return FailedLocked(error);
  }
  return {};
}

std::string ArchiveRoad::FinishImport() {
  // A read-only road has no writer but still hands out any import problem.
  if (!writer_) {
    const std::lock_guard lock(mutex_);
    return std::exchange(import_problem_, std::string());
  }
  const Hold hold(*this);
  const std::lock_guard lock(mutex_);
  std::string status = std::exchange(import_problem_, std::string());
  const bool failed = import_failed_;
  // The import flags are cleared before the final commit, so a failure of that commit sets
  // problem_ without marking the next import failed.
  importing_ = false;
  import_failed_ = false;
  try {
    writer_->Commit();
    // problem_ may also describe live frames still waiting, so it is cleared only when none wait.
    if (!failed && unwritten_count_ == 0) problem_.clear();
  } catch (const archive::ArchiveError& error) {
    status = FailedLocked(error);
  }
  return status;
}

void ArchiveRoad::Read(const std::function<void(archive::Archive& archive)>& read) {
  if (!archive_) return;
  const Hold hold(*this);
  read(*archive_);
}

namespace {

bool WholeArchive(const archive::TimeRange& range) {
  // Only a range equal to the default TimeRange counts as the whole archive.
  const archive::TimeRange whole;
  return range.from == whole.from && range.to == whole.to;
}

}  // namespace

std::int64_t ArchiveRoad::Count(const archive::TimeRange& range) {
  if (!archive_) return 0;
  // The count read ahead answers any limit, but only for the whole archive.
  if (newest_ahead_ && WholeArchive(range)) return newest_ahead_->count;
  const Hold hold(*this);
  try {
    return archive_->CountDecodable(range);
  } catch (const archive::ArchiveError& error) {
    const std::lock_guard lock(mutex_);
    problem_ = std::string("Archive not readable: ") + error.what();
    return 0;
  }
}

bool ArchiveRoad::HasDecodable() {
  if (!archive_) return false;
  if (newest_ahead_) {
    // Without a decodable reception there is nothing to restore: the reading has done its
    // work, and the next question reads the archive again.
    const bool has_decodable = !newest_ahead_->decoded.receptions.empty();
    if (!has_decodable) newest_ahead_.reset();
    return has_decodable;
  }
  const Hold hold(*this);
  try {
    return archive_->HasDecodable();
  } catch (const archive::ArchiveError& error) {
    const std::lock_guard lock(mutex_);
    problem_ = std::string("Archive not readable: ") + error.what();
    return false;
  }
}

std::vector<archive::StoredReception> ArchiveRoad::Newest(const archive::TimeRange& range,
                                                          std::int64_t limit) {
  if (!archive_) return {};
  if (AheadAnswers(range, limit)) {
    // Handing the receptions out ends the reading.
    std::vector<archive::StoredReception> newest = std::move(newest_ahead_->decoded.receptions);
    newest_ahead_.reset();
    return newest;
  }
  const Hold hold(*this);
  try {
    return archive_->Newest(range, limit);
  } catch (const archive::ArchiveError& error) {
    const std::lock_guard lock(mutex_);
    problem_ = std::string("Archive not readable: ") + error.what();
    return {};
  }
}

std::optional<ArchiveRoad::DecodedNewest> ArchiveRoad::TakeDecodedNewest(
    const archive::TimeRange& range, std::int64_t limit) {
  if (!AheadAnswers(range, limit)) return std::nullopt;
  DecodedNewest decoded = std::move(newest_ahead_->decoded);
  newest_ahead_.reset();
  return decoded;
}

bool ArchiveRoad::AheadAnswers(const archive::TimeRange& range, std::int64_t limit) const {
  return newest_ahead_ && WholeArchive(range) && newest_ahead_->limit == limit;
}

namespace {

// The receptions are decoded in order into one history, as a restore would decode them.
// address_line is overwritten each time, so the newest reception's remains. An empty list decodes
// nothing and leaves address_line empty.
ArchiveRoad::DecodedNewest Decode(std::vector<archive::StoredReception> receptions) {
  ArchiveRoad::DecodedNewest decoded;
  decoding::FrameBuffer frame;
  decoded.dump_lines.resize(receptions.size());
  for (std::size_t i = 0; i < receptions.size(); ++i) {
    const archive::StoredReception& reception = receptions[i];
    frame.StoreRun(reception.octets, 1);
    presentation::WriteFrameLine(decoded.dump_lines[i], reception.rx_time, reception.octets);
    decoded.address_line =
        decoding::DecodeBeacon(frame, reception.rx_time, decoded.history).address_line;
  }
  decoded.receptions = std::move(receptions);
  return decoded;
}

}  // namespace

void ArchiveRoad::ReadNewestAhead(std::int64_t limit) {
  newest_ahead_.reset();
  // With no reception to read, the reading could not tell whether there is any.
  if (!archive_ || limit < 1) return;
  NewestAhead ahead;
  ahead.limit = limit;
  std::vector<archive::StoredReception> newest;
  {
    const Hold hold(*this);
    try {
      // Counting and reading happen only when something is decodable. Otherwise count stays 0 and
      // there are no receptions, which HasDecodable later reports as none.
      if (archive_->HasDecodable()) {
        ahead.count = archive_->CountDecodable({});
        newest = archive_->Newest({}, limit);
      }
    } catch (const archive::ArchiveError&) {
      return;  // read again when asked, and told then
    }
  }
  // Decoded after the archive is let go: its thread may write meanwhile.
  ahead.decoded = Decode(std::move(newest));
  // Stored only after a full reading. A failure returns earlier and leaves newest_ahead_ empty.
  newest_ahead_ = std::move(ahead);
}

}  // namespace orvante::station
