#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "fetch/satnogs_db.h"

namespace orvante::fetch {

// What a fetch asks the database for. The token never appears in any text this folder
// makes.
struct FetchRequest {
  std::string base_url = std::string(kDefaultDbUrl);
  std::string norad_id;
  std::string token;
  archive::TimeRange range;
};

// One frame of a page, ready for the archive.
struct FetchedFrame {
  std::vector<std::uint8_t> octets;
  std::string rx_stamp;  // kept form; empty when the record's time was unreadable
  std::string observer;
};

// Where the frames of each page go, a page at a time.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Keeps the frames; throws archive::ArchiveError when it cannot.
  virtual void Keep(std::span<const FetchedFrame> frames) = 0;
  // What the kept frames did to the archive so far.
  virtual archive::WriteCounts counts() const = 0;
};

// Writes every page into the archive in one transaction, with the observer as the source
// of the SatNOGS DB road.
class ArchiveSink : public FrameSink {
 public:
  explicit ArchiveSink(archive::Archive& store);
  void Keep(std::span<const FetchedFrame> frames) override;
  archive::WriteCounts counts() const override;

 private:
  std::unique_ptr<archive::ArchiveWriter> writer_;
};

enum class FetchState { Idle, Requesting, Waiting, Finished, Cancelled, TokenRefused, Failed };

// What the caller does next.
struct FetchStep {
  enum class Kind { Get, Wait, Done } kind = Kind::Done;
  std::string url;       // Get: the page to request, with the token in its header only
  int wait_seconds = 0;  // Wait: then call OnWaited()
};

// The fetch of a time range, page by page, as a state machine without a network: Start()
// and each On...() give the next step; the caller does it and reports back. Pages follow
// the Link header's rel="next" or the body's "next", to the end. A throttled answer (429)
// waits the seconds it names (60 when it names none) and asks for the same page again;
// 401 and 403 end with the token refused; any other failure ends with the answer's status
// and what was kept. Every page's frames are kept before the next page is asked for.
class FetchJob {
 public:
  static constexpr int kDefaultThrottleSeconds = 60;

  FetchJob(FetchRequest request, FrameSink& sink);

  FetchStep Start();
  FetchStep OnAnswer(const DbAnswer& answer);
  FetchStep OnWaited();
  // Stops at once; the pages already kept stay.
  FetchStep Cancel();

  FetchState state() const { return state_; }
  bool done() const;
  int pages() const { return pages_; }
  std::int64_t frames() const { return frames_; }
  // Frames of another length than 272 octets among them (archived, never decoded).
  std::int64_t not_decodable() const { return not_decodable_; }
  // Records whose frame was no hexadecimal text: skipped.
  std::int64_t unreadable() const { return unreadable_; }
  archive::WriteCounts counts() const { return sink_.counts(); }
  // The range asked for: the window loads its newest records when the fetch ends.
  const archive::TimeRange& range() const { return request_.range; }
  const std::string& token() const { return request_.token; }
  // One line for the status line or the terminal: progress while running, the outcome
  // once done.
  const std::string& text() const { return text_; }

 private:
  FetchStep Get(std::string url);
  FetchStep End(FetchState state, std::string text);
  std::string SoFar() const;
  std::string Kept() const;

  FetchRequest request_;
  FrameSink& sink_;
  std::string origin_;
  std::string current_url_;
  FetchState state_ = FetchState::Idle;
  int pages_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t not_decodable_ = 0;
  std::int64_t unreadable_ = 0;
  std::string text_;
};

}  // namespace orvante::fetch
