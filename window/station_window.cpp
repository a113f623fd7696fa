/*
 * A modeless window shows a station report as a two-column tree: each section is a bold title
 * spanning both columns, with its label and value rows under it. Refresh pulls a fresh report from
 * the source. A one-second timer repeats it, running only between showEvent and hideEvent. Each
 * action becomes a button that runs its function and refreshes at once. ValueOf reads back the
 * texts of the last refresh.
 */
#include "window/station_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "window/display_text.h"

namespace orvante::window {

// The Qt::Window flag makes this a top-level window even when it has a parent.
StationWindow::StationWindow(ReportSource source, std::vector<Action> actions, QWidget* parent)
    : QWidget(parent, Qt::Window),
      source_(std::move(source)),
      actions_(std::move(actions)),
      tree_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("StationWindow"));
  setWindowTitle(QStringLiteral("Station"));
  tree_->setColumnCount(2);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  tree_->setSelectionMode(QAbstractItemView::NoSelection);
  tree_->setFocusPolicy(Qt::NoFocus);
  tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(tree_);
  // The button row is only built when there are actions.
  if (!actions_.empty()) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const Action& action : actions_) {
      auto* button = new QPushButton(QString::fromLatin1(action.text), this);
      button->setObjectName(QString::fromLatin1(action.name));
      // The action's function is copied into the slot, and the report is shown again right after
      // it runs.
      connect(button, &QPushButton::clicked, this, [this, run = action.run] {
        run();
        Refresh();
      });
      buttons->addWidget(button);
    }
    layout->addLayout(buttons);
  }
  resize(620, 480);
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &StationWindow::Refresh);
  // Filled at construction, so the tree has content before the first show.
  Refresh();
}

void StationWindow::Refresh() {
  const station::StationReport report = source_();
  // The same shape as before: only the texts change, so nothing flickers or scrolls.
  bool same_shape = tree_->topLevelItemCount() == static_cast<int>(report.size());
  for (std::size_t s = 0; same_shape && s < report.size(); ++s) {
    same_shape = tree_->topLevelItem(static_cast<int>(s))->childCount() ==
                 static_cast<int>(report[s].rows.size());
  }
  if (!same_shape) {
    // New items start empty; the loop below writes their texts.
    tree_->clear();
    for (const station::ReportSection& section : report) {
      auto* top = new QTreeWidgetItem(tree_);
      QFont bold = top->font(0);
      bold.setBold(true);
      top->setFont(0, bold);
      top->setFirstColumnSpanned(true);
      for (std::size_t r = 0; r < section.rows.size(); ++r)
        new QTreeWidgetItem(top);
      top->setExpanded(true);
    }
  }
  // The texts are written on every refresh, whether the tree was rebuilt or not.
  for (std::size_t s = 0; s < report.size(); ++s) {
    QTreeWidgetItem* top = tree_->topLevelItem(static_cast<int>(s));
    top->setText(0, Latin1(report[s].title));
    for (std::size_t r = 0; r < report[s].rows.size(); ++r) {
      QTreeWidgetItem* row = top->child(static_cast<int>(r));
      row->setText(0, Latin1(report[s].rows[r].label));
      row->setText(1, Latin1(report[s].rows[r].value));
    }
  }
}

// Returns the first row with `label` in the first section titled `section`, or an empty string. It
// reflects the tree as of the last refresh.
QString StationWindow::ValueOf(const QString& section, const QString& label) const {
  for (int s = 0; s < tree_->topLevelItemCount(); ++s) {
    const QTreeWidgetItem* top = tree_->topLevelItem(s);
    if (top->text(0) != section) continue;
    for (int r = 0; r < top->childCount(); ++r) {
      if (top->child(r)->text(0) == label) return top->child(r)->text(1);
    }
  }
  return {};
}

void StationWindow::showEvent(QShowEvent* event) {
  // Refreshed before the timer starts, so a window just shown is current without waiting a second.
  Refresh();
  timer_.start();
  QWidget::showEvent(event);
}

void StationWindow::hideEvent(QHideEvent* event) {
  // A hidden window stops asking the source for reports.
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace orvante::window
