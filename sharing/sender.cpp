/*
 * Shares the outbox's frames with the server. Pump picks the oldest waiting frames that are not
 * already in flight and hands each one to the poster. OnAnswer sorts each answer by its HTTP
 * status into delivered, paused, rejected for good, or retried after a growing wait, and then
 * pumps again. The in-flight set, the pause text, the retry time and the failed-round count are
 * the state these calls share, and any of them can hold Pump back. Counts reads the same state for
 * display, and the free functions clip answer text for the summary line and for keeping with a
 * rejected frame.
 */
#include "sharing/sender.h"

#include <algorithm>
#include <utility>

#include "sharing/form.h"

namespace orvante::sharing {
namespace {

// Characters of an answer's text shown in the summary; a rejected frame keeps more,
// Sender::kKeptAnswerLength.
constexpr std::size_t kSummaryLength = 80;

// Any status from 200 to 299 inclusive delivers; a 3xx answer falls through to the retry branch of
// OnAnswer.
bool Delivers(int status) {
  return status >= 200 && status <= 299;
}
// Answers about the address (no such path or method) or the sender (not allowed), which every
// frame would get alike: a setting to mend, not a frame to drop.
bool PausesSharing(int status) {
  return status == 401 || status == 403 || status == 404 || status == 405;
}
// OnAnswer asks PausesSharing first, so 401, 403, 404 and 405 never reach this test; 408 and 429
// are left out so that a request timeout or too many requests is retried instead of dropping the
// frame.
bool RejectsForGood(int status) {
  return status >= 400 && status <= 499 && status != 408 && status != 429;
}

// The first `characters` UTF-8 characters of text, control characters as blanks.
std::string Clip(std::string_view text, std::size_t characters) {
  std::string clipped;
  std::size_t count = 0;
  for (const char c : text) {
    const auto octet = static_cast<unsigned char>(c);
    const bool continues = (octet & 0xC0) == 0x80;
    // A character starts at each octet that is not a 10xxxxxx continuation octet, and the loop
    // stops at the first lead octet after `characters` have been taken, so a multi-octet sequence
    // is never cut. Example with characters 2 and "äb c": the lead octet of ä and then b move
    // count from 0 to 2, and the blank, finding count equal to 2, ends the result at "äb".
    if (!continues && count++ == characters) break;
    // Octets below 0x20 and DEL become blanks so the text stays on one line; octets of 0x80 and up
    // are copied unchanged.
    clipped.push_back(octet < 0x20 || octet == 0x7F ? ' ' : c);
  }
  return clipped;
}

}  // namespace

// A limit of zero is raised to one, so the limit alone can never stop sending.
Sender::Sender(SharingSettings settings, std::string version, Outbox& outbox, FramePoster& poster,
               std::size_t max_in_flight)
    : settings_(std::move(settings)),
      version_(std::move(version)),
      outbox_(outbox),
      poster_(poster),
      max_in_flight_(std::max<std::size_t>(max_in_flight, 1)) {}

void Sender::Pump(SharingTime now) {
  // Answers the outbox has not kept would send their frames again after a restart, so nothing new
  // goes out until a fresh RecordAnswers attempt leaves none.
  if (outbox_.Unrecorded() > 0) {
    outbox_.RecordAnswers();
    if (outbox_.Unrecorded() > 0) return;
  }
  // Only RetryRefused or a new Sender lifts a pause.
  if (!paused_.empty()) return;
  // Before the retry time nothing is sent; once it has passed, next_retry_ stays set but no longer
  // blocks, until a delivery or RetryRefused resets it.
  if (next_retry_ && now < *next_retry_) return;
  if (in_flight_.size() >= max_in_flight_) return;
  // The frames in flight are the oldest waiting ones, so this many cover every free place.
  for (const OutboxFrame& frame : outbox_.Oldest(max_in_flight_ + in_flight_.size())) {
    if (in_flight_.size() >= max_in_flight_) break;
    // Skipping frames that already await an answer keeps each frame to at most one request at a
    // time.
    if (in_flight_.contains(frame.id)) continue;
    in_flight_.insert(frame.id);
    poster_.Post(frame.id, settings_.url,
                 SharingForm(settings_, frame.rx_timestamp, frame.octets, version_));
  }
}

void Sender::OnAnswer(std::int64_t id, const PostAnswer& answer, SharingTime now) {
  // An id that is not in flight, such as a second answer or one for a frame this sender never
  // posted, changes nothing, not even the summary.
  if (in_flight_.erase(id) == 0) return;
  last_answer_ = AnswerSummary(answer);
  // last_error_ survives later deliveries, so the window still shows the latest failure after
  // sending recovers.
  if (!Delivers(answer.status)) {
    last_error_ = last_answer_;
    last_error_time_ = now;
  }
  if (Delivers(answer.status)) {
    outbox_.Delivered(id);
    // The daily count restarts at the first delivery of a new UTC day.
    if (Day(now) != delivered_day_) {
      delivered_day_ = Day(now);
      delivered_today_ = 0;
    }
    ++delivered_today_;
    ++delivered_;
    last_delivery_ = now;
    // A delivery ends the backoff, so the next failure waits kFirstRetry again.
    failed_rounds_ = 0;
    next_retry_.reset();
  } else if (PausesSharing(answer.status)) {
    // The frame is left untouched in the outbox and keeps its place by age.
    paused_ = last_answer_;
  } else if (RejectsForGood(answer.status)) {
    outbox_.Rejected(id, answer.status, KeptAnswer(answer.text));
  } else if (!next_retry_ || *next_retry_ <= now) {
    // Requests of one round that fail together move the retry time once.
    auto wait = kFirstRetry;
    // The wait doubles once per earlier failed round: 0 rounds give 30 s, 1 gives 60 s, 5 give 960
    // s, and 6 would give 1920 s, which is clipped to 1800 s. The loop stops at the cap, so the
    // duration cannot keep growing.
    for (int round = 0; round < failed_rounds_ && wait < kLongestRetry; ++round)
      wait *= 2;
    wait = std::min(wait, kLongestRetry);
    ++failed_rounds_;
    next_retry_ = now + wait;
  }
  // After a delivery or a rejection, this refills the freed place at once; after a pause or a new
  // retry time, Pump returns without sending.
  Pump(now);
}

// Frames already in flight stay in flight; only the pause, the backoff and the rejections are
// cleared before pumping.
void Sender::RetryRefused(SharingTime now) {
  paused_.clear();
  failed_rounds_ = 0;
  next_retry_.reset();
  outbox_.RetryRejected();
  Pump(now);
}

SharingCounts Sender::Counts(SharingTime now) {
  SharingCounts counts;
  counts.on = true;
  counts.queued = outbox_.WaitingCount();
  // A count from an earlier UTC day shows as zero here, although it is only reset by the next
  // delivery.
  counts.delivered_today = Day(now) == delivered_day_ ? delivered_today_ : 0;
  counts.delivered = delivered_;
  counts.failed = outbox_.RejectedCount();
  counts.unrecorded = outbox_.Unrecorded();
  counts.paused = paused_;
  counts.last_answer = last_answer_;
  counts.last_delivery = last_delivery_;
  counts.last_error = last_error_;
  counts.last_error_time = last_error_time_;
  // A retry time that has already passed is not shown, even though next_retry_ may still hold it.
  if (next_retry_ && now < *next_retry_) counts.next_retry = next_retry_;
  return counts;
}

// Whole days since the epoch, rounded down, so every time within one UTC day gives the same
// number.
std::int64_t Sender::Day(SharingTime time) {
  return std::chrono::floor<std::chrono::days>(time).time_since_epoch().count();
}

std::string KeptAnswer(std::string_view answer) {
  return Clip(answer, Sender::kKeptAnswerLength);
}

std::string AnswerSummary(const PostAnswer& answer) {
  const std::string text = Clip(answer.text, kSummaryLength);
  // Status 0 means no HTTP answer came, and the text then says what went wrong.
  if (answer.status == 0) return "no answer: " + text;
  std::string summary = std::to_string(answer.status);
  // A delivering status shows as the bare number whatever its text; other statuses add their text
  // only when there is some, so {500, "oops"} gives "500 oops" and {503, ""} gives "503".
  if (!Delivers(answer.status) && !text.empty()) summary += " " + text;
  return summary;
}

}  // namespace orvante::sharing
