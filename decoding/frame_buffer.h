#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orvante::decoding {

// Octets of the one frame being decoded. Position 1 is the first octet of the AX.25
// frame; position 0 holds the KISS command byte when the frame came from a capture file.
// Positions above the current frame's length keep the octets of earlier, longer frames.
class FrameBuffer {
 public:
  static constexpr int LastPosition = 280;

  std::uint8_t At(int position) const { return cells_[static_cast<std::size_t>(position)]; }

  void Store(int position, std::uint8_t octet) {
    if (position >= 0 && position <= LastPosition) {
      cells_[static_cast<std::size_t>(position)] = octet;
    }
  }

  // Stores octets[k] at position first_position + k; octets beyond position 280 are dropped.
  void StoreRun(std::span<const std::uint8_t> octets, int first_position) {
    if (first_position < 0 || first_position > LastPosition) return;
    const auto first = static_cast<std::size_t>(first_position);
    const std::size_t count = std::min(octets.size(), cells_.size() - first);
    if (count > 0) std::memcpy(cells_.data() + first, octets.data(), count);
  }

 private:
  std::array<std::uint8_t, LastPosition + 1> cells_{};
};

}  // namespace orvante::decoding
