/*
 * Implements the main window as the presentation View. Each Set call writes one control of the
 * built form. Cell texts and backgrounds are cached so unchanged cells are not repainted, and dump
 * text is buffered and appended in batches. The constructor uses injected platform services or
 * owns Qt ones, then builds the form, connects signals, loads the configuration and finally
 * creates the live wiring, which needs that configuration. Menu handlers run file choice and
 * import through the state, then flush whatever dump text is pending.
 */
#include "shell/qt/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "export/csv_export.h"
#include "export/text_report.h"
#include "presentation/qt/chart_view.h"
#include "shell/import_command.h"
#include "shell/imports.h"
#include "shell/qt/about_window.h"
#include "shell/qt/live_wiring.h"
#include "shell/qt/qt_platform.h"

namespace orvante::shell {
namespace {

// Dump lines are written in batches: one append per line is far too slow for an import.
constexpr int kDumpBatchLines = 1000;

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToColour(presentation::Rgb rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

template <typename T, typename Real>
std::unique_ptr<T> OwnUnlessGiven(T* given, Real&& make) {
  // Returns null when a service was given, so only missing services are owned, and make runs only
  // when one is needed.
  return given != nullptr ? nullptr : std::unique_ptr<T>(make());
}

}  // namespace

// The owned pointers must be set before the references below, which dereference them when no
// service was given.
MainWindow::MainWindow(const QString& program_folder, Platform platform, QWidget* parent)
    : QMainWindow(parent),
      own_keys_(OwnUnlessGiven(platform.keys, [] { return new QtKeyState; })),
      own_file_dialog_(
          OwnUnlessGiven(platform.file_dialog, [this] { return new QtFileDialog(this); })),
      own_message_box_(
          OwnUnlessGiven(platform.message_box, [this] { return new QtMessageBox(this); })),
      own_event_pump_(OwnUnlessGiven(platform.event_pump, [] { return new QtEventPump; })),
      keys_(platform.keys != nullptr ? *platform.keys : *own_keys_),
      file_dialog_(platform.file_dialog != nullptr ? *platform.file_dialog : *own_file_dialog_),
      message_box_(platform.message_box != nullptr ? *platform.message_box : *own_message_box_),
      event_pump_(platform.event_pump != nullptr ? *platform.event_pump : *own_event_pump_),
      form_(BuildForm1(*this)),
      state_(*this, keys_),
      program_folder_(QFile::encodeName(program_folder).toStdString()) {
  // The cache assumes cells start white, so an early request for white is skipped.
  cell_backgrounds_.fill(presentation::kWhite);
  // The window takes the layout's size and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  Connect();
  // Form_Load fills configuration_, whose server settings and reconnect flag the live wiring uses
  // next.
  Form_Load();
  live_ = new LiveWiring(*this, state_, form_, configuration_.server, program_folder_, event_pump_);
  if (configuration_.reconnect) live_->EnableReconnect();
}

MainWindow::~MainWindow() {
  // AboutWindow is created without a parent, so no Qt parent deletes it.
  if (about_) delete about_;
}

void MainWindow::Connect() {
  // Each button's lambda captures its own field index by value.
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    connect(form_.Option1[static_cast<std::size_t>(field)], &QRadioButton::clicked, this,
            [this, field] { Option1_Click(field); });
  }
  connect(form_.HScroll1, &QScrollBar::valueChanged, this, &MainWindow::HScroll1_Change);
  connect(form_.Check1, &QCheckBox::clicked, this,
          [this](bool checked) { state_.OnBarChartClicked(checked); });
  connect(form_.MnuOpenKISSFile, &QAction::triggered, this, &MainWindow::MnuOpenKISSFile_Click);
  connect(form_.MnuOpenServerLog, &QAction::triggered, this, &MainWindow::MnuOpenServerLog_Click);
  connect(form_.MenuFileExit, &QAction::triggered, this, &MainWindow::close);
  connect(form_.WriteCSVFile, &QAction::triggered, this, &MainWindow::WriteCSVFile_Click);
  connect(form_.WriteTLMFile, &QAction::triggered, this, &MainWindow::WriteTLMFile_Click);
  connect(form_.MnuInfo, &QAction::triggered, this, &MainWindow::MnuInfo_Click);
}

void MainWindow::Form_Load() {
  state_.FillCatalogue();
  configuration_ = LoadConfiguration(program_folder_);
  state_.ImagePath = configuration_.image_path;
  if (configuration_.address_label) form_.Label2->setText(Latin1(*configuration_.address_label));
  form_.Command1->setVisible(configuration_.show_snapshot_button);
  if (!configuration_.file_read) SetStatus(ConfigurationMissingText(program_folder_));
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window is centred only on its first show, so later shows keep any position the user chose.
  if (centred_) return;
  centred_ = true;
  if (const QScreen* screen = this->screen()) {
    // For example, a 800 by 600 window on a screen area centred at (960, 540) gets its top-left
    // corner at (560, 240).
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The separate About window is closed and the application told to quit, so no top-level window
  // keeps it running.
  if (about_) about_->close();
  event->accept();
  QCoreApplication::quit();
}

void MainWindow::HScroll1_Change(int position) {
  state_.OnBrowserMoved(position);
}

void MainWindow::Option1_Click(decoding::FieldIndex field) {
  // A click on the selected button keeps it selected and selects its field again.
  form_.Option1[static_cast<std::size_t>(field)]->setChecked(true);
  state_.SelectField(field);
}

void MainWindow::MnuOpenKISSFile_Click() {
  if (ChooseImportFiles(state_, file_dialog_, message_box_, kKissFilter)) {
    // A copy: a command run in one of the import's event-loop turns may replace the list.
    const std::vector<std::string> files = state_.ChosenFiles;
    ImportKissFiles(state_, event_pump_, files);
  }
  // Flushing here shows text buffered during the import at once, even when the chooser was
  // cancelled.
  FlushDump();
}

void MainWindow::MnuOpenServerLog_Click() {
  if (ChooseImportFiles(state_, file_dialog_, message_box_, kSatnogsFilter)) {
    const std::vector<std::string> files = state_.ChosenFiles;
    ImportSatnogsFiles(state_, event_pump_, files);
  }
  FlushDump();
}

void MainWindow::WriteCSVFile_Click() {
  exports::WriteCsvFile(state_);
}

void MainWindow::WriteTLMFile_Click() {
  exports::WriteTlmFile(state_);
}

void MainWindow::MnuInfo_Click() {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  about_ = new AboutWindow;
  about_->show();
}

void MainWindow::SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                                std::string_view unit) {
  const auto i = static_cast<std::size_t>(field);
  // '&' is doubled so Qt shows it literally instead of making a shortcut: "A&B" shows as "A&B".
  form_.Option1[i]->setText(Latin1(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
  form_.Label1[i]->setText(Latin1(unit));
}

void MainWindow::SetCellText(decoding::FieldIndex field, const std::string& text) {
  // A field selection writes the grid twice; unchanged cells are not repainted.
  std::string& shown = cell_texts_[static_cast<std::size_t>(field)];
  if (shown == text) return;
  shown = text;
  QLineEdit* cell = form_.Text1[static_cast<std::size_t>(field)];
  cell->setText(Latin1(text));
  // The cursor is set to 0 so a long text shows its start.
  cell->setCursorPosition(0);
}

void MainWindow::SetCellBackground(decoding::FieldIndex field, presentation::Rgb colour) {
  const auto i = static_cast<std::size_t>(field);
  if (cell_backgrounds_[i] == colour) return;
  cell_backgrounds_[i] = colour;
  QPalette palette = form_.Text1[i]->palette();
  palette.setColor(QPalette::Base, ToColour(colour));
  form_.Text1[i]->setPalette(palette);
}

void MainWindow::SetOptionSelected(decoding::FieldIndex field, bool selected) {
  form_.Option1[static_cast<std::size_t>(field)]->setChecked(selected);
}

void MainWindow::SetTimestampLines(const std::string& obc_line, const std::string& rx_line) {
  form_.Label3->setText(Latin1(obc_line));
  form_.Label4->setText(Latin1(rx_line));
}

void MainWindow::SetCounter(const std::string& text) {
  form_.Text2->setText(Latin1(text));
}

void MainWindow::SetBrowserRange(int position, int maximum) {
  // Only the user's moves reach the browser; the program's own settings stay silent.
  const QSignalBlocker blocker(form_.HScroll1);
  // The minimum is 1 and the maximum is at least 1, so an empty history gives the range 1 to 1.
  form_.HScroll1->setRange(1, std::max(maximum, 1));
  form_.HScroll1->setValue(position);
}

void MainWindow::SetChartTitle(const std::string& title) {
  form_.Frame1->setTitle(Latin1(title));
}

void MainWindow::ShowChart(const presentation::ChartModel& chart) {
  form_.MSChart1->Show(chart);
}

void MainWindow::SetStatus(const std::string& text) {
  form_.Text4->setText(Latin1(text));
  form_.Text4->setCursorPosition(0);
}

void MainWindow::SetAddressLine(const std::string& text) {
  form_.Label5->setText(Latin1(text));
}

void MainWindow::AppendDump(std::string_view text) {
  pending_dump_.append(text);
  // Lines are counted by '\n', so "a\r\nb\r\n" adds 2.
  pending_dump_lines_ += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  // A full batch is written at once. Otherwise one queued flush per batch is enough, and the flag
  // keeps more from being queued.
  if (pending_dump_lines_ >= kDumpBatchLines) {
    FlushDump();
  } else if (!dump_flush_queued_) {
    dump_flush_queued_ = true;
    // A queued call runs on a later event-loop turn, so all appends made within one handler become
    // one append.
    QMetaObject::invokeMethod(this, &MainWindow::FlushDump, Qt::QueuedConnection);
  }
}

void MainWindow::FlushDump() {
  dump_flush_queued_ = false;
  if (pending_dump_.empty()) return;
  std::string_view lines = pending_dump_;
  // appendPlainText adds its own line break, so a final CRLF is dropped: "x\r\ny\r\n" is written
  // as "x\ny".
  if (lines.ends_with("\r\n")) lines.remove_suffix(2);
  QString text = Latin1(lines);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  form_.Text5->appendPlainText(text);
  pending_dump_.clear();
  pending_dump_lines_ = 0;
}

void MainWindow::ClearDump() {
  // A flush still queued then finds nothing pending and returns.
  pending_dump_.clear();
  pending_dump_lines_ = 0;
  form_.Text5->clear();
}

void MainWindow::SetConnectionState(const std::string& text, presentation::Rgb lamp) {
  form_.Label2->setText(Latin1(text));
  QPalette palette = form_.Shape10->palette();
  palette.setColor(QPalette::Window, ToColour(lamp));
  form_.Shape10->setPalette(palette);
}

void MainWindow::SetBusy(bool busy) {
  // Override cursors stack and each needs its own restore, so only changes of busy_ set or restore
  // one.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace orvante::shell
