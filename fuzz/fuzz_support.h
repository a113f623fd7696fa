#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace orvante::fuzz {

// Stops the run when an invariant fails, so that the fuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace orvante::fuzz
