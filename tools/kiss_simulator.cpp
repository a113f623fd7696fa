/*
 * Serves simulated beacons over TCP on the loopback address, each one encoded from SimulatedBeacon
 * and wrapped by KissFrameOf. FrameWrites turns a group of consecutive frames into the writes of
 * the delivery mode. Its cuts and junk come from a generator seeded by the seed and the group's
 * first index, so equal options and index give equal bytes. RunSimulator accepts one client at a
 * time, and Serve paces the writes by rate. A shared sent counter lets each new client continue
 * where the last one stopped. SimulatorWrites yields the same writes without a socket or pauses.
 */
#include "tools/kiss_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "intake/kiss.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <random>
#include <thread>

#include "tools/beacon_encoder.h"
#include "tools/beacon_simulation.h"

namespace orvante::tools {
namespace {

constexpr long long kMaxCount = 100'000'000;
// The hostile flood without a FEND, sent as 64 KiB writes.
constexpr std::size_t kFloodBytes = 10 * 1024 * 1024;

std::mt19937_64 FrameRandom(std::uint64_t seed, long long index) {
  const std::uint64_t odd = 0xD1B54A32D192ED03U;
  // The index is shifted by one, so the hostile prologue's index -1 seeds with seed * odd exactly.
  return std::mt19937_64(seed * odd + static_cast<std::uint64_t>(index + 1));
}

std::string KissBeacon(std::uint64_t seed, long long index) {
  // Narrowing to int holds because the parser caps the count at kMaxCount.
  const BeaconOctets octets = EncodeBeacon(SimulatedBeacon(seed, static_cast<int>(index)));
  return intake::KissFrameOf(AsBytes(octets));
}

// n junk bytes that hold no FEND.
std::string Junk(std::mt19937_64& random, std::size_t n) {
  std::string junk(n, '\0');
  for (char& c : junk) {
    // random() % 255 gives 0 to 254, and values from 0xC0 up move up by one. So 0xC0 becomes 0xC1
    // and 254 becomes 255, and every byte value but FEND can occur.
    auto byte = static_cast<unsigned char>(random() % 255);
    if (byte >= 0xC0) ++byte;  // skips FEND
    c = static_cast<char>(byte);
  }
  return junk;
}

// Frames in one merged write, from the frame's index.
long long GroupSize(long long index) {
  // Cycles 2, 3, 4 with the index. The group at 0 holds frames 0 and 1, the group at 2 holds 2 to
  // 5, and the group at 6 holds two again.
  return 2 + index % 3;
}

// The writes for the frames first to first + n - 1 (n > 1 only in merged mode).
std::vector<std::string> FrameWrites(const SimulatorOptions& options, long long first,
                                     long long n) {
  auto random = FrameRandom(options.seed, first);
  std::string kiss;
  for (long long i = first; i < first + n; ++i)
    kiss += KissBeacon(options.seed, i);
  switch (options.mode) {
    case DeliveryMode::Split: {
      // Both cuts lie in 1 to size - 1, so no piece is empty. Equal cuts or an even third draw
      // give two pieces; otherwise there are three.
      std::size_t cuts[2] = {1 + random() % (kiss.size() - 1), 1 + random() % (kiss.size() - 1)};
      std::sort(std::begin(cuts), std::end(cuts));
      if (cuts[0] == cuts[1] || random() % 2 == 0) {
        return {kiss.substr(0, cuts[1]), kiss.substr(cuts[1])};
      }
      return {kiss.substr(0, cuts[0]), kiss.substr(cuts[0], cuts[1] - cuts[0]),
              kiss.substr(cuts[1])};
    }
    case DeliveryMode::Noise:
      return {Junk(random, 1 + random() % 40) + kiss};
    default:
      return {kiss};
  }
}

// Junk between FENDs placed at most 40 bytes apart, then a FEND and 10 MB without one.
std::vector<std::string> HostilePrologue(std::uint64_t seed) {
  auto random = FrameRandom(seed, -1);
  std::vector<std::string> writes;
  std::string shortRuns;
  // Each run of 0 to 40 junk bytes is closed by a FEND, and an empty run gives two FENDs in a row.
  while (shortRuns.size() < 64 * 1024) {
    shortRuns += Junk(random, random() % 41);
    shortRuns.push_back('\xC0');
  }
  writes.push_back(std::move(shortRuns));
  // 160 writes of 64 KiB make up the 10 MiB.
  for (std::size_t sent = 0; sent < kFloodBytes; sent += 64 * 1024) {
    writes.push_back(Junk(random, 64 * 1024));
  }
  return writes;
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. A return of 0,
    // or any error other than EINTR, counts as the client gone.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Sends frames from *sent on until options.count or until the client goes away.
void Serve(int client, const SimulatorOptions& options, long long& sent) {
  using Clock = std::chrono::steady_clock;
  // start is taken before the hostile prologue, so frames held back by it are already due once it
  // is sent.
  const auto start = Clock::now();
  const long long first = sent;
  if (options.mode == DeliveryMode::Hostile) {
    for (const std::string& junk : HostilePrologue(options.seed)) {
      if (!SendAll(client, junk)) return;
    }
  }
  // sent grows only after every write of a group went out. A group cut off by a lost client is
  // therefore sent again in full to the next client.
  while (sent < options.count) {
    const long long n =
        options.mode == DeliveryMode::Merged ? std::min(GroupSize(sent), options.count - sent) : 1;
    // A group is due at its last frame's slot, counted from this connection's first frame. At rate
    // 2, a single frame first + 3 is due 1.5 s after start, and a merged group of first and first
    // + 1 waits 0.5 s.
    const auto due =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                    static_cast<double>(sent + n - 1 - first) / options.rate));
    std::this_thread::sleep_until(due);
    const std::vector<std::string> writes = FrameWrites(options, sent, n);
    for (std::size_t k = 0; k < writes.size(); ++k) {
      // A pause between the pieces of a split frame, so that they arrive apart.
      if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!SendAll(client, writes[k])) return;
    }
    sent += n;
  }
  if (options.mode == DeliveryMode::Abort) {
    // Index sent is one past the last frame, so this is the first half of a beacon never sent
    // whole. The caller then closes the connection.
    const std::string next = KissBeacon(options.seed, sent);
    SendAll(client, next.substr(0, next.size() / 2));
  }
}

// True only when the whole text is one number from low to high, both included. stod's exceptions
// for non-numbers or out-of-range text give false, and NaN fails the range test.
bool ParseNumber(const std::string& text, double low, double high, double& value) {
  try {
    std::size_t used = 0;
    value = std::stod(text, &used);
    return used == text.size() && value >= low && value <= high;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string SimulatorUsage() {
  return "Usage: orvante-sim [options]\n"
         "A KISS server on 127.0.0.1 that sends simulated ORVANTE-1 beacon frames.\n"
         "  --port N    TCP port, 0 picks a free one (default 8001)\n"
         "  --rate R    frames per second, 0.01 to 10000 (default 1)\n"
         "  --count N   frames to send before the server stops (default 1000)\n"
         "  --seed S    seed of the simulated values (default 1)\n"
         "  --mode M    one: one frame per write (default)\n"
         "              split: every frame in two or three writes\n"
         "              merged: two to four frames in one write\n"
         "              noise: short junk runs between the frames\n"
         "              abort: half a frame after the last one, then close\n"
         "              hostile: junk, 10 MB without a frame end, then the frames\n"
         "  --help      this text\n"
         "It serves one client at a time and prints the port it listens on.\n";
}

ParsedSimulatorOptions ParseSimulatorOptions(const std::vector<std::string>& arguments) {
  ParsedSimulatorOptions parsed;
  SimulatorOptions& o = parsed.options;
  // Every option but help takes the next argument as its value, consumed before the name is
  // checked. So "--bogus x" reports an unknown option.
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& name = arguments[k];
    if (name == "--help" || name == "-h") {
      parsed.help = true;
      return parsed;
    }
    if (k + 1 >= arguments.size()) {
      parsed.error = name.starts_with("--") ? name + " needs a value" : "unknown option " + name;
      return parsed;
    }
    const std::string& text = arguments[++k];
    double number = 0;
    bool ok = true;
    if (name == "--port") {
      // Whole numbers only: "80.5" is in range but fails this test.
      ok = ParseNumber(text, 0, 65535, number) && number == static_cast<int>(number);
      o.port = static_cast<int>(number);
    } else if (name == "--rate") {
      ok = ParseNumber(text, 0.01, 10000, number);
      o.rate = number;
    } else if (name == "--count") {
      // A count of 0 is accepted; RunSimulator then prints the port and returns without accepting
      // anyone.
      ok = ParseNumber(text, 0, kMaxCount, number) && number == static_cast<long long>(number);
      o.count = static_cast<long long>(number);
    } else if (name == "--seed") {
      ok = ParseNumber(text, 0, 1e15, number) &&
           number == static_cast<double>(static_cast<std::uint64_t>(number));
      o.seed = static_cast<std::uint64_t>(number);
    } else if (name == "--mode") {
      const std::pair<const char*, DeliveryMode> modes[] = {
          {"one", DeliveryMode::One},       {"split", DeliveryMode::Split},
          {"merged", DeliveryMode::Merged}, {"noise", DeliveryMode::Noise},
          {"abort", DeliveryMode::Abort},   {"hostile", DeliveryMode::Hostile}};
      ok = false;
      // Names must match exactly; no match leaves ok false.
      for (const auto& [mode_name, mode] : modes) {
        if (text == mode_name) {
          o.mode = mode;
          ok = true;
        }
      }
    } else {
      parsed.error = "unknown option " + name;
      return parsed;
    }
    if (!ok) {
      parsed.error = "bad value for " + name + ": " + text;
      return parsed;
    }
  }
  return parsed;
}

std::vector<std::string> SimulatorWrites(const SimulatorOptions& options, long long first,
                                         long long count) {
  std::vector<std::string> writes;
  // SimulatorWrites adds the prologue only for a range starting at 0, while Serve sends it at the
  // start of every connection.
  if (options.mode == DeliveryMode::Hostile && first == 0) writes = HostilePrologue(options.seed);
  for (long long i = first; i < first + count;) {
    const long long n =
        options.mode == DeliveryMode::Merged ? std::min(GroupSize(i), first + count - i) : 1;
    for (std::string& w : FrameWrites(options, i, n))
      writes.push_back(std::move(w));
    i += n;
  }
  return writes;
}

int RunSimulator(const SimulatorOptions& options, std::ostream& out, std::ostream& err) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    err << "orvante-sim: socket: " << std::strerror(errno) << '\n';
    return 1;
  }
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(options.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname reads back the bound port, which differs from options.port only when that was 0.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    err << "orvante-sim: cannot listen on 127.0.0.1:" << options.port << ": "
        << std::strerror(errno) << '\n';
    ::close(listener);
    return 1;
  }
  out << "listening on 127.0.0.1:" << ntohs(address.sin_port) << std::endl;
  long long sent = 0;
  // With count 0 this loop never runs and no client is accepted.
  while (sent < options.count) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // An interrupted call or a connection dropped before acceptance is retried, not treated as
      // failure.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      err << "orvante-sim: accept: " << std::strerror(errno) << '\n';
      ::close(listener);
      return 1;
    }
    const long long before = sent;
    Serve(client, options, sent);
    ::close(client);
    // Frame numbers are 1-based, so a first client served in full with the default count prints 1
    // to 1000.
    out << "sent frames " << before + 1 << " to " << sent << std::endl;
  }
  ::close(listener);
  return 0;
}

}  // namespace orvante::tools
