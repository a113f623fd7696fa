#pragma once

#include <QTimer>

#include "sharing/qt/http_poster.h"
#include "sharing/sharing.h"

namespace orvante::sharing {

// Sharing's Qt side: the HTTP adapter whose answers go back to it, and a timer that gives
// it a turn every second (retries fall due while nothing else happens), both with the
// computer's clock.
class SharingWiring {
 public:
  explicit SharingWiring(Sharing& sharing, std::chrono::milliseconds timeout = HttpPoster::kTimeout,
                         std::chrono::milliseconds deadline = HttpPoster::kDeadline);
  ~SharingWiring() { sharing_.SetWake(nullptr); }
  SharingWiring(const SharingWiring&) = delete;
  SharingWiring& operator=(const SharingWiring&) = delete;

  FramePoster& poster() { return poster_; }
  // Starts the timer; call after Sharing::Start.
  void Run();
  // Sends what is due now (Sharing::FrameQueued calls it for every new frame).
  void Wake() { sharing_.Pump(Now()); }

  static SharingTime Now();

 private:
  Sharing& sharing_;
  HttpPoster poster_;
  QTimer timer_;
};

}  // namespace orvante::sharing
