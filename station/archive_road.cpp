#include "station/archive_road.h"

#include <filesystem>
#include <string_view>

#include "settings/folders.h"

namespace orvante::station {

// The archive path rule lives with the other settings, which know no archive.
static_assert(std::string_view(settings::kArchiveFileName) == archive::kArchiveFileName);

std::string ArchiveCountText(std::int64_t count, int capacity) {
  if (count == 0) return "No frames in this range";
  std::string text = std::to_string(count) + (count == 1 ? " frame" : " frames") + " in this range";
  if (count > capacity) text += ": the newest " + std::to_string(capacity) + " are loaded";
  return text;
}

ArchiveRoad::ArchiveRoad(const std::string& path, int busy_timeout_ms) {
  if (path.empty()) return;
  try {
    archive_ = std::make_unique<archive::Archive>(path, busy_timeout_ms);
    writer_ = std::make_unique<archive::ArchiveWriter>(*archive_, kImportBatch);
  } catch (const archive::ArchiveError& error) {
    archive_.reset();
    problem_ = std::string("Archive not in use: ") + error.what();
  }
}

ArchiveRoad::~ArchiveRoad() {
  // What while_waiting_ calls may be going away too.
  while_waiting_ = nullptr;
  if (!thread_.joinable()) return;
  if (!filling_.ends.empty()) SendChunk();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

template <typename Ready>
void ArchiveRoad::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
  while (!changed_.wait_for(lock, kWaitSlice, ready)) {
    if (!importing_ || !while_waiting_ || in_while_waiting_) continue;
    in_while_waiting_ = true;
    lock.unlock();
    while_waiting_();
    lock.lock();
    in_while_waiting_ = false;
  }
}

void ArchiveRoad::SendChunk() {
  std::unique_lock lock(mutex_);
  WaitFor(lock, [this] { return chunks_.size() < kChunksWaiting; });
  // A use of the road while waiting may have sent the chunk already.
  if (filling_.ends.empty() && !filling_.commit) return;
  chunks_.push_back(std::move(filling_));
  lock.unlock();
  changed_.notify_all();
  filling_ = ImportChunk();
}

void ArchiveRoad::WaitForImportWriter() {
  if (!thread_.joinable()) return;
  if (!filling_.ends.empty()) SendChunk();
  std::optional<archive::ArchiveError> failure;
  {
    std::unique_lock lock(mutex_);
    WaitFor(lock, [this] { return chunks_.empty() && !chunk_in_hand_; });
    failure.swap(thread_failure_);
    discarding_ = false;
  }
  try {
    if (!failure) writer_->Flush();
  } catch (const archive::ArchiveError& error) {
    failure = error;
  }
  if (failure) import_problem_ = Failed(*failure);
}

void ArchiveRoad::WriteImportChunks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !chunks_.empty(); });
    if (chunks_.empty()) return;
    const ImportChunk chunk = std::move(chunks_.front());
    chunks_.pop_front();
    chunk_in_hand_ = true;
    const bool discard = discarding_;
    lock.unlock();
    changed_.notify_all();
    std::optional<archive::ArchiveError> failure;
    if (!discard) {
      try {
        std::size_t octets_begin = 0, stamp_begin = 0;
        for (const auto& [octets_end, stamp_end] : chunk.ends) {
          writer_->Add(std::span(chunk.octets).subspan(octets_begin, octets_end - octets_begin),
                       std::string_view(chunk.stamps).substr(stamp_begin, stamp_end - stamp_begin),
                       chunk.road, chunk.path);
          octets_begin = octets_end;
          stamp_begin = stamp_end;
        }
        if (chunk.commit) writer_->Commit();
      } catch (const archive::ArchiveError& error) {
        failure = error;
      }
    }
    lock.lock();
    chunk_in_hand_ = false;
    if (failure) {
      thread_failure_ = std::move(failure);
      discarding_ = true;
    }
    changed_.notify_all();
  }
}

std::string ArchiveRoad::Failed(const archive::ArchiveError& error) {
  // The open batch is gone, and with it the import's frames so far.
  if (importing_) import_failed_ = true;
  const bool first = problem_.empty();
  problem_ = std::string("Frames not archived: ") + error.what();
  return first ? problem_ : std::string();
}

std::string ArchiveRoad::WriteLive(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                                   std::string_view server, bool to_outbox,
                                   std::span<const presentation::LimitEvent> limit_events) {
  if (!writer_) return {};
  WaitForImportWriter();
  std::optional<archive::ArchiveError> events_failure;
  try {
    writer_->Add(octets, rx_stamp, archive::Road::Live, server, to_outbox);
    // The events join the frame's transaction. Should they fail alone, the frame is still
    // committed and the failure told.
    if (!limit_events.empty()) {
      try {
        if (!limit_writer_) limit_writer_ = std::make_unique<archive::LimitEventWriter>(*archive_);
        limit_writer_->Write(limit_events);
      } catch (const archive::ArchiveError& error) {
        events_failure = error;
      }
    }
    writer_->Commit();
  } catch (const archive::ArchiveError& error) {
    return Failed(error);
  }
  last_live_write_.assign(rx_stamp);
  if (events_failure) return Failed(*events_failure);
  if (!import_failed_) problem_.clear();
  return {};
}

void ArchiveRoad::AddImported(std::span<const std::uint8_t> octets, std::string_view rx_stamp,
                              archive::Road road, std::string_view path) {
  if (!writer_ || import_failed_ || octets.empty()) return;
  importing_ = true;
  if (!thread_.joinable()) thread_ = std::thread(&ArchiveRoad::WriteImportChunks, this);
  if (!filling_.ends.empty() && (filling_.road != road || filling_.path != path)) SendChunk();
  if (filling_.ends.empty()) {
    filling_.road = road;
    filling_.path.assign(path);
  }
  filling_.octets.insert(filling_.octets.end(), octets.begin(), octets.end());
  filling_.stamps.append(rx_stamp);
  filling_.ends.emplace_back(filling_.octets.size(), filling_.stamps.size());
  if (filling_.ends.size() == kChunkFrames) SendChunk();
}

void ArchiveRoad::CommitImportedLater() {
  if (!writer_ || import_failed_ || !thread_.joinable()) return;
  filling_.commit = true;
  SendChunk();
}

archive::WriteCounts ArchiveRoad::Committed() {
  WaitForImportWriter();
  return writer_ ? writer_->committed() : archive::WriteCounts();
}

sharing::ArchiveOutbox* ArchiveRoad::Outbox(std::function<void(const std::string&)> tell) {
  if (!archive_) return nullptr;
  if (!outbox_) {
    outbox_ = std::make_unique<sharing::ArchiveOutbox>(archive_->path(), [this, tell] {
      const std::string told = CommitBatch();
      if (!told.empty() && tell) tell(told);
    });
  }
  return outbox_.get();
}

std::string ArchiveRoad::CommitBatch() {
  WaitForImportWriter();
  if (!writer_ || writer_->pending_frames() == 0) return {};
  try {
    writer_->Commit();
  } catch (const archive::ArchiveError& error) {
    return Failed(error);
  }
  return {};
}

std::string ArchiveRoad::FinishImport() {
  WaitForImportWriter();
  std::string status = std::move(import_problem_);
  const bool failed = import_failed_;
  import_problem_.clear();
  importing_ = false;
  import_failed_ = false;
  if (!writer_) return status;
  try {
    writer_->Commit();
    if (!failed) problem_.clear();
  } catch (const archive::ArchiveError& error) {
    status = Failed(error);
  }
  return status;
}

std::optional<std::int64_t> ArchiveRoad::ReceptionsNow() {
  if (!archive_ || importing_) return std::nullopt;
  try {
    return archive_->CountDecodable({});
  } catch (const archive::ArchiveError&) {
    return std::nullopt;
  }
}

std::int64_t ArchiveRoad::Count(const archive::TimeRange& range) {
  if (!archive_) return 0;
  WaitForImportWriter();
  try {
    return archive_->CountDecodable(range);
  } catch (const archive::ArchiveError& error) {
    problem_ = std::string("Archive not readable: ") + error.what();
    return 0;
  }
}

bool ArchiveRoad::HasDecodable() {
  if (!archive_) return false;
  WaitForImportWriter();
  try {
    return archive_->HasDecodable();
  } catch (const archive::ArchiveError& error) {
    problem_ = std::string("Archive not readable: ") + error.what();
    return false;
  }
}

std::vector<archive::StoredReception> ArchiveRoad::Newest(const archive::TimeRange& range,
                                                          std::int64_t limit) {
  if (!archive_) return {};
  WaitForImportWriter();
  try {
    return archive_->Newest(range, limit);
  } catch (const archive::ArchiveError& error) {
    problem_ = std::string("Archive not readable: ") + error.what();
    return {};
  }
}

}  // namespace orvante::station
