// Figures of the live road behind the real client socket:
//   live_bench latency [frames]          one frame at a time from an in-process server, with
//                                        1000 records in the history: time from the frame's
//                                        last byte written to the socket until the window has
//                                        decoded it and repainted its grid and chart
//   live_bench stream [seconds] [rate]   orvante-sim at rate frames/s: backlog, memory and
//                                        whether every frame was decoded and captured
//   live_bench flood [seconds] [octets]  an in-process server sends frames of that many
//                                        octets as fast as the socket takes them: how long
//                                        the window goes without answering, frames handled
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include "decoding/beacon_decoder.h"
#include "intake/capture_file.h"
#include "live/qt/tcp_client.h"
#include "tests/support/sim_process.h"

#include "station/tests/station_test_access.h"
#include "tools/beacon_encoder.h"
#include "tools/beacon_simulation.h"
#include "tools/kiss_simulator.h"
#include "window/live_wiring.h"
#include "window/main_window.h"

namespace {

using namespace orvante;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

// The program's window, started from a folder of its own (conf.ini, capture files). Every
// read goes to the window's live road (which redraws the grid and chart at most 20 times a
// second) and then the whole window is painted at once.
struct Program {
  Program() {
    window.show();
    QCoreApplication::processEvents();
    client.SetReceiver([this](std::string_view bytes) {
      const auto start = Clock::now();
      window.live().OnBytes(bytes);
      const auto decoded = Clock::now();
      if (paint_each_read) window.repaint();
      road_ms.push_back(Milliseconds(decoded - start));
      road_at.push_back(decoded);
      paint_ms.push_back(Milliseconds(Clock::now() - decoded));
      if (after_read) after_read(bytes);
    });
  }
  int DumpLines() {
    window.controls().tabs->setCurrentIndex(3);
    const QString text = window.controls().dump_box->toPlainText();
    return text.isEmpty() ? 0 : static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
  }

  QTemporaryDir folder_holder;
  std::filesystem::path folder{folder_holder.path().toStdString()};
  window::MainWindow window{folder_holder.path()};
  station::Station& station = window.station();
  live::TcpClient& client = window.live().client();
  std::function<void(std::string_view)> after_read;
  // Per read: the road (decode, grid texts, chart rebuilt, capture) and the window's paint.
  std::vector<double> road_ms, paint_ms;
  std::vector<Clock::time_point> road_at;
  // The latency figure paints at once; otherwise the event loop paints when it gets to it.
  bool paint_each_read = true;
};

// Counts the frames completed by the bytes received so far, from the known frame lengths.
struct FrameCounter {
  explicit FrameCounter(std::vector<std::size_t> lengths) : ends(std::move(lengths)) {
    std::partial_sum(ends.begin(), ends.end(), ends.begin());
  }
  // Frames completed after bytes more bytes.
  std::size_t Add(std::size_t bytes) {
    received += bytes;
    while (completed < ends.size() && ends[completed] <= received)
      ++completed;
    return completed;
  }
  std::vector<std::size_t> ends;
  std::size_t received = 0;
  std::size_t completed = 0;
};

// Ends a run that has not finished by its deadline: a window that takes everything the
// server sends may spend minutes in one turn of its event loop, where no timer can end it.
// Prints what is known then: how long the event loop has not turned, frames handled, memory.
class Watchdog {
 public:
  Watchdog(double seconds, std::function<long long()> handled)
      : handled_(std::move(handled)), thread_([this, seconds] { Watch(seconds); }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }
  // Called from the event loop.
  void Tick() { last_turn_ns_ = Clock::now().time_since_epoch().count(); }

 private:
  void Watch(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done_ && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done_) return;
    const auto since_turn = Clock::now().time_since_epoch().count() - last_turn_ns_.load();
    std::printf(
        "  cut off after %.0f s: frames handled %lld, the event loop has not turned for %.0f ms,"
        " resident memory %ld kB\n",
        seconds, handled_(), static_cast<double>(since_turn) / 1e6, ResidentKilobytes());
    std::fflush(stdout);
    std::_Exit(3);
  }

  std::function<long long()> handled_;
  std::atomic<bool> done_{false};
  std::atomic<long long> last_turn_ns_{Clock::now().time_since_epoch().count()};
  std::thread thread_;
};

// Listens on a free port of 127.0.0.1, tells the port through port_promise, and gives the
// socket of the first client that connects.
int AcceptOneClient(std::promise<int>& port_promise) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port_promise.set_value(ntohs(address.sin_port));
  const int client = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  return client;
}

// Records the gaps between the ticks of ticker, which tell how soon the window would answer
// input, and keeps the watchdog fed.
void TimeTicks(QTimer& ticker, std::vector<double>& gaps, Watchdog& watchdog) {
  auto last_tick = std::make_shared<Clock::time_point>(Clock::now());
  QObject::connect(&ticker, &QTimer::timeout, [&gaps, &watchdog, last_tick] {
    const auto now = Clock::now();
    gaps.push_back(Milliseconds(now - *last_tick));
    *last_tick = now;
    watchdog.Tick();
  });
}

int Latency(int frames) {
  Program program;
  // 1000 records in the history, as after a long pass.
  for (int i = 0; i < decoding::FrameHistory::HistoryCapacity; ++i) {
    decoding::DecodeBeacon(tools::ToFrameBuffer(tools::EncodeBeacon(tools::SimulatedBeacon(2, i))),
                           "2022-02-14 12:00:00.000", station::History(program.station));
  }
  program.station.SetBrowserMaximum(program.station.history().Count());
  std::vector<std::string> kiss;
  for (int i = 0; i < frames; ++i) {
    kiss.push_back(
        intake::KissFrameOf(tools::AsBytes(tools::EncodeBeacon(tools::SimulatedBeacon(3, i)))));
  }
  std::vector<Clock::time_point> sent(static_cast<std::size_t>(frames));
  std::vector<double> latency;
  std::atomic<int> handled{0};
  std::promise<int> port_promise;

  std::thread server([&] {
    const int client = AcceptOneClient(port_promise);
    for (int k = 0; k < frames; ++k) {
      while (handled.load() < k)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      // Further apart than the grid's redraw interval: every frame is drawn at once, as
      // at one frame a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      const std::string& bytes = kiss[static_cast<std::size_t>(k)];
      ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      sent[static_cast<std::size_t>(k)] = Clock::now();  // the last byte is on the socket
    }
    while (handled.load() < frames)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(client);
  });

  std::vector<std::size_t> lengths;
  for (const std::string& k : kiss)
    lengths.push_back(k.size());
  FrameCounter counter(lengths);
  program.after_read = [&](std::string_view bytes) {
    const auto now = Clock::now();
    const auto done = counter.Add(bytes.size());
    while (static_cast<std::size_t>(handled.load()) < done) {
      latency.push_back(Milliseconds(now - sent[static_cast<std::size_t>(handled.load())]));
      ++handled;
    }
  };
  program.client.SetRemote("127.0.0.1",
                           static_cast<std::uint16_t>(port_promise.get_future().get()));
  program.client.Connect();
  test_support::WaitUntil([&] { return handled.load() >= frames; }, 600000);
  server.join();
  std::printf(
      "latency, last byte on the socket to grid and chart updated, %d frames, %d records"
      " in the history:\n  median %.3f ms  p90 %.3f ms  max %.3f ms\n",
      frames, program.station.history().Count(), Percentile(latency, 0.5), Percentile(latency, 0.9),
      Percentile(latency, 1.0));
  std::printf(
      "  of which the road (decode, grid, chart, capture) median %.3f ms,"
      " the window's paint median %.3f ms\n",
      Percentile(program.road_ms, 0.5), Percentile(program.paint_ms, 0.5));
  return 0;
}

int Stream(int seconds, double rate) {
  Program program;
  const long long frames = static_cast<long long>(seconds * rate);
  constexpr std::uint64_t kSeed = 5;
  tools::SimulatorOptions options;
  options.seed = kSeed;
  std::vector<std::size_t> lengths;
  for (const std::string& write : tools::SimulatorWrites(options, 0, frames)) {
    lengths.push_back(write.size());
  }
  FrameCounter counter(lengths);
  program.paint_each_read = false;
  std::vector<Clock::time_point> handled;
  std::atomic<long long> handled_count{0};
  program.after_read = [&](std::string_view bytes) {
    const auto now = Clock::now();
    const auto done = counter.Add(bytes.size());
    while (handled.size() < done)
      handled.push_back(now);
    handled_count = static_cast<long long>(done);
  };
  Watchdog watchdog(seconds + 60.0, [&] { return handled_count.load(); });
  std::vector<std::pair<double, long>> memory;
  const auto start = Clock::now();
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    memory.emplace_back(std::chrono::duration<double>(Clock::now() - start).count(),
                        ResidentKilobytes());
  });
  sampler.start(5000);
  // How soon the window would answer input: the gaps between the ticks of a 10 ms timer.
  std::vector<double> gaps;
  QTimer ticker;
  TimeTicks(ticker, gaps, watchdog);
  ticker.start(10);

  test_support::SimProcess sim({QStringLiteral("--rate"), QString::number(rate),
                                QStringLiteral("--count"), QString::number(frames),
                                QStringLiteral("--seed"), QString::number(kSeed)});
  program.client.SetRemote("127.0.0.1", sim.port());
  program.client.Connect();
  test_support::WaitUntil([&] { return program.client.State() == live::SocketState::PeerClosing; },
                          (seconds + 30) * 1000);
  memory.emplace_back(std::chrono::duration<double>(Clock::now() - start).count(),
                      ResidentKilobytes());

  // Lag of each frame behind the simulator's schedule (frame i due i / rate after frame 0),
  // from the earliest frame relative to that schedule.
  std::vector<double> lag;
  for (std::size_t i = 0; i < handled.size(); ++i) {
    lag.push_back(Milliseconds(handled[i] - handled[0]) - 1000.0 * static_cast<double>(i) / rate);
  }
  const double earliest = lag.empty() ? 0 : *std::min_element(lag.begin(), lag.end());
  for (double& l : lag)
    l -= earliest;

  // Every frame in the capture file, and each decodes to what was sent.
  long long captured = 0, matching = 0;
  for (const auto& entry : std::filesystem::directory_iterator(program.folder)) {
    // The capture files only, not the archive beside them.
    if (!entry.path().filename().string().ends_with("_orvante.kss")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    intake::CaptureReader reader(std::string(std::istreambuf_iterator<char>(in), {}), "");
    while (const auto frame = reader.Next()) {
      if (frame->record.size() != 273) continue;
      decoding::FrameBuffer buffer;
      buffer.StoreRun({reinterpret_cast<const std::uint8_t*>(frame->record.data()), 273}, 0);
      decoding::TelemetryRecord got, want;
      decoding::DecodeValues(buffer, got);
      decoding::DecodeValues(tools::ToFrameBuffer(tools::EncodeBeacon(
                                 tools::SimulatedBeacon(kSeed, static_cast<int>(captured)))),
                             want);
      matching += got.Values == want.Values ? 1 : 0;
      ++captured;
    }
  }
  const int dump_lines = program.DumpLines();
  std::printf("stream, %.0f frames/s for %d s from orvante-sim (%lld frames):\n", rate, seconds,
              frames);
  std::printf("  frames handled %zu, dump lines %ld, history %d (capacity 1000)\n", handled.size(),
              static_cast<long>(dump_lines), program.station.history().Count());
  std::printf("  captured %lld, decoded to the values sent %lld\n", captured, matching);
  // Per 10 s of frames: the frames' lag and the road's time per read.
  const auto per_window = static_cast<std::size_t>(rate * 10);
  std::printf("  per 10 s: lag behind schedule median / max, road per read median (ms):\n");
  for (std::size_t from = 0; from < lag.size(); from += per_window) {
    const std::size_t to = std::min(lag.size(), from + per_window);
    const std::vector<double> part(lag.begin() + static_cast<std::ptrdiff_t>(from),
                                   lag.begin() + static_cast<std::ptrdiff_t>(to));
    std::vector<double> road;
    for (std::size_t r = 0; r < program.road_at.size(); ++r) {
      if (program.road_at[r] >= handled[from] && program.road_at[r] <= handled[to - 1]) {
        road.push_back(program.road_ms[r]);
      }
    }
    std::printf("    frames %5zu-%5zu: %7.2f / %7.2f, %6.2f\n", from + 1, to, Percentile(part, 0.5),
                Percentile(part, 1.0), Percentile(road, 0.5));
  }
  std::printf("  reads %zu\n", program.road_ms.size());
  std::printf(
      "  event loop, gaps between 10 ms timer ticks: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
      Percentile(gaps, 0.5), Percentile(gaps, 0.99), Percentile(gaps, 1.0));
  std::printf("  resident memory (s: kB):");
  long low = 0, high = 0;
  for (const auto& [at, kb] : memory) {
    std::printf(" %.0f: %ld", at, kb);
    // The history is full after its first 1000 frames.
    if (static_cast<double>(at) * rate < 1000) continue;
    low = low == 0 ? kb : std::min(low, kb);
    high = std::max(high, kb);
  }
  std::printf("\n  resident memory once the history is full: %ld to %ld kB (%+ld kB)\n", low, high,
              high - low);
  return captured == frames && matching == frames ? 0 : 1;
}

// A local server that writes frames of `octets` octets as fast as the socket takes them for
// the given time, then closes; the window's event loop meanwhile runs a 10 ms timer, whose
// late ticks tell how long input would have waited.
int Flood(int seconds, int octets) {
  Program program;
  program.paint_each_read = false;
  std::string frame(tools::AsBytes(tools::EncodeBeacon(tools::SimulatedBeacon(7, 1))));
  frame.resize(static_cast<std::size_t>(octets), '\x55');
  const std::string one = intake::KissFrameOf(frame);
  std::string burst;
  for (int i = 0; i < 64; ++i)
    burst += one;
  std::atomic<long long> sent{0};
  std::promise<int> port_promise;
  std::thread server([&] {
    const int client = AcceptOneClient(port_promise);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      std::size_t done = 0;
      while (done < burst.size()) {
        const ssize_t n = ::send(client, burst.data() + done, burst.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      if (done < burst.size()) break;
      sent += 64;
    }
    ::close(client);
  });

  std::atomic<std::size_t> bytes{0};
  program.after_read = [&](std::string_view read) { bytes += read.size(); };
  Watchdog watchdog(seconds + 60.0,
                    [&] { return static_cast<long long>(bytes.load() / one.size()); });
  std::vector<double> gaps;
  QTimer ticker;
  TimeTicks(ticker, gaps, watchdog);
  const long start_kb = ResidentKilobytes();
  const auto start = Clock::now();
  ticker.start(10);
  program.client.SetRemote("127.0.0.1",
                           static_cast<std::uint16_t>(port_promise.get_future().get()));
  program.client.Connect();
  test_support::WaitUntil([&] { return program.client.State() == live::SocketState::PeerClosing; },
                          (seconds + 120) * 1000);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  ticker.stop();
  server.join();
  const long long handled = static_cast<long long>(bytes.load() / one.size());
  std::printf("flood, %d-octet frames as fast as the socket takes them for %d s:\n", octets,
              seconds);
  std::printf("  frames sent %lld, handled %lld in %.1f s (%.0f frames/s), reads %zu\n",
              sent.load(), handled, elapsed, static_cast<double>(handled) / elapsed,
              program.road_ms.size());
  std::printf(
      "  window unanswered, gaps between 10 ms timer ticks: median %.1f ms, p99 %.1f ms, max "
      "%.1f ms\n",
      Percentile(gaps, 0.5), Percentile(gaps, 0.99), Percentile(gaps, 1.0));
  std::printf("  resident memory: %ld kB at the start, %ld kB at the end\n", start_kb,
              ResidentKilobytes());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const std::string what = argc > 1 ? argv[1] : "latency";
  if (what == "latency") return Latency(argc > 2 ? std::atoi(argv[2]) : 200);
  if (what == "stream") {
    return Stream(argc > 2 ? std::atoi(argv[2]) : 60, argc > 3 ? std::atof(argv[3]) : 50);
  }
  if (what == "flood") {
    return Flood(argc > 2 ? std::atoi(argv[2]) : 10, argc > 3 ? std::atoi(argv[3]) : 272);
  }
  std::fprintf(stderr,
               "usage: live_bench latency [frames] | stream [seconds] [rate] | flood [seconds] "
               "[octets]\n");
  return 2;
}
