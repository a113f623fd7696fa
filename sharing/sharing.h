#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/configuration.h"
#include "sharing/sender.h"
#include "sharing/settings.h"

namespace orvante::sharing {

// Frame sharing as the station runs it: the verdict on the conf.ini keys and, when they
// are good and an outbox is there, the sender. Only live frames of 272 octets are
// shared; imports are earlier receptions, often from the sharing network itself.
class Sharing {
 public:
  static constexpr std::size_t kSharedFrameLength = 272;

  // Off until configured.
  Sharing() = default;
  Sharing(const settings::SharingKeys& keys, std::string version) {
    Configure(keys, std::move(version));
  }

  // Judges the conf.ini keys; version is the program's, sent with every frame.
  void Configure(const settings::SharingKeys& keys, std::string version);
  // Begins sharing from outbox through poster when the keys allow it; without an outbox
  // (no archive) sharing stays off and says why. Both must outlive this object.
  void Start(Outbox* outbox, FramePoster& poster);
  // Called at once whenever a frame entered the outbox.
  void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }
  // A frame entered the outbox.
  void FrameQueued() {
    if (on() && wake_) wake_();
  }

  bool on() const { return sender_.has_value(); }
  // The verdict on the keys, with anything else that keeps sharing off among its problems.
  const SharingCheck& check() const { return check_; }
  // Sharing cannot run for a reason beyond the keys; Start will not begin it.
  void Unavailable(std::string reason);
  // Whether a live frame of this many octets goes into the outbox.
  bool SharesLiveFrame(std::size_t octets) const { return on() && octets == kSharedFrameLength; }

  void Pump(SharingTime now) {
    if (sender_) sender_->Pump(now);
  }
  void OnAnswer(std::int64_t id, const PostAnswer& answer, SharingTime now) {
    if (sender_) sender_->OnAnswer(id, answer, now);
  }
  // "Retry refused frames": resumes paused sharing and lets the rejected frames wait again.
  void RetryRefused(SharingTime now) {
    if (sender_) sender_->RetryRefused(now);
  }

  // The status line text when sharing was asked for and cannot run; "" otherwise.
  std::string ProblemText() const;
  // What the station window shows; all zero while sharing is off.
  SharingCounts Counts(SharingTime now);

 private:
  SharingCheck check_;
  std::string version_;
  std::optional<Sender> sender_;
  std::function<void()> wake_;
};

}  // namespace orvante::sharing
