#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/orvante-decode/piece_decoder.h"

namespace orvante::tools {

// One piece of input on its way through the pool: the reader fills input and says what to
// decode, a worker fills output.
struct PieceJob {
  enum class Kind { Capture, Satnogs };
  Kind kind = Kind::Capture;
  // Read into by the reader; its size is its capacity, input_size how much holds input.
  std::string input;
  std::size_t input_size = 0;
  // Capture: input from begin to end, and the receive time in force at begin.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string rx_timestamp;
  // SatNOGS: views into input.
  SatnogsPiece satnogs;
  long long max_records = kNoRecordLimit;
  PieceOutput output;
};

// Decodes the job's input into output, up to max_records records.
void DecodeJob(PieceDecoder& decoder, const PieceJob& job, long long max_records,
               PieceOutput& output);

// Decodes pieces on worker threads and hands them back in the order they were submitted,
// so that what is written stays what one thread would write. A fixed ring of jobs bounds
// the memory: a reader that gets ahead waits for the oldest piece.
class PiecePool {
 public:
  // threads 1 decodes on the calling thread. on_done runs on the calling thread.
  PiecePool(int threads, std::function<void(PieceJob&)> on_done);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  // The job to fill next; the same one until it is submitted.
  PieceJob& Next();
  // Decodes the job that Next() gave.
  void Submit();
  // Hands every submitted job back.
  void Finish();

 private:
  void Work();
  // Hands back the oldest submitted job, waiting for it when wait is set; false when it
  // was not finished (or there is none).
  bool HandBack(bool wait);

  std::function<void(PieceJob&)> on_done_;
  std::vector<std::unique_ptr<PieceJob>> jobs_;
  std::vector<bool> done_;
  std::deque<std::size_t> queue_;  // slots of submitted jobs not yet taken by a worker
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  bool stopping_ = false;
  unsigned long long submitted_ = 0;
  unsigned long long handed_back_ = 0;
  PieceDecoder decoder_;
  std::vector<std::thread> workers_;
};

}  // namespace orvante::tools
