#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>

#include "station/archive_road.h"
#include "station/ports.h"

class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace orvante::window {

// "Open Archive...": from and to in UTC, buttons for the last hour, day and week before
// now, and the number of frames in the range, counted again at every change (no count
// without a counter).
class ArchiveDialog : public QDialog {
  Q_OBJECT

 public:
  ArchiveDialog(station::ArchiveRangeDialog::Counter count, const QDateTime& now_utc,
                QWidget* parent = nullptr);

  // From (included) to (excluded), to the second.
  archive::TimeRange Range() const;
  // The range of the last `seconds` up to the end of now's second.
  void SetLast(qint64 seconds);

  QDateTimeEdit* from() const { return from_; }
  QDateTimeEdit* to() const { return to_; }
  QLabel* count() const { return count_; }
  QPushButton* load() const { return load_; }

 private:
  void Count();

  station::ArchiveRangeDialog::Counter counter_;
  QDateTime now_;
  QDateTimeEdit* from_;
  QDateTimeEdit* to_;
  QLabel* count_;
  QPushButton* load_;
};

// The dialog as the window shows it, modal, with the computer's clock for "now". Without a
// counter it chooses the range of "Fetch from SatNOGS DB..." (no count, the button Fetch).
class QtArchiveRangeDialog : public station::ArchiveRangeDialog {
 public:
  explicit QtArchiveRangeDialog(QWidget* parent) : parent_(parent) {}
  std::optional<archive::TimeRange> ChooseRange(const Counter& count) override;

 private:
  QWidget* parent_;
};

}  // namespace orvante::window
