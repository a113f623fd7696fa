#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/platform.h"

namespace orvante::shell {

// A file dialog that answers with what the test set and remembers its filters.
class FakeFileDialog : public FileDialog {
 public:
  Choice ChooseFiles(std::string_view filter) override {
    filters.emplace_back(filter);
    return answer;
  }
  void Choose(std::vector<std::string> paths) { answer = {Outcome::Chosen, std::move(paths)}; }
  void Cancel() { answer = {Outcome::Cancelled, {}}; }

  Choice answer;
  std::vector<std::string> filters;
};

class FakeMessageBox : public MessageBox {
 public:
  void Show(std::string_view text) override { shown.emplace_back(text); }
  std::vector<std::string> shown;
};

}  // namespace orvante::shell
