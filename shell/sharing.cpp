/*
 * Keeps the result of checking the forwarding settings, plus at most one forwarder. Configure
 * drops the forwarder and checks again. Start builds the forwarder once, when the check gave
 * settings and an outbox is given. Unavailable turns forwarding off and records why. Counts are
 * zero while no forwarder exists.
 */
#include "shell/sharing.h"

#include <utility>

namespace orvante::shell {

void Sharing::Configure(const ForwardingKeys& keys, std::string version) {
  forwarder_.reset();
  check_ = CheckForwarding(keys);
  version_ = std::move(version);
}

void Sharing::Start(Outbox* outbox, FramePoster& poster) {
  // A repeated Start does nothing while a forwarder exists. After Unavailable, only Configure can
  // give settings again.
  if (!check_.settings || forwarder_) return;
  if (outbox == nullptr) {
    // Each Start without an outbox adds this problem once more, because the settings remain.
    check_.problems.push_back("no frame archive to keep the outbox in");
    return;
  }
  forwarder_.emplace(*check_.settings, version_, *outbox, poster);
}

std::string Sharing::ProblemText() const {
  return ForwardingProblemText(check_);
}

ForwardingCounts Sharing::Counts(ForwardingTime now) {
  return forwarder_ ? forwarder_->Counts(now) : ForwardingCounts{};
}

void Sharing::Unavailable(std::string reason) {
  forwarder_.reset();
  check_.settings.reset();
  check_.problems.push_back(std::move(reason));
}

}  // namespace orvante::shell
