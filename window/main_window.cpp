#include "window/main_window.h"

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
#include <filesystem>
#include <vector>

#include "decoding/frame_history.h"
#include "orvante/version.h"
#include "presentation/qt/chart_view.h"
#include "settings/station_lock.h"
#include "sharing/qt/sharing_wiring.h"
#include "web/qt/web_server.h"
#include "window/about_window.h"
#include "window/archive_dialog.h"
#include "window/cell_layout.h"
#include "window/display_text.h"
#include "window/dump_box.h"
#include "window/keyboard.h"
#include "window/live_wiring.h"
#include "window/qt_platform.h"
#include "window/serial_wiring.h"

namespace orvante::window {
namespace {

QColor ToColour(presentation::Rgb rgb) {
  return QColor(rgb.red, rgb.green, rgb.blue);
}

settings::StartupConfiguration PortableStartup(const std::string& program_folder) {
  return settings::LoadStartupConfiguration(settings::PortableFolders(program_folder),
                                            program_folder, {});
}

// Every folder this program writes as the station: the data folder, the capture folder and
// the archive's.
std::vector<std::string> StationFolders(const settings::StartupConfiguration& startup) {
  std::vector<std::string> folders;
  const auto add = [&folders](const std::filesystem::path& folder) {
    if (folder.empty()) return;
    const std::string normal = folder.lexically_normal().string();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end())
      folders.push_back(normal);
  };
  add(startup.data_folder);
  add(startup.capture_folder);
  const std::string archive_path =
      settings::ArchivePath(startup.configuration.archive, startup.data_folder);
  if (!archive_path.empty()) add(std::filesystem::path(archive_path).parent_path());
  return folders;
}

}  // namespace

// Taking the lock writes its file through to the disk, and opening the archive reads its file
// and readies its statements: done meanwhile, the window's thread only waits for what is left
// of it when the history is restored. Without the station's lock the archive is only read.
std::future<MainWindow::StationFiles> MainWindow::OpenStationMeanwhile(
    const settings::StartupConfiguration& startup) {
  return std::async(std::launch::async, [folders = StationFolders(startup),
                                         path = settings::ArchivePath(startup.configuration.archive,
                                                                      startup.data_folder),
                                         restore = startup.configuration.restore_history,
                                         limits_setting = startup.configuration.limits_file,
                                         configuration_folder = startup.configuration_folder] {
    StationFiles files;
    files.lock = settings::TakeStationLock(folders);
    files.archive = std::make_unique<station::ArchiveRoad>(path, archive::Archive::kBusyTimeoutMs,
                                                           files.lock->held());
    // The history to restore is read here too, ready when the window restores it, and the
    // limits file (written first at the first start). Without the folder of conf.ini there
    // is no limits file to look for.
    if (restore) files.archive->ReadNewestAhead(decoding::FrameHistory::HistoryCapacity);
    if (!configuration_folder.empty())
      files.limits = settings::LoadStartupLimits(limits_setting, configuration_folder);
    return files;
  });
}

namespace {

template <typename T, typename Real>
std::unique_ptr<T> OwnUnlessGiven(T* given, Real&& make) {
  return given != nullptr ? nullptr : std::unique_ptr<T>(make());
}

}  // namespace

MainWindow::MainWindow(const QString& program_folder, Platform platform, QWidget* parent)
    : MainWindow(PortableStartup(QFile::encodeName(program_folder).toStdString()), platform,
                 parent) {}

MainWindow::MainWindow(const settings::StartupConfiguration& startup, Platform platform,
                       QWidget* parent)
    : QMainWindow(parent),
      own_keys_(OwnUnlessGiven(platform.keys, [] { return new QtKeyState; })),
      own_file_dialog_(
          OwnUnlessGiven(platform.file_dialog, [this] { return new QtFileDialog(this); })),
      own_message_box_(
          OwnUnlessGiven(platform.message_box, [this] { return new QtMessageBox(this); })),
      own_event_pump_(OwnUnlessGiven(platform.event_pump, [] { return new QtEventPump; })),
      own_archive_dialog_(OwnUnlessGiven(platform.archive_dialog,
                                         [this] { return new QtArchiveRangeDialog(this); })),
      own_token_prompt_(
          OwnUnlessGiven(platform.token_prompt, [this] { return new QtTokenPrompt(this); })),
      keys_(platform.keys != nullptr ? *platform.keys : *own_keys_),
      file_dialog_(platform.file_dialog != nullptr ? *platform.file_dialog : *own_file_dialog_),
      message_box_(platform.message_box != nullptr ? *platform.message_box : *own_message_box_),
      event_pump_(platform.event_pump != nullptr ? *platform.event_pump : *own_event_pump_),
      archive_dialog_(platform.archive_dialog != nullptr ? *platform.archive_dialog
                                                         : *own_archive_dialog_),
      token_prompt_(platform.token_prompt != nullptr ? *platform.token_prompt : *own_token_prompt_),
      station_opening_(OpenStationMeanwhile(startup)),
      form_(BuildForm1(*this)),
      station_(*this, keys_, event_pump_, clock_) {
  cell_backgrounds_.fill(presentation::kWhite);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ConnectControls();
  ConnectCellMenus();
  Form_Load(startup);
  live_ = new LiveWiring(*this, *this, station_, form_, configuration_.server);
  if (configuration_.reconnect) live_->EnableReconnect();
  serial_ = new SerialWiring(*this, *this, *live_, *form_.serial_tnc, configuration_.serial);
  ConnectStationControls();
  ConnectDesktopHabits();
  RestoreWindowState();
  StartWebPage();
  ConnectPlots();
}

MainWindow::~MainWindow() {
  web_service_.reset();
  // The fetch's dialog goes before the sink it writes into.
  if (fetch_dialog_) delete fetch_dialog_;
  if (about_) delete about_;
  if (station_window_) delete station_window_;
  if (plots_) delete plots_;
}

const Form1Controls& MainWindow::controls() {
  for (const int tab : {1, 2, kOffWindow})
    BuildTabCells(tab);
  BuildDumpBox(form_);
  return form_;
}

void MainWindow::BuildTabCells(int tab) {
  for (const decoding::FieldIndex field : BuildCells(form_, tab)) {
    const auto i = static_cast<std::size_t>(field);
    QRadioButton* option = form_.field_buttons[i];
    QLineEdit* cell = form_.value_cells[i];
    connect(option, &QRadioButton::clicked, this, [this, field] { Option1_Click(field); });
    if (browser_keys_ != nullptr) {
      browser_keys_->WatchKeys(option);
      browser_keys_->WatchKeys(cell);
    }
    option->setText(captions_[i]);
    option->setChecked(selected_[i]);
    form_.unit_labels[i]->setText(units_[i]);
    if (!cell_texts_[i].empty()) {
      cell->setText(Latin1(cell_texts_[i]));
      cell->setCursorPosition(0);
    }
    if (cell_backgrounds_[i] != presentation::kWhite) {
      QPalette palette = cell->palette();
      palette.setColor(QPalette::Base, ToColour(cell_backgrounds_[i]));
      cell->setPalette(palette);
    }
    if (cell_limits_[i] != presentation::Severity::Green || !cell_limit_tips_[i].empty()) {
      ShowCellLimit(field, true);
    }
    ConnectCellMenu(field);
  }
}

void MainWindow::ConnectControls() {
  selected_[0] = true;  // as the layout makes the first button
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    QRadioButton* option = form_.field_buttons[static_cast<std::size_t>(field)];
    if (option == nullptr) continue;
    connect(option, &QRadioButton::clicked, this, [this, field] { Option1_Click(field); });
  }
  connect(form_.tabs, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab < 3) BuildTabCells(tab);
  });
  connect(form_.browser_scroll, &QScrollBar::valueChanged, this, &MainWindow::HScroll1_Change);
  connect(form_.bar_chart_box, &QCheckBox::clicked, this,
          [this](bool checked) { station_.SetBarChart(checked); });
  connect(form_.open_kiss_file, &QAction::triggered, this, &MainWindow::OnOpenKissFile);
  connect(form_.open_server_log, &QAction::triggered, this, &MainWindow::OnOpenServerLog);
  connect(form_.open_archive, &QAction::triggered, this, &MainWindow::OnOpenArchive);
  connect(form_.fetch_db, &QAction::triggered, this, &MainWindow::OnFetchFromDb);
  connect(form_.clear_history, &QAction::triggered, this, [this] { station_.ClearHistory(); });
  connect(form_.exit, &QAction::triggered, this, &MainWindow::close);
  connect(form_.write_csv_file, &QAction::triggered, this, &MainWindow::OnWriteCsvFile);
  connect(form_.write_tlm_file, &QAction::triggered, this, &MainWindow::OnWriteTlmFile);
  connect(form_.about, &QAction::triggered, this, &MainWindow::OnShowAbout);
  connect(form_.tabs, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab == kDumpTab) BuildDumpBox(form_);
    // Opened, the dump shows the start of its lines (the time stamps) also after the lines
    // held back while it was closed.
    ShowDumpIfSeen();
    if (tab == kDumpTab) form_.dump_box->horizontalScrollBar()->setValue(0);
  });
}

void MainWindow::Form_Load(const settings::StartupConfiguration& startup) {
  station_.FillCatalogue();
  configuration_ = startup.configuration;
  state_folder_ = startup.data_folder;
  configuration_file_ = startup.configuration_file;
  dump_lines_.SetMaxLines(static_cast<std::size_t>(configuration_.dump_lines));
  station_.SetImagePath(configuration_.image_path);
  station_.SetCaptureFolder(startup.capture_folder);
  if (configuration_.address_label)
    form_.connection_line->setText(Latin1(*configuration_.address_label));
  form_.snapshot_button->setVisible(configuration_.show_snapshot_button);
  StationFiles station_files = station_opening_.get();
  // Which conf.ini was read, or why none was, and what the limits file did not set.
  const std::string status = startup.status + TakeLimits(std::move(station_files.limits));
  SetStatus(status);
  station_lock_ = std::move(station_files.lock);
  if (!station_lock_->held()) station_.RefuseStationRoles(station_lock_->refusal());
  // The archive, named after the live server as the address line shows it.
  std::string live_source = configuration_.server.host.value_or(std::string());
  live_source += ':';
  if (configuration_.server.port) live_source += std::to_string(*configuration_.server.port);
  // The archive's thread tells its news on the window's thread.
  station_.SetArchiveNotifier([this] {
    QMetaObject::invokeMethod(
        this, [this] { station_.OnArchiveNews(); }, Qt::QueuedConnection);
  });
  station_.SetArchive(std::move(station_files.archive), std::move(live_source));
  station_.SetSerialSource(configuration_.serial.port.value_or("serial"));
  station_.SetRollingHistory(configuration_.rolling_history);
  // Known before the restore, which then shows the newest record.
  station_.SetFollowNewest(FollowNewestSaved());
  RestoreLimitEvents();
  if (configuration_.restore_history) station_.RestoreHistory(status);
  sharing_wiring_ = std::make_unique<sharing::SharingWiring>(station_.sharing());
  station_.StartSharing(configuration_.sharing, std::string(orvante::kProjectVersion),
                        sharing_wiring_->poster());
  sharing_wiring_->Run();
  station_.CatchUpFromCaptures();
  if (!station_.station_refusal().empty()) {
    SetStatus(station_.StationRefusalText());
    form_.tcp_client_box->setEnabled(false);
    form_.tcp_client_box->setToolTip(Latin1(station_.StationRefusalText()));
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (centred_) return;
  centred_ = true;
  if (PlaceAsLastTime()) return;
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (about_) about_->close();
  if (station_window_) station_window_->close();
  ClosePlots();
  SaveWindowState();
  event->accept();
  QCoreApplication::quit();
}

void MainWindow::HScroll1_Change(int position) {
  station_.MoveBrowser(position);
}

void MainWindow::Option1_Click(decoding::FieldIndex field) {
  // A click on the selected button keeps it selected and selects its field again.
  SetOptionSelected(field, true);
  station_.SelectField(field);
}

void MainWindow::OnOpenKissFile() {
  importing_ = true;
  station_.OpenKissFiles(file_dialog_, message_box_);
  importing_ = false;
}

void MainWindow::OnOpenServerLog() {
  importing_ = true;
  station_.OpenSatnogsFiles(file_dialog_, message_box_);
  importing_ = false;
}

void MainWindow::OnOpenArchive() {
  station_.OpenArchive(archive_dialog_);
}

void MainWindow::OnWriteCsvFile() {
  station_.WriteCsvFile();
}

void MainWindow::OnWriteTlmFile() {
  station_.WriteTlmFile();
}

void MainWindow::OnShowAbout() {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  about_ = new AboutWindow;
  CloseOnEscape(about_);
  about_->show();
}

void MainWindow::SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                                std::string_view unit) {
  const auto i = static_cast<std::size_t>(field);
  captions_[i] = Latin1(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
  units_[i] = Latin1(unit);
  if (form_.field_buttons[i] == nullptr) return;
  form_.field_buttons[i]->setText(captions_[i]);
  form_.unit_labels[i]->setText(units_[i]);
}

void MainWindow::SetCellText(decoding::FieldIndex field, const std::string& text) {
  // A field selection writes the grid twice; unchanged cells are not repainted.
  std::string& shown = cell_texts_[static_cast<std::size_t>(field)];
  if (shown == text) return;
  shown = text;
  QLineEdit* cell = form_.value_cells[static_cast<std::size_t>(field)];
  if (cell == nullptr) return;
  cell->setText(Latin1(text));
  cell->setCursorPosition(0);
}

void MainWindow::SetCellBackground(decoding::FieldIndex field, presentation::Rgb colour) {
  const auto i = static_cast<std::size_t>(field);
  if (cell_backgrounds_[i] == colour) return;
  cell_backgrounds_[i] = colour;
  if (form_.value_cells[i] == nullptr) return;
  QPalette palette = form_.value_cells[i]->palette();
  palette.setColor(QPalette::Base, ToColour(colour));
  form_.value_cells[i]->setPalette(palette);
}

void MainWindow::SetOptionSelected(decoding::FieldIndex field, bool selected) {
  const auto i = static_cast<std::size_t>(field);
  selected_[i] = selected;
  if (form_.field_buttons[i] != nullptr) form_.field_buttons[i]->setChecked(selected);
}

void MainWindow::SetTimestampLines(const std::string& obc_line, const std::string& rx_line) {
  form_.obc_stamp_line->setText(Latin1(obc_line));
  form_.rx_stamp_line->setText(Latin1(rx_line));
}

void MainWindow::SetCounter(const std::string& text) {
  form_.counter_box->setText(Latin1(text));
}

void MainWindow::SetBrowserRange(int position, int maximum) {
  // Only the user's moves reach the browser; the program's own settings stay silent.
  const QSignalBlocker blocker(form_.browser_scroll);
  form_.browser_scroll->setRange(1, std::max(maximum, 1));
  form_.browser_scroll->setValue(position);
}

void MainWindow::SetChartTitle(const std::string& title) {
  form_.chart_frame->setTitle(Latin1(title));
}

void MainWindow::ShowChart(presentation::ChartModel chart) {
  form_.chart->Show(std::move(chart));
}

void MainWindow::SetStatus(const std::string& text) {
  // Status lines name files: shown as the system spells their names.
  QLineEdit* line = form_.status_line;
  line->setText(ReadableText(text));
  line->setCursorPosition(0);
  // A line cut at the box's end can be read whole in its tooltip.
  const bool cut =
      line->fontMetrics().horizontalAdvance(line->text()) > line->contentsRect().width() - 4;
  line->setToolTip(cut ? line->text() : QString());
}

void MainWindow::SetAddressLine(const std::string& text) {
  form_.address_line->setText(Latin1(text));
}

void MainWindow::AppendDump(std::string_view text) {
  // The station hands over whole batches of lines; the store keeps the newest of them, and
  // the box, slow to take lines, gets them only while it can be seen.
  dump_lines_.Append(text);
  ShowDumpIfSeen();
}

void MainWindow::AppendDumpLines(std::vector<std::string> lines) {
  dump_lines_.AppendLines(std::move(lines));
  ShowDumpIfSeen();
}

void MainWindow::ClearDump() {
  // Frames of an import are all in its input files; live frames in the capture file.
  dump_lines_.Clear(importing_ ? presentation::DumpLines::Origin::InputFile
                               : presentation::DumpLines::Origin::CaptureFile);
  // A box not made yet is empty when made; the clearing stays in the store until then.
  if (form_.dump_box != nullptr) ApplyDumpUpdate(*form_.dump_box, dump_lines_.Take());
}

void MainWindow::ShowDumpIfSeen() {
  if (form_.dump_box == nullptr || !form_.dump_box->isVisibleTo(this)) return;
  const presentation::DumpLines::Update update = dump_lines_.Take();
  if (update.empty()) return;
  ApplyDumpUpdate(*form_.dump_box, update);
}

void MainWindow::SetConnectionState(const std::string& text, presentation::Rgb lamp) {
  form_.connection_line->setText(Latin1(text));
  QPalette palette = form_.connection_lamp->palette();
  palette.setColor(QPalette::Window, ToColour(lamp));
  form_.connection_lamp->setPalette(palette);
}

void MainWindow::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace orvante::window
