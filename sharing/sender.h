#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sharing/settings.h"

namespace orvante::sharing {

// Wall-clock time in UTC, always passed in by the caller.
using SharingTime = std::chrono::sys_time<std::chrono::milliseconds>;

// One frame waiting to be shared.
struct OutboxFrame {
  std::int64_t id = 0;       // rises with the order of reception
  std::string rx_timestamp;  // 23-character UTC stamp
  std::string octets;        // the AX.25 frame, without KISS framing
};

// The frames waiting to be shared, kept where they survive the program.
class Outbox {
 public:
  virtual ~Outbox() = default;
  // The oldest waiting frames, oldest first, at most limit; rejected frames are not waiting.
  virtual std::vector<OutboxFrame> Oldest(std::size_t limit) = 0;
  virtual std::size_t WaitingCount() = 0;
  virtual std::size_t RejectedCount() = 0;
  // The server took the frame: it leaves the outbox.
  virtual void Delivered(std::int64_t id) = 0;
  // The server refused the frame for good: it stays, marked, and is not sent again.
  virtual void Rejected(std::int64_t id, int status, std::string_view answer) = 0;
  // Every rejected frame waits again, in its place by age.
  virtual void RetryRejected() = 0;
  // Answers taken but not yet kept where they survive the program (the store failing). A
  // restart would send their frames again, so while any is left nothing new is sent.
  virtual std::size_t Unrecorded() { return 0; }
  // Tries again to keep the answers not yet kept.
  virtual void RecordAnswers() {}
};

// Sends one report. The outcome goes to Sender::OnAnswer with the same id, exactly once,
// and never from within Post.
class FramePoster {
 public:
  virtual ~FramePoster() = default;
  virtual void Post(std::int64_t id, const std::string& url, const std::string& body) = 0;
};

struct PostAnswer {
  int status = 0;    // HTTP status; 0 when no answer came (refused, timed out, TLS failure)
  std::string text;  // the answer's body, or what went wrong when there was none
};

// What the station window shows about sharing.
struct SharingCounts {
  bool on = false;
  std::size_t queued = 0;
  std::size_t delivered_today = 0;  // since 00:00 UTC
  std::size_t delivered = 0;        // since the start of the program
  std::size_t failed = 0;           // refused for good, kept in the outbox
  // Answers not yet kept in the outbox; nothing new is sent while there are any.
  std::size_t unrecorded = 0;
  // While sharing is paused, the answer that paused it ("404 Not Found"); empty while it runs.
  // The frames it holds back are counted in queued.
  std::string paused;
  std::string last_answer;  // empty before the first answer
  std::optional<SharingTime> last_delivery;
  // The last answer that did not deliver its frame, and when it came.
  std::string last_error;
  std::optional<SharingTime> last_error_time;
  std::optional<SharingTime> next_retry;
};

// Shares the outbox's frames with the server, oldest first, a few requests at a time. A 2xx
// answer delivers a frame. 401, 403, 404 and 405 speak of the address or the sender, not of
// the frame: sharing pauses, the frame keeps waiting, and nothing is sent until RetryRefused
// (or a new sender, after the settings changed). Another 4xx answer but 408 and 429 rejects
// the frame for good; anything else, or no answer, stops sending until a retry time that
// starts 30 s ahead and doubles with every failed round up to 30 minutes. While the outbox
// cannot keep an answer, the sender tries to keep it again at every turn and sends nothing
// new: only the requests already in flight can then reach the server twice.
class Sender {
 public:
  static constexpr std::chrono::milliseconds kFirstRetry = std::chrono::seconds(30);
  static constexpr std::chrono::milliseconds kLongestRetry = std::chrono::minutes(30);
  static constexpr std::size_t kDefaultInFlight = 2;
  // Characters of a rejection's answer kept with the frame.
  static constexpr std::size_t kKeptAnswerLength = 200;

  Sender(SharingSettings settings, std::string version, Outbox& outbox, FramePoster& poster,
         std::size_t max_in_flight = kDefaultInFlight);

  // Starts requests for the oldest waiting frames while fewer than the limit are in flight,
  // unless a retry is not yet due. Call it after a frame entered the outbox and now and then.
  void Pump(SharingTime now);
  // The outcome of the request for frame id; starts the next requests.
  void OnAnswer(std::int64_t id, const PostAnswer& answer, SharingTime now);

  // The user asks to try again: sharing resumes if paused, waits for no retry time, and the
  // frames the server rejected wait again.
  void RetryRefused(SharingTime now);

  SharingCounts Counts(SharingTime now);
  std::size_t InFlight() const { return in_flight_.size(); }
  bool paused() const { return !paused_.empty(); }

 private:
  static std::int64_t Day(SharingTime time);

  SharingSettings settings_;
  std::string version_;
  Outbox& outbox_;
  FramePoster& poster_;
  std::size_t max_in_flight_;
  std::set<std::int64_t> in_flight_;
  int failed_rounds_ = 0;
  std::optional<SharingTime> next_retry_;
  std::int64_t delivered_day_ = 0;
  std::size_t delivered_today_ = 0;
  std::size_t delivered_ = 0;
  std::string last_answer_;
  std::optional<SharingTime> last_delivery_;
  std::string last_error_;
  std::optional<SharingTime> last_error_time_;
  std::string paused_;
};

// The first kKeptAnswerLength characters of an answer (UTF-8 sequences kept whole), on one
// line: control characters become blanks.
std::string KeptAnswer(std::string_view answer);

// "201", "500 <text>", "no answer: <text>" for the line "Last answer".
std::string AnswerSummary(const PostAnswer& answer);

}  // namespace orvante::sharing
