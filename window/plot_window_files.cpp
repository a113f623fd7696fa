// The plot window's files and second windows: the menus, the exports (PNG, SVG, the wide
// CSV), the plot sets of the data folder, and the window of a clicked reception.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "archive/plot_reader.h"
#include "decoding/field_catalogue.h"
#include "export/plot_set_file.h"
#include "export/safe_file.h"
#include "presentation/plot_csv.h"
#include "presentation/value_texts.h"
#include "window/display_text.h"
#include "window/keyboard.h"
#include "window/plot_reading.h"
#include "window/plot_window.h"

namespace orvante::window {
namespace {

// Converts the dialog's path into the local file-name encoding, so the file functions get the
// bytes the name has on disk.
std::string PathOf(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// A reception's 137 values as the grid shows them: caption, text, unit.
QTableWidget* ReceptionTable(const decoding::TelemetryRecord& record) {
  // One row per field, and the row number is the field's index: rows 0 to FieldCount-1 in column
  // order caption, value text, unit.
  const presentation::RecordTexts texts = presentation::TextsOfRecord(record);
  auto* table = new QTableWidget(decoding::FieldCount, 3);
  table->setObjectName(QStringLiteral("ReceptionValues"));
  table->setHorizontalHeaderLabels(
      {QStringLiteral("Field"), QStringLiteral("Value"), QStringLiteral("Unit")});
  table->verticalHeader()->setVisible(false);
  // The grid only shows values; no cell can be edited.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const int row = static_cast<int>(field);
    table->setItem(row, 0, new QTableWidgetItem(Latin1(decoding::FieldCaption(field))));
    table->setItem(row, 1,
                   new QTableWidgetItem(Latin1(texts.cells[static_cast<std::size_t>(field)])));
    table->setItem(row, 2, new QTableWidgetItem(Latin1(decoding::UnitLabel(field))));
  }
  // Sized after every row is filled, so the widest caption, text and unit set the column widths.
  table->resizeColumnsToContents();
  return table;
}

}  // namespace

void PlotWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  // Adds an entry to a menu with its shortcut and runs `run` when it is triggered. An empty
  // QKeySequence means the entry has no shortcut. With `this` as context, the connection ends with
  // the window.
  const auto entry = [this](QMenu* menu, const QString& text, const QKeySequence& keys,
                            auto&& run) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, run);
    return action;
  };
  entry(file, QStringLiteral("Export &PNG..."), QKeySequence(), [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export PNG"), {},
                                                      QStringLiteral("PNG pictures (*.png)"));
    // A cancelled dialog gives an empty path, and then nothing is exported.
    if (!path.isEmpty()) ExportPng(path);
  });
  entry(file, QStringLiteral("Export &SVG..."), QKeySequence(), [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export SVG"), {},
                                                      QStringLiteral("SVG pictures (*.svg)"));
    if (!path.isEmpty()) ExportSvg(path);
  });
  entry(file, QStringLiteral("Export visible range as &CSV..."), QKeySequence(), [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), {},
                                                      QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty()) ExportCsv(path);
  });
  file->addSeparator();
  entry(file, QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });

  // The menu is rebuilt each time it is about to open, so sets added to the folder since the last
  // opening are listed. It is also filled once here, so its entries exist before it is first
  // opened.
  set_menu_ = menuBar()->addMenu(QStringLiteral("Plot &sets"));
  set_menu_->setObjectName(QStringLiteral("PlotSetMenu"));
  connect(set_menu_, &QMenu::aboutToShow, this, &PlotWindow::FillSetMenu);
  FillSetMenu();

  CloseOnEscape(this);
}

void PlotWindow::FillSetMenu() {
  // Every entry is made again from scratch, so no earlier entries pile up.
  set_menu_->clear();
  QAction* save = set_menu_->addAction(QStringLiteral("&Save plot set as..."));
  connect(save, &QAction::triggered, this, [this] {
    bool ok = false;
    // The dialog proposes the window's present set name. Cancelling, or giving only blanks, keeps
    // nothing. Otherwise the name is trimmed and turned into Latin-1 before it is saved.
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Save plot set"), QStringLiteral("Name:"),
                              QLineEdit::Normal, Latin1(session_.set().name), &ok);
    if (ok && !name.trimmed().isEmpty()) SaveSetAs(name.trimmed().toLatin1().toStdString());
  });
  set_menu_->addSeparator();
  // Each kept set in the set folder becomes one entry, under the name the listing gives it.
  const std::vector<exports::PlotSetEntry> sets = exports::ListPlotSets(SetFolder());
  // A disabled placeholder shows when the folder holds no sets, so the menu never shows the Save
  // entry alone.
  if (sets.empty())
    set_menu_->addAction(QStringLiteral("(no plot sets kept yet)"))->setEnabled(false);
  for (const exports::PlotSetEntry& kept : sets) {
    QAction* open = set_menu_->addAction(Latin1(kept.name));
    // The path is captured by value, so each entry keeps its own file after `sets` is gone.
    connect(open, &QAction::triggered, this, [this, path = kept.path] {
      std::string error;
      // When loading fails, `error` holds the reason, and the status line shows it instead of a
      // set being opened.
      if (const auto set = exports::LoadPlotSet(path, error)) {
        OpenSet(*set);
      } else {
        SetStatus(ReadableText(error));
      }
    });
  }
}

std::string PlotWindow::SetFolder() const {
  // Plot sets live in their own folder under the data folder.
  return (std::filesystem::path(data_folder_) / kPlotSetFolder).string();
}

std::string PlotWindow::LastSetPath() const {
  return (std::filesystem::path(data_folder_) / kLastPlotSetFile).string();
}

std::string PlotWindow::SaveSetAs(const std::string& name) {
  presentation::PlotSet set = session_.set();
  set.name = name;
  std::error_code code;
  // The error_code form does not throw, and its code is not read afterwards. What SavePlotSet
  // returns decides whether the save counts as done.
  std::filesystem::create_directories(SetFolder(), code);
  std::string error = exports::SavePlotSet(SetFolder(), set);
  // An empty error string means the set was written.
  if (error.empty()) {
    // The window's set takes the name, so that it comes back under it.
    Reshape(set);
    SetStatus(QStringLiteral("Plot set \"") + Latin1(name) + QStringLiteral("\" kept"));
  } else {
    SetStatus(ReadableText(error));
  }
  // The caller gets the same text the status line shows, or an empty string on success.
  return error;
}

void PlotWindow::KeepLastSet() {
  // Without a data folder there is no place for the last set, so nothing is written.
  if (data_folder_.empty()) return;
  const std::string error =
      exports::WriteFileSafely(LastSetPath(), presentation::PlotSetText(session_.set()));
  if (!error.empty()) SetStatus(ReadableText(LastSetPath() + ": " + error));
}

bool PlotWindow::ExportPng(const QString& path) {
  // The view does the drawing and writing. Here a failure only becomes a status message and a
  // false result.
  if (view_->SavePng(path)) return true;
  SetStatus(path + QStringLiteral(": cannot be written"));
  return false;
}

bool PlotWindow::ExportSvg(const QString& path) {
  if (view_->SaveSvg(path)) return true;
  SetStatus(path + QStringLiteral(": cannot be written"));
  return false;
}

bool PlotWindow::ExportCsv(const QString& path) {
  const std::string target = PathOf(path);
  // Only the part of the series inside the visible range goes into the CSV.
  const std::string error = exports::WriteFileSafely(
      target, presentation::PlotCsvContent(session_.series(), session_.visible()));
  if (error.empty()) return true;
  SetStatus(ReadableText(target + ": " + error));
  return false;
}

void PlotWindow::ShowReception(double time) {
  // Without an archive reader, the frames are searched in the history held in memory. With one,
  // the archive is asked through the reader.
  if (reader_ == nullptr) {
    std::vector<decoding::TelemetryRecord> records;
    const decoding::FrameHistory& history = *source_.history;
    // History positions run from 1 to Count() inclusive.
    for (int position = 1; position <= history.Count(); ++position) {
      std::string_view stamp = history.RecordAt(position).RxTimestamp;
      // A 27-character stamp ending in " UTC" loses those four characters, leaving 23, before it
      // is parsed.
      if (stamp.size() == 27 && stamp.substr(23) == " UTC") stamp.remove_suffix(4);
      const auto seconds = presentation::StampSeconds(stamp);
      // A record matches when its stamp parses and lies within 0.0005 of `time` on either side.
      // Stamps that do not parse are skipped.
      if (seconds && std::abs(*seconds - time) < 0.0005)
        records.push_back(history.RecordAt(position));
    }
    // Every record found in memory gets the same source text, one per record.
    std::vector<std::string> sources(records.size(), "the history");
    return ShowReceptionTexts(time, std::move(records), std::move(sources));
  }
  // The first callback reads the records and their sources from the archive. It returns a closure
  // that holds copies of both and shows the window. The second callback puts a failure reason on
  // the status line.
  reader_->Run(
      [this, time](archive::Archive& archive) {
        auto records = archive::ReadRecordsAt(archive, time);
        auto sources = archive::ReceptionSourcesAt(archive, time);
        return std::function<void()>(
            [this, time, records, sources] { ShowReceptionTexts(time, records, sources); });
      },
      [this](const std::string& reason) { SetStatus(ReadableText(reason)); });
}

void PlotWindow::ShowReceptionTexts(double time, std::vector<decoding::TelemetryRecord> records,
                                    std::vector<std::string> sources) {
  // When nothing was found, only the status line speaks, and no window opens.
  if (records.empty()) {
    SetStatus(QStringLiteral("No reception at ") + Latin1(presentation::StampText(time)));
    return;
  }
  // At most one reception window stays open: a new one closes the one before it.
  if (reception_window_) reception_window_->close();
  auto* window = new QDialog(this);
  window->setObjectName(QStringLiteral("ReceptionWindow"));
  // A closed window deletes itself, along with its tabs and tables.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Reception ") + Latin1(presentation::StampText(time)) +
                         QStringLiteral(" UTC"));
  auto* layout = new QVBoxLayout(window);
  auto* tabs = new QTabWidget;
  // Each record gets a tab of its own, named "Frame 1", "Frame 2" and so on.
  for (std::size_t k = 0; k < records.size(); ++k) {
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    auto* facts = new QLabel(
        Latin1(presentation::RxTimestampLine(records[k])) + QStringLiteral("\n") +
        Latin1(presentation::ObcTimestampLine(records[k])) + QStringLiteral("\nSource: ") +
        ReadableText(k < sources.size() ? sources[k] : std::string()));
    facts->setObjectName(QStringLiteral("ReceptionFacts"));
    facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    page_layout->addWidget(facts);
    page_layout->addWidget(ReceptionTable(records[k]));
    tabs->addTab(page, QStringLiteral("Frame %1").arg(k + 1));
  }
  // With a single record the tab bar hides, and the page shows alone.
  tabs->setTabBarAutoHide(true);
  layout->addWidget(tabs);
  window->resize(520, 640);
  CloseOnEscape(window);
  window->show();
  // Kept so that the next reception closes this window first.
  reception_window_ = window;
}

}  // namespace orvante::window
