#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvante::settings {

// The lock file's name in a folder that one program at a time uses as a station.
inline constexpr const char* kStationLockFileName = "orvante.lock";

// The right to be the station of a data folder: to receive live frames, write the day's
// capture file and the archive, and share frames. Two programs on one folder would write
// every frame twice (and share it twice). The lock lasts as long as this object; a lock
// left by a program that is gone (killed, or its computer restarted) is taken over.
class StationLock {
 public:
  virtual ~StationLock() = default;
  // Whether this program holds the lock.
  virtual bool held() const = 0;
  // Why it does not: which program holds it; empty while held.
  virtual const std::string& refusal() const = 0;
};

// Takes the lock of each folder (the data folder and, when the archive lies elsewhere, the
// archive's folder), without waiting: held unless another program holds one of them.
// Folders are made when missing; one where no lock file can be made (not writable) is
// passed over. Implemented over Qt's lock file (link orvante_settings_qt).
std::unique_ptr<StationLock> TakeStationLock(const std::vector<std::string>& folders);

}  // namespace orvante::settings
