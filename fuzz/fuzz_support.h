#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "decoding/beacon_decoder.h"

namespace orvante::fuzz {

// Stops the run when an invariant fails, so that the fuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// What an import fills: the frame buffer, the receive stamp and the history.
struct ImportState {
  decoding::FrameBuffer frame_buffer;
  std::string rx_timestamp;
  decoding::FrameHistory history;

  // Decodes the frame buffer into the history as an import does.
  void Decode() { decoding::DecodeBeacon(frame_buffer, rx_timestamp, history); }
};

// One state for the whole run (its history table is large to set up), with an empty history
// at every call.
inline ImportState& FreshState() {
  static ImportState state;
  state.history.ResetHistory();
  return state;
}

}  // namespace orvante::fuzz
