// A TNC on a pseudo-terminal: writes the simulator's KISS frames into one side at the pace
// of a serial line, while the program opens the other side through a symbolic link (give
// that link as SERIAL_PORT). The device can be pulled out after a frame and plugged in
// again a few seconds later: the link goes away and comes back naming a new terminal.
//   serial-tnc-sim LINK [--baud N] [--count N] [--rate FRAMES_PER_S] [--pull-after N]
//                       [--pull-for SECONDS]
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/kiss_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

int Plug(const std::string& link) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  std::error_code ignored;
  std::filesystem::remove(link, ignored);
  std::filesystem::create_symlink(ptsname(master), link);
  std::printf("%s -> %s\n", link.c_str(), ptsname(master));
  std::fflush(stdout);
  return master;
}

// A program that opens the line makes it raw; until then the line is still canonical.
bool WaitForReader(int master, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    termios modes{};
    if (tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Writes bytes as a line of that speed carries them: 10 bits an octet, in 50 ms pieces.
void Send(int master, const std::string& bytes, int baud) {
  const std::size_t piece = static_cast<std::size_t>(std::max(1, baud / 10 / 20));
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    if (write(master, bytes.data() + at, size) < 0) return;
    std::this_thread::sleep_for(
        std::chrono::microseconds(size * 10 * 1000000 / static_cast<std::size_t>(baud)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "Usage: serial-tnc-sim LINK [--baud N] [--count N] [--rate FRAMES_PER_S] "
                 "[--pull-after N] [--pull-for SECONDS]\n");
    return 2;
  }
  const std::string link = argv[1];
  int baud = 9600;
  long long count = 20, pull_after = 0;
  double rate = 1;
  int pull_for = 5;
  for (int k = 2; k + 1 < argc; k += 2) {
    const std::string name = argv[k];
    if (name == "--baud")
      baud = std::atoi(argv[k + 1]);
    else if (name == "--count")
      count = std::atoll(argv[k + 1]);
    else if (name == "--rate")
      rate = std::atof(argv[k + 1]);
    else if (name == "--pull-after")
      pull_after = std::atoll(argv[k + 1]);
    else if (name == "--pull-for")
      pull_for = std::atoi(argv[k + 1]);
  }
  if (baud < 10 || count < 1 || rate <= 0) {
    std::fprintf(stderr, "serial-tnc-sim: bad --baud, --count or --rate\n");
    return 2;
  }
  orvante::tools::SimulatorOptions options;
  options.count = count;
  const std::vector<std::string> frames = orvante::tools::SimulatorWrites(options, 0, count);

  int master = Plug(link);
  if (master < 0) {
    std::fprintf(stderr, "serial-tnc-sim: no pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("waiting for the program to open %s at %d baud\n", link.c_str(), baud);
  std::fflush(stdout);
  if (!WaitForReader(master, std::chrono::seconds(120))) return 1;
  const auto period = std::chrono::duration<double>(1.0 / rate);
  for (long long n = 0; n < count; ++n) {
    const auto start = Clock::now();
    Send(master, frames[static_cast<std::size_t>(n)], baud);
    std::printf("sent frame %lld (%zu bytes)\n", n + 1, frames[static_cast<std::size_t>(n)].size());
    std::fflush(stdout);
    if (pull_after > 0 && n + 1 == pull_after) {
      close(master);
      std::filesystem::remove(link);
      std::printf("device pulled out; back in %d s\n", pull_for);
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::seconds(pull_for));
      master = Plug(link);
      std::printf("device plugged in again\n");
      std::fflush(stdout);
      if (master < 0 || !WaitForReader(master, std::chrono::seconds(120))) return 1;
      std::printf("the program opened it again\n");
      std::fflush(stdout);
    }
    std::this_thread::sleep_until(start + period);
  }
  std::printf("sent %lld frames\n", count);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  close(master);
  std::filesystem::remove(link);
  return 0;
}
