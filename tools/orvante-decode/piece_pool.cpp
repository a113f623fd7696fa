/*
 * Decodes pieces either on the calling thread or on worker threads and hands finished jobs back
 * strictly in submission order. Jobs live in a fixed ring of slots, indexed by submitted_ and
 * handed_back_ modulo its size; done_, guarded by mutex_, marks slots whose decoding has finished.
 * The caller fills Next(), calls Submit() and ends with Finish(); on_done_ runs on the caller's
 * thread for each job, after which its slot may be filled again.
 */
#include "tools/orvante-decode/piece_pool.h"

#include <string_view>

namespace orvante::tools {

void DecodeJob(PieceDecoder& decoder, const PieceJob& job, long long max_records,
               PieceOutput& output) {
  output.Clear();
  if (job.kind == PieceJob::Kind::Capture) {
    decoder.DecodeCapture(std::string_view(job.input).substr(job.begin, job.end - job.begin),
                          job.rx_timestamp, max_records, output);
  } else {
    decoder.DecodeSatnogs(job.satnogs, max_records, output);
  }
}

PiecePool::PiecePool(int threads, std::function<void(PieceJob&)> on_done)
    : on_done_(std::move(on_done)) {
  // Two jobs per worker keep each one busy while the oldest is written.
  const std::size_t ring = threads <= 1 ? 1 : 2 * static_cast<std::size_t>(threads) + 1;
  for (std::size_t k = 0; k < ring; ++k)
    jobs_.push_back(std::make_unique<PieceJob>());
  done_.assign(ring, false);
  if (threads > 1) {
    for (int k = 0; k < threads; ++k)
      workers_.emplace_back([this] { Work(); });
  }
}

PiecePool::~PiecePool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
}

PieceJob& PiecePool::Next() {
  // The ring is full: the slot to fill next is the oldest job's, so wait for it and hand it back
  // first.
  if (submitted_ - handed_back_ == jobs_.size()) HandBack(true);
  return *jobs_[submitted_ % jobs_.size()];
}

void PiecePool::Submit() {
  const std::size_t slot = submitted_ % jobs_.size();
  ++submitted_;
  if (workers_.empty()) {
    // Without workers the job is decoded in place and handed straight back, so on_done_ runs
    // before Submit returns.
    DecodeJob(decoder_, *jobs_[slot], jobs_[slot]->max_records, jobs_[slot]->output);
    done_[slot] = true;
    HandBack(false);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    done_[slot] = false;
    queue_.push_back(slot);
  }
  queued_.notify_one();
  // Writes what is ready without waiting, so output keeps flowing.
  while (HandBack(false)) {
  }
}

void PiecePool::Finish() {
  while (handed_back_ < submitted_)
    HandBack(true);
}

bool PiecePool::HandBack(bool wait) {
  if (handed_back_ == submitted_) return false;
  const std::size_t slot = handed_back_ % jobs_.size();
  {
    std::unique_lock lock(mutex_);
    if (wait) {
      finished_.wait(lock, [&] { return done_[slot]; });
    } else if (!done_[slot]) {
      return false;
    }
    // Cleared before on_done_ so the slot reads as unfinished until a worker decodes its next job.
    done_[slot] = false;
  }
  ++handed_back_;
  on_done_(*jobs_[slot]);
  return true;
}

void PiecePool::Work() {
  // Each worker has its own decoder, since a decoder keeps the frame and record it works on.
  PieceDecoder decoder;
  for (;;) {
    std::size_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Queued slots are still decoded after stopping_ is set; a worker leaves only once the queue
      // is empty.
      if (queue_.empty()) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    DecodeJob(decoder, *jobs_[slot], jobs_[slot]->max_records, jobs_[slot]->output);
    {
      const std::lock_guard lock(mutex_);
      done_[slot] = true;
    }
    // notify_all, since the waiter needs one particular slot and a single wake-up could reach a
    // thread not waiting for it.
    finished_.notify_all();
  }
}

}  // namespace orvante::tools
