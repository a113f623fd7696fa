#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "presentation/app_state.h"
#include "presentation/quiet_view.h"

namespace orvante::fuzz {

// Stops the run when an invariant fails, so that the fuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One program state for the whole run (its history table is large to set up), with an
// empty history at every call.
inline presentation::AppState& FreshState() {
  static presentation::QuietView view;
  static presentation::NoKeys keys;
  static presentation::AppState state(view, keys);
  state.history.ResetHistory();
  return state;
}

}  // namespace orvante::fuzz
