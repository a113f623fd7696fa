/*
 * Holds the verdict on the sharing keys and, once Start succeeds, the single Sender. Configure
 * must come before Start, and both Configure and Unavailable drop any running sender.
 */
#include "sharing/sharing.h"

#include <utility>

namespace orvante::sharing {

void Sharing::Configure(const settings::SharingKeys& keys, std::string version) {
  sender_.reset();
  check_ = CheckSharing(keys);
  version_ = std::move(version);
}

void Sharing::Start(Outbox* outbox, FramePoster& poster) {
  // Start does nothing while the keys are bad or a sender already runs, so a second call keeps the
  // first sender.
  if (!check_.settings || sender_) return;
  if (outbox == nullptr) {
    check_.problems.push_back("no frame archive to keep the outbox in");
    return;
  }
  sender_.emplace(*check_.settings, version_, *outbox, poster);
}

std::string Sharing::ProblemText() const {
  return SharingProblemText(check_);
}

SharingCounts Sharing::Counts(SharingTime now) {
  return sender_ ? sender_->Counts(now) : SharingCounts{};
}

void Sharing::Unavailable(std::string reason) {
  sender_.reset();
  check_.settings.reset();
  check_.problems.push_back(std::move(reason));
}

}  // namespace orvante::sharing
