#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "presentation/limits.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvante::window {

// "Limits...": shows and edits one field's limits. The texts typed are read by the limits
// file's own reader, so the dialog takes what the file takes; Save closes the dialog only
// when every text was read.
class LimitsDialog : public QDialog {
  Q_OBJECT

 public:
  LimitsDialog(decoding::FieldIndex field, const presentation::FieldLimits& limits,
               QWidget* parent = nullptr);

  // The limits as typed, valid after Save closed the dialog.
  const presentation::FieldLimits& limits() const { return limits_; }
  QPushButton* save() const { return save_; }
  // Why the texts typed cannot be saved; empty while they can.
  QString problem() const;

 private:
  // The keys of the dialog, one text box each, in the file's order.
  enum Key { RedLow, YellowLow, YellowHigh, RedHigh, Persistence, YellowTexts, RedTexts, kKeys };

  // Reads the boxes; false with the reasons shown when a text cannot be used.
  bool Read();

  decoding::FieldIndex field_;
  presentation::FieldLimits limits_;
  std::array<QLineEdit*, kKeys> boxes_{};
  QLabel* problem_;
  QPushButton* save_;
};

}  // namespace orvante::window
