#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/stamp.h"

namespace orvante::station {

// The file-open dialog of the imports: several files may be chosen.
class FileDialog {
 public:
  enum class Outcome { Chosen, Cancelled, Failed };

  struct Choice {
    Outcome outcome = Outcome::Cancelled;
    // Full paths of the chosen files, all in one folder.
    std::vector<std::string> paths;
  };

  virtual ~FileDialog() = default;
  // filter: pairs of description and pattern separated by "|", e.g.
  // "KISS Files (*.kss)|*.kss|All Files (*.*)|*.*"; the first pair is active. The dialog
  // opens in start_folder (empty: the platform's choice).
  virtual Choice ChooseFiles(std::string_view filter, const std::string& start_folder) = 0;
};

// The dialog of "Open Archive...": a UTC time range, with the number of frames in it
// shown before anything is loaded.
class ArchiveRangeDialog {
 public:
  using Counter = std::function<std::int64_t(const archive::TimeRange&)>;
  virtual ~ArchiveRangeDialog() = default;
  // The range chosen, or nullopt when the user cancels; count tells the frames of a range.
  virtual std::optional<archive::TimeRange> ChooseRange(const Counter& count) = 0;
};

// The message box is presentation::MessageBox, which the snapshot's steps use too.

}  // namespace orvante::station
