#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "station/station_report.h"

class QTreeWidget;

namespace orvante::window {

// The station window: a modeless window listing the report's sections and lines, rebuilt
// from the report source every second while it is open. Given retry_refused, a button
// Each action's button under the list ("Connect now", "Retry refused frames") does it and
// shows the report at once.
class StationWindow : public QWidget {
 public:
  using ReportSource = std::function<station::StationReport()>;

  // A button under the list: its text, its object name, what it does.
  struct Action {
    const char* text;
    const char* name;
    std::function<void()> run;
  };

  explicit StationWindow(ReportSource source, std::vector<Action> actions = {},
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
  std::vector<Action> actions_;
  QTreeWidget* tree_;
  QTimer timer_;
};

}  // namespace orvante::window
