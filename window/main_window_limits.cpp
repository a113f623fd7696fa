// The main window's limits: the file read at start and written by "Limits...", the value
// cells' marks and menu, and the station window's Limits section.
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

#include "export/safe_file.h"
#include "settings/limits_file.h"
#include "settings/small_file.h"
#include "window/display_text.h"
#include "window/limits_dialog.h"
#include "window/main_window.h"

namespace orvante::window {
namespace {

QString LimitsClearedKey() {
  return QStringLiteral("limits_cleared_at");
}

// A value cell out of its limits keeps its background (the selection's light yellow is the
// layout's) and takes bold text: dark amber for yellow, red for red.
QColor MarkColour(presentation::Severity severity) {
  switch (severity) {
    case presentation::Severity::Yellow:
      return QColor(168, 104, 0);
    case presentation::Severity::Red:
      return QColor(200, 0, 0);
    case presentation::Severity::Green:
      break;
  }
  return QColor(Qt::black);
}

}  // namespace

std::string MainWindow::TakeLimits(std::optional<settings::LimitsInForce> limits) {
  if (!limits) return {};
  limits_ = std::move(*limits);
  station_.SetLimits(presentation::Limits(limits_.table));
  return settings::LimitsProblemsStatus(limits_.problems);
}

void MainWindow::RestoreLimitEvents() {
  const QSettings state(WindowStatePath(), QSettings::IniFormat);
  limits_cleared_at_ = state.value(LimitsClearedKey()).toString().toLatin1().toStdString();
  station_.RestoreLimitEvents(limits_cleared_at_);
}

void MainWindow::ClearLimitsList() {
  limits_cleared_at_ = station_.ClearLimitsList();
  QSettings state(WindowStatePath(), QSettings::IniFormat);
  state.setValue(LimitsClearedKey(), Latin1(limits_cleared_at_));
}

station::LimitsFacts MainWindow::LimitsFactsNow() const {
  station::LimitsFacts facts;
  facts.file = limits_.path.empty() ? std::string("none") : limits_.path;
  facts.problems = limits_.problems;
  facts.limited_fields = static_cast<int>(station_.limits().LimitedFields().size());
  facts.counted_since = limits_cleared_at_;
  return facts;
}

void MainWindow::ConnectCellMenus() {
  for (std::size_t i = 0; i < Form1Controls::kFields; ++i) {
    if (form_.value_cells[i] != nullptr) ConnectCellMenu(static_cast<decoding::FieldIndex>(i));
  }
}

void MainWindow::ConnectCellMenu(decoding::FieldIndex field) {
  QLineEdit* cell = form_.value_cells[static_cast<std::size_t>(field)];
  cell->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cell, &QWidget::customContextMenuRequested, this, [this, cell, field](QPoint pos) {
    QMenu* menu = cell->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddPlotEntry(*menu, field);
    AddLimitsEntry(*menu, field);
    menu->popup(cell->mapToGlobal(pos));
  });
}

void MainWindow::AddLimitsEntry(QMenu& menu, decoding::FieldIndex field) {
  QAction* action = menu.addAction(QStringLiteral("Limits..."));
  action->setObjectName(QStringLiteral("LimitsAction"));
  connect(action, &QAction::triggered, this, [this, field] { EditLimits(field); });
}

void MainWindow::EditLimits(decoding::FieldIndex field) {
  LimitsDialog dialog(field, station_.limits().Of(field), this);
  if (dialog.exec() == QDialog::Accepted) SaveFieldLimits(field, dialog.limits());
}

void MainWindow::SaveFieldLimits(decoding::FieldIndex field,
                                 const presentation::FieldLimits& limits) {
  if (limits_.path.empty()) {
    SetStatus("No limits file: the folder of conf.ini is not known");
    return;
  }
  // The file as it is now, so that every other line stays as the operator wrote it; a
  // missing file starts from the default one.
  std::string text;
  std::string error;
  if (!QFile::exists(QFile::decodeName(limits_.path.c_str()))) {
    text = settings::DefaultLimitsFileText();
  } else if (!settings::ReadSmallFile(limits_.path, settings::kLimitsFileMaxBytes, text, error)) {
    SetStatus(limits_.path + " could not be read: " + error + "; limits not saved");
    return;
  }
  error = exports::WriteFileSafely(limits_.path, settings::WithFieldLimits(text, field, limits));
  if (!error.empty()) {
    SetStatus(limits_.path + " could not be written: " + error + "; limits not saved");
    return;
  }
  limits_ = settings::ReadLimits(limits_.path);
  station_.SetLimits(presentation::Limits(limits_.table));
  SetStatus(limits_.path + " has been written" + settings::LimitsProblemsStatus(limits_.problems));
}

void MainWindow::SetCellLimit(decoding::FieldIndex field, presentation::Severity severity,
                              const std::string& tooltip) {
  const auto i = static_cast<std::size_t>(field);
  const bool changed = cell_limits_[i] != severity;
  cell_limits_[i] = severity;
  cell_limit_tips_[i] = tooltip;
  // A cell of a tab not opened yet takes its marking when it is made.
  if (form_.value_cells[i] != nullptr) ShowCellLimit(field, changed);
}

void MainWindow::ShowCellLimit(decoding::FieldIndex field, bool changed) {
  const auto i = static_cast<std::size_t>(field);
  QLineEdit* cell = form_.value_cells[i];
  const presentation::Severity severity = cell_limits_[i];
  const std::string& tooltip = cell_limit_tips_[i];
  if (changed) {
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Text, MarkColour(severity));
    cell->setPalette(palette);
    QFont font = cell->font();
    font.setBold(severity != presentation::Severity::Green);
    cell->setFont(font);
  }
  // The cell's own tooltip is its whole text (window_layout.cpp); the limits follow it.
  QString shown = cell->text();
  if (!tooltip.empty()) shown += u'\n' + Latin1(tooltip);
  if (cell->toolTip() != shown) cell->setToolTip(shown);
}

}  // namespace orvante::window
