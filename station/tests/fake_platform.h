#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "station/ports.h"

namespace orvante::station {

// A file dialog that answers with what the test set and remembers its filters.
class FakeFileDialog : public FileDialog {
 public:
  Choice ChooseFiles(std::string_view filter, const std::string& start_folder) override {
    filters.emplace_back(filter);
    start_folders.push_back(start_folder);
    return answer;
  }
  void Choose(std::vector<std::string> paths) { answer = {Outcome::Chosen, std::move(paths)}; }
  void Cancel() { answer = {Outcome::Cancelled, {}}; }

  Choice answer;
  std::vector<std::string> filters;
  std::vector<std::string> start_folders;
};

class FakeMessageBox : public MessageBox {
 public:
  void Show(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

}  // namespace orvante::station
