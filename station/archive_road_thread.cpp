// What the archive road does on its own thread: import chunks, live frames and the catch-up
// written, commits reported, the state read for the station window.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "sharing/sharing.h"
#include "station/archive_road.h"
#include "station/live_road.h"

namespace orvante::station {

void ArchiveRoad::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto retry_due = [this] {
      return !unwritten_.empty() && std::chrono::steady_clock::now() >= next_retry_;
    };
    // Chunks and live frames are written even while the window waits for a hold: it waits
    // for them. Anything else waits until the window is done.
    const auto work = [&] {
      if (window_holds_) return false;
      if (!chunks_.empty() || !live_.empty() || stopping_) return true;
      return window_wants_ == 0 && (catch_up_.has_value() || state_wanted_ || retry_due());
    };
    if (unwritten_.empty()) {
      changed_.wait(lock, work);
    } else {
      // A retry held back by the window is looked at again shortly.
      const auto soon = std::chrono::steady_clock::now() + kWaitSlice;
      if (!changed_.wait_until(lock, std::max(next_retry_, soon), work)) continue;
    }
    busy_ = true;
    if (!chunks_.empty()) {
      ImportChunk chunk = std::move(chunks_.front());
      chunks_.pop_front();
      const bool discard = discarding_;
      lock.unlock();
      changed_.notify_all();
      if (!discard) WriteChunk(chunk);
    } else if (!live_.empty() || retry_due() || (stopping_ && !unwritten_.empty())) {
      const bool last_try = stopping_;
      for (LiveFrame& frame : live_)
        unwritten_.push_back(std::move(frame));
      live_.clear();
      while (unwritten_.size() > kMostWaiting) {
        unwritten_.pop_front();
        ++dropped_;
      }
      unwritten_count_ = unwritten_.size();
      lock.unlock();
      WriteWaitingLive();
      lock.lock();
      // At the end, frames still waiting are left to the next start's catch-up.
      if (last_try) unwritten_.clear();
      unwritten_count_ = unwritten_.size();
      lock.unlock();
    } else if (stopping_) {
      busy_ = false;
      changed_.notify_all();
      return;
    } else if (catch_up_) {
      lock.unlock();
      CatchUpStep();
    } else {
      state_wanted_ = false;
      lock.unlock();
      ReadState();
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void ArchiveRoad::WriteChunk(const ImportChunk& chunk) {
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
    const std::lock_guard lock(mutex_);
    thread_failure_ = error;
    discarding_ = true;
  }
}

void ArchiveRoad::WriteWaitingLive() {
  bool queued = false;
  std::optional<archive::ArchiveError> events_failure;
  try {
    for (const LiveFrame& frame : unwritten_) {
      writer_->Add(frame.octets, frame.rx_stamp, archive::Road::Live, frame.server,
                   frame.to_outbox);
      queued = queued || frame.to_outbox;
      // The events join the frame's transaction. Should they fail alone, the frame is still
      // committed and the failure told.
      if (frame.limit_events.empty()) continue;
      try {
        if (!limit_writer_) limit_writer_ = std::make_unique<archive::LimitEventWriter>(*archive_);
        limit_writer_->Write(frame.limit_events);
      } catch (const archive::ArchiveError& error) {
        events_failure = error;
      }
    }
    writer_->Commit();
  } catch (const archive::ArchiveError& error) {
    std::string told;
    {
      const std::lock_guard lock(mutex_);
      told = FailedLocked(error);
      unwritten_count_ = unwritten_.size();
    }
    next_retry_ = std::chrono::steady_clock::now() + kRetryEvery;
    if (!told.empty()) AddNews(std::move(told), false);
    return;
  }
  if (on_live_commit_) ReportCommit(std::chrono::steady_clock::now());
  std::string told;
  {
    const std::lock_guard lock(mutex_);
    last_live_write_ = unwritten_.back().rx_stamp;
    if (!problem_.empty() && !import_failed_) {
      if (unwritten_.size() > 1) {
        told = "Archive writable again: " + std::to_string(unwritten_.size()) +
               " waiting frames written";
      }
      problem_.clear();
    }
    unwritten_.clear();
    unwritten_count_ = 0;
    if (events_failure) told = FailedLocked(*events_failure);
  }
  if (queued || !told.empty()) AddNews(std::move(told), queued);
}

void ArchiveRoad::ReportCommit(std::chrono::steady_clock::time_point committed_at) {
  // The frames of one read follow each other: one entry for each run of them.
  committed_reads_.clear();
  for (const LiveFrame& frame : unwritten_) {
    if (frame.read_at == std::chrono::steady_clock::time_point{}) continue;
    if (!committed_reads_.empty() && committed_reads_.back().read_at == frame.read_at &&
        committed_reads_.back().server == frame.server) {
      continue;
    }
    committed_reads_.push_back({frame.server, frame.read_at});
  }
  if (!committed_reads_.empty()) on_live_commit_(committed_reads_, committed_at);
}

void ArchiveRoad::CatchUpStep() {
  CatchUpJob& job = *catch_up_;  // only this thread changes it
  std::string block;
  std::string failure;
  bool done = false;
  try {
    if (!job.blocks) {
      while (job.next_path < job.paths.size()) {
        const std::string& path = job.paths[job.next_path++];
        std::error_code missing;
        if (!std::filesystem::exists(path, missing)) continue;
        auto blocks = std::make_unique<intake::CaptureBlocks>();
        std::string error;
        if (!blocks->Open(path, error)) continue;
        job.blocks = std::move(blocks);
        job.rx_stamp.clear();
        ++job.files;
        break;
      }
    }
    if (!job.blocks) {
      done = true;
    } else if (!job.blocks->Next(block)) {
      job.blocks.reset();
    } else {
      const std::int64_t before = writer_->committed().new_receptions;
      intake::CaptureReader reader(std::move(block), job.rx_stamp);
      while (const auto frame = reader.Next()) {
        // The record's command byte first; live frames are kept without it.
        if (frame->record.size() <= 1 + LiveRoad::kIgnoredUpTo) continue;
        const auto* octets = reinterpret_cast<const std::uint8_t*>(frame->record.data()) + 1;
        const std::size_t length = frame->record.size() - 1;
        writer_->Add(std::span(octets, length), frame->rx_timestamp, archive::Road::Live,
                     job.server, job.to_outbox && length == sharing::Sharing::kSharedFrameLength);
      }
      job.rx_stamp = reader.rx_timestamp();
      writer_->Commit();
      job.written += writer_->committed().new_receptions - before;
    }
  } catch (const archive::ArchiveError& error) {
    failure = error.what();
    done = true;
  }
  if (!done) return;
  std::string text;
  if (!failure.empty()) {
    text = "Catching up from the capture files stopped: " + failure;
  } else if (job.files == 0) {
    text = "no capture file of the day or the day before";
  } else {
    text = std::to_string(job.written) + (job.written == 1 ? " frame" : " frames") + " of " +
           std::to_string(job.files) + (job.files == 1 ? " capture file" : " capture files") +
           " missing from the archive";
  }
  const bool written = job.written > 0;
  {
    const std::lock_guard lock(mutex_);
    state_.caught_up = text;
    catch_up_.reset();
  }
  // Nothing to say on the status line when the archive lacked nothing.
  if (written || !failure.empty()) AddNews(written ? text + ", written now" : text, written);
}

void ArchiveRoad::ReadState() {
  std::optional<std::int64_t> frames, receptions;
  try {
    // Frames are never removed, so the highest id is their number.
    frames = archive_->connection().QueryInteger("SELECT coalesce(max(id), 0) FROM frames");
    receptions = archive_->CountDecodable({});
  } catch (const archive::ArchiveError&) {
    frames.reset();
    receptions.reset();
  }
  const std::lock_guard lock(mutex_);
  state_.frames = frames;
  state_.receptions = receptions;
}

void ArchiveRoad::AddNews(std::string status, bool queued) {
  std::function<void()> on_news;
  {
    const std::lock_guard lock(mutex_);
    if (!status.empty()) news_.status = std::move(status);
    news_.queued = news_.queued || queued;
    on_news = on_news_;
  }
  if (on_news) on_news();
}

std::string ArchiveRoad::FailedLocked(const archive::ArchiveError& error) {
  // The open batch is gone, and with it the import's frames so far.
  if (importing_) import_failed_ = true;
  const bool first = problem_.empty();
  problem_ = std::string("Frames not archived: ") + error.what();
  return first ? problem_ : std::string();
}

}  // namespace orvante::station
