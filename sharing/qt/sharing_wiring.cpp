/*
 * Joins Sharing to its HTTP adapter and a one-second timer: answers, ticks and wakes each reach
 * Sharing with Now(), and SetWake lets Sharing call Wake itself.
 */
#include "sharing/qt/sharing_wiring.h"

namespace orvante::sharing {

SharingWiring::SharingWiring(Sharing& sharing, std::chrono::milliseconds timeout,
                             std::chrono::milliseconds deadline)
    : sharing_(sharing),
      poster_([this](std::int64_t id, PostAnswer answer) { sharing_.OnAnswer(id, answer, Now()); },
              timeout, deadline) {
  sharing_.SetWake([this] { Wake(); });
  timer_.setInterval(1000);
  QObject::connect(&timer_, &QTimer::timeout, [this] { sharing_.Pump(Now()); });
}

void SharingWiring::Run() {
  if (!sharing_.on()) return;
  timer_.start();
  // Gives the first turn at once rather than at the first tick.
  Wake();
}

SharingTime SharingWiring::Now() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

}  // namespace orvante::sharing
