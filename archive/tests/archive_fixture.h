#pragma once

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/archive.h"
#include "intake/kiss.h"

namespace orvante::archive {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ArchiveFolder {
 public:
  ArchiveFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvante_archive_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ArchiveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ArchiveFolder(const ArchiveFolder&) = delete;
  ArchiveFolder& operator=(const ArchiveFolder&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A beacon from ORVANTE-1 to CQ whose octets differ for every n up to 2^32.
inline std::array<std::uint8_t, decoding::BeaconLength> Beacon(int n) {
  std::array<std::uint8_t, decoding::BeaconLength> octets{};
  const char* destination = "CQ    ";
  const char* source = "ORV1  ";
  for (std::size_t k = 0; k < 6; ++k) {
    octets[k] = static_cast<std::uint8_t>(destination[k] << 1);
    octets[7 + k] = static_cast<std::uint8_t>(source[k] << 1);
  }
  octets[6] = 0x60;
  octets[13] = 0x61;
  auto state = static_cast<std::uint32_t>(n);
  for (std::size_t k = 0; k < 4; ++k)
    octets[16 + k] = static_cast<std::uint8_t>(state >> (8 * k));
  for (std::size_t k = 20; k < octets.size(); ++k) {
    state = state * 1664525u + 1013904223u;
    octets[k] = static_cast<std::uint8_t>(state >> 24);
  }
  return octets;
}

// Receive time of beacon n: n seconds after 14 February 2022 00:00:00 UTC (n below 1,200,000).
inline std::string Stamp(int n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2022-02-%02d %02d:%02d:%02d.000", 14 + n / 86400,
                n / 3600 % 24, n / 60 % 60, n % 60);
  return stamp;
}

// A capture file of beacons first to last, each behind its time-stamp record.
inline std::string CaptureOf(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) {
    bytes.append("\xC0\x09").append(Stamp(n)).append(" UTC\xC0");
    const auto octets = Beacon(n);
    bytes += intake::KissFrameOf({reinterpret_cast<const char*>(octets.data()), octets.size()});
  }
  return bytes;
}

// Receptions in the archive, of every road and time.
inline std::int64_t ReceptionCount(Archive& archive) {
  return archive.connection().QueryInteger("SELECT count(*) FROM receptions");
}

}  // namespace orvante::archive
