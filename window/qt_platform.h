#pragma once

#include <QPointer>
#include <QWidget>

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

class QtMessageBox : public station::MessageBox {
 public:
  explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
  void Show(std::string_view text) override;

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

// "A (*.a)|*.a|B (*.b)|*.b" as the platform dialog takes it: "A (*.a);;B (*.b)".
QString DialogFilter(std::string_view filter);

}  // namespace orvante::window
