// Start-up and import figures of the real window, for bench/window_figures.sh and
// bench/startup_figures.sh:
//   window_startup [--satnogs] [file]
//   window_startup --program    the window started as the program starts it (icon, conf.ini
//                               and data folder by the folder rules, HOME and XDG_*)
//   window_startup --bare       a bare window of the same size, for comparison
//   window_startup --program-all-cells  as --program, with the cells of every tab made
//                               before the window is shown, as the window once did
//   window_startup --grab FILE [bars|lines|group [FIELD]]  as --program, then, once the
//                               window is on screen (the chart as lines, of FIELD, or of the
//                               group of three fields from FIELD), saves the window as drawn into
//                               FILE and as on the screen into FILE.screen.png, to compare
//                               two builds' pixels
// prints the wall-clock time (ns since the epoch) when the window is first on screen
// (--program and --bare also print when main began and when the application object and the
// window were made: built_at_ns, app_at_ns, main_at_ns), then,
// with a file, imports it through "Open KISS File" (or the SatNOGS command) and prints how
// long the command took until the window was idle again, the process's CPU time in it, the
// peak memory of the process, and what opening the dump tab afterwards adds. While the
// import runs, a 10 ms timer measures how long the window goes without answering.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "station/tests/fake_platform.h"
#include "window/main_window.h"
#include "window/startup.h"

namespace {

long long WallClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long Kilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return -1;
}

long long CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000LL + t.tv_usec / 1000; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Waits until window is on screen and prints when it was.
void PrintWhenShown(QWidget& window) {
  window.show();
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents();
  std::printf("shown_at_ns %lld\n", WallClockNanoseconds());
}

int StartOnly(int argc, char* argv[], bool bare, bool all_cells = false) {
  const long long main_at = WallClockNanoseconds();
  QApplication app(argc, argv);
  const long long app_at = WallClockNanoseconds();
  std::unique_ptr<QMainWindow> window;
  if (bare) {
    window = std::make_unique<QMainWindow>();
    auto* client = new QWidget(window.get());
    client->setFixedSize(orvante::window::kClientSize, orvante::window::kClientSize);
    window->setCentralWidget(client);
    window->menuBar()->addMenu(QStringLiteral("File"));
  } else {
    std::unique_ptr<orvante::window::MainWindow> main_window = orvante::window::StartMainWindow();
    if (all_cells) main_window->controls();
    window = std::move(main_window);
  }
  std::printf("main_at_ns %lld\napp_at_ns %lld\nbuilt_at_ns %lld\n", main_at, app_at,
              WallClockNanoseconds());
  PrintWhenShown(*window);
  std::printf("size %dx%d\n", window->width(), window->height());
  return 0;
}

// The started window, drawn and on screen, for a pixel comparison of two builds.
int Grab(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString file = QString::fromLocal8Bit(argv[2]);
  const std::string chart = argc > 3 ? argv[3] : "bars";
  std::unique_ptr<orvante::window::MainWindow> window = orvante::window::StartMainWindow();
  PrintWhenShown(*window);
  const int field = argc > 4 ? std::atoi(argv[4]) : -1;
  if (chart == "lines") window->controls().bar_chart->setChecked(false);
  if (chart == "group") {
    const auto start = static_cast<orvante::decoding::FieldIndex>(field);
    window->station().DrawGroupChart(start, start + 1, start + 2);
  } else if (field >= 0) {
    window->station().SelectField(static_cast<orvante::decoding::FieldIndex>(field));
  }
  // Every paint and every replot queued by the change, done.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  const bool drawn = window->grab().save(file);
  const bool screen =
      window->screen()->grabWindow(window->winId()).save(file + QStringLiteral(".screen.png"));
  std::printf("saved %d %d\n", drawn ? 1 : 0, screen ? 1 : 0);
  return drawn && screen ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], "--program") == 0) return StartOnly(argc, argv, false);
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return StartOnly(argc, argv, true);
  if (argc > 2 && std::strcmp(argv[1], "--grab") == 0) return Grab(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--program-all-cells") == 0) {
    return StartOnly(argc, argv, false, true);
  }
  QApplication app(argc, argv);
  const bool satnogs = argc > 1 && std::strcmp(argv[1], "--satnogs") == 0;
  const char* file = argc > (satnogs ? 2 : 1) ? argv[satnogs ? 2 : 1] : nullptr;
  orvante::station::FakeFileDialog dialog;
  orvante::window::MainWindow window(QCoreApplication::applicationDirPath(),
                                     {nullptr, &dialog, nullptr, nullptr});
  PrintWhenShown(window);
  if (file == nullptr) return 0;

  // The longest time between two ticks: how long input would have waited.
  QElapsedTimer since_tick;
  qint64 longest_gap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { longest_gap = std::max(longest_gap, since_tick.restart()); });
  dialog.Choose({file});
  const long long cpu_before = CpuMilliseconds();
  QElapsedTimer import_time;
  import_time.start();
  since_tick.start();
  ticker.start(10);
  (satnogs ? window.controls().open_server_log : window.controls().open_kiss_file)->trigger();
  QCoreApplication::processEvents();
  longest_gap = std::max(longest_gap, since_tick.elapsed());
  ticker.stop();
  std::printf("import_ms %lld\n", static_cast<long long>(import_time.elapsed()));
  std::printf("import_cpu_ms %lld\n", CpuMilliseconds() - cpu_before);
  std::printf("longest_unanswered_ms %lld\n", static_cast<long long>(longest_gap));
  std::printf("records %d\n", window.station().history().Count());
  std::printf("peak_kB %ld\n", Kilobytes("VmHWM:"));
  const long resident = Kilobytes("VmRSS:");
  window.controls().tabs->setCurrentIndex(3);
  QCoreApplication::processEvents();
  std::printf("dump_tab_adds_kB %ld\n", Kilobytes("VmRSS:") - resident);
  std::printf("peak_after_dump_tab_kB %ld\n", Kilobytes("VmHWM:"));
  return 0;
}
