#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    for (std::size_t k = 0; k < octets.size(); ++k) {
      const auto position = static_cast<std::size_t>(first_position) + k;
      if (position > static_cast<std::size_t>(LastPosition)) break;
      cells_[position] = octets[k];
    }
  }

 private:
  std::array<std::uint8_t, LastPosition + 1> cells_{};
};

}  // namespace orvante::decoding
