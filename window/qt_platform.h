#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "presentation/view.h"
#include "station/ports.h"

namespace orvante::window {

// The platform's file-open dialog, several files at a time.
class QtFileDialog : public station::FileDialog {
 public:
  explicit QtFileDialog(QWidget* parent) : parent_(parent) {}
  Choice ChooseFiles(std::string_view filter, const std::string& start_folder) override;

 private:
  QPointer<QWidget> parent_;
};

class QtMessageBox : public presentation::MessageBox {
 public:
  explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
  void Show(std::string_view title, std::string_view text) override;

 private:
  QPointer<QWidget> parent_;
};

// Shift and the right mouse button as they are at the moment of the query.
class QtKeyState : public presentation::KeyState {
 public:
  bool GroupChartRequested() override;
};

class QtEventPump : public presentation::EventPump {
 public:
  void Turn() override;
};

// Asks the user for the SatNOGS database API token; nullopt when the user declines.
class TokenPrompt {
 public:
  virtual ~TokenPrompt() = default;
  virtual std::optional<std::string> AskToken() = 0;
};

// A modal box whose line shows no character typed or pasted into it.
class QtTokenPrompt : public TokenPrompt {
 public:
  explicit QtTokenPrompt(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> AskToken() override;

 private:
  QPointer<QWidget> parent_;
};

// "A (*.a)|*.a|B (*.b)|*.b" as the platform dialog takes it: "A (*.a);;B (*.b)".
QString DialogFilter(std::string_view filter);

}  // namespace orvante::window
