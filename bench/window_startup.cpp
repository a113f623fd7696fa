// Start-up and import figures of the real window, for bench/window_figures.sh:
//   window_startup [capture-file]
// prints the wall-clock time (ns since the epoch) when the window is first on screen, then,
// with a capture file, imports it through "Open KISS File" and prints how long the command
// took until the window was idle again and the peak memory of the process.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "shell/qt/main_window.h"
#include "shell/tests/fake_platform.h"

namespace {

long long WallClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return line;
  }
  return "VmHWM: unknown";
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  orvante::shell::FakeFileDialog dialog;
  orvante::shell::MainWindow window(QCoreApplication::applicationDirPath(),
                                    {nullptr, &dialog, nullptr, nullptr});
  window.show();
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents();
  std::printf("shown_at_ns %lld\n", WallClockNanoseconds());
  if (argc < 2) return 0;

  dialog.Choose({argv[1]});
  QElapsedTimer import_time;
  import_time.start();
  window.controls().open_kiss_file->trigger();
  QCoreApplication::processEvents();
  std::printf("import_ms %lld\n", static_cast<long long>(import_time.elapsed()));
  std::printf("records %d\n", window.station().history().Count());
  std::printf("%s\n", PeakMemory().c_str());
  return 0;
}
