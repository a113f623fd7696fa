#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// A message box with an OK button that waits for the user.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // text is UTF-8.
  virtual void Show(std::string_view text) = 0;
};

}  // namespace orvante::station
