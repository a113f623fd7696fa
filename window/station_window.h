#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "station/station_report.h"

class QTreeWidget;

namespace orvante::window {

// The station window: a modeless window listing the report's sections and lines, rebuilt
// from the report source every second while it is open. Given retry_refused, a button
// "Retry refused frames" under the list calls it (sharing resumes if paused and the frames
// the server refused wait again) and shows the report at once.
class StationWindow : public QWidget {
 public:
  using ReportSource = std::function<station::StationReport()>;

  explicit StationWindow(ReportSource source, std::function<void()> retry_refused = {},
                         QWidget* parent = nullptr);

  // Shows the report as it is now.
  void Refresh();
  // The value shown for a label of a section; empty when there is none.
  QString ValueOf(const QString& section, const QString& label) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  ReportSource source_;
  std::function<void()> retry_refused_;
  QTreeWidget* tree_;
  QTimer timer_;
};

}  // namespace orvante::window
