#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "intake/kiss.h"
#include "intake/utc_clock.h"
#include "presentation/app_state.h"

namespace orvante::shell {

// The road of live frames: the bytes of every read from the KISS server go in, and each
// complete frame of more than 45 octets is stamped, stored from FrameBuffer position 1,
// listed in the dump as "<stamp> | <HEX>", decoded when it holds exactly 272 octets,
// followed by a selection of SelectedField, and appended with its raw bytes to the day's
// capture file in capture_folder (the status line tells the outcome).
class LiveRoad {
 public:
  // Frames of this many octets or fewer leave no trace.
  static constexpr std::size_t kIgnoredUpTo = 45;

  LiveRoad(presentation::AppState& state, intake::Clock& clock, std::string capture_folder)
      : state_(state), clock_(clock), capture_folder_(std::move(capture_folder)) {}

  // The bytes of one read, whatever they hold: several frames, a part of one, or noise.
  void OnBytes(std::string_view bytes);

  // Forgets a partial frame; call it when a new connection begins.
  void Reset() { deframer_.Reset(); }

 private:
  void OnFrame(const intake::KissFrame& frame);

  presentation::AppState& state_;
  intake::Clock& clock_;
  std::string capture_folder_;
  intake::KissDeframer deframer_;
  std::string line_;
};

}  // namespace orvante::shell
