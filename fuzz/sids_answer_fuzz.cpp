// The sharing sender's answer path over any answers: the first byte of each 3-byte step picks
// an action (pump, answer, retry refused), the next two the status; the rest of the input is
// the answer's text. The counts the station window shows must stay consistent, and the kept
// and summarised answers short and on one line.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sharing/sender.h"
#include "sharing/tests/memory_outbox.h"

namespace {

using namespace orvante;

struct RecordingPoster : sharing::FramePoster {
  void Post(std::int64_t id, const std::string&, const std::string&) override {
    posted.push_back(id);
    in_flight.insert(id);
  }
  std::vector<std::int64_t> posted;
  std::set<std::int64_t> in_flight;  // posted and not yet answered
};

bool OnOneLine(const std::string& text) {
  for (const char c : text) {
    const auto octet = static_cast<unsigned char>(c);
    if (octet < 0x20 || octet == 0x7F) return false;
  }
  return true;
}

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t steps = size < 48 ? size / 3 : 16;
  const std::string text(fuzz::AsBytes(data + steps * 3, size - steps * 3));

  const std::string kept = sharing::KeptAnswer(text);
  fuzz::Check(OnOneLine(kept) && Characters(kept) <= sharing::Sender::kKeptAnswerLength);
  if (OnOneLine(text) && Characters(text) <= sharing::Sender::kKeptAnswerLength)
    fuzz::Check(kept == text);

  sharing::SharingSettings settings;
  settings.url = "http://127.0.0.1/api/";
  settings.callsign = "N0CALL";
  settings.norad_id = 99999;
  sharing::MemoryOutbox outbox;
  RecordingPoster poster;
  sharing::Sender sender(settings, "0.1", outbox, poster, 2);
  constexpr std::size_t kFrames = 6;
  for (std::size_t n = 0; n < kFrames; ++n)
    outbox.Add("2026-12-13 10:00:00.000", std::string(272, static_cast<char>(n)));

  sharing::SharingTime now{std::chrono::sys_days(std::chrono::year(2026) / 12 / 13)};
  for (std::size_t step = 0; step < steps; ++step) {
    const std::uint8_t action = data[step * 3];
    const int status = (data[step * 3 + 1] << 8 | data[step * 3 + 2]) % 1000;
    now += std::chrono::seconds(action >> 2);
    switch (action & 3) {
      case 0: {
        const std::size_t posted = poster.posted.size();
        sender.Pump(now);
        fuzz::Check(!sender.paused() || poster.posted.size() == posted);
        break;
      }
      case 1:
      case 2:
        if (!poster.posted.empty()) {
          const std::int64_t id =
              poster.posted[static_cast<std::size_t>(status) % poster.posted.size()];
          const bool answered = poster.in_flight.erase(id) == 1;
          sender.OnAnswer(id, {status, text}, now);
          const std::string summary = sharing::AnswerSummary({status, text});
          fuzz::Check(OnOneLine(summary));
          fuzz::Check(!answered || sender.Counts(now).last_answer == summary);
        }
        break;
      case 3:
        sender.RetryRefused(now);
        fuzz::Check(sender.Counts(now).paused.empty() && sender.Counts(now).failed == 0);
        break;
    }
    const sharing::SharingCounts counts = sender.Counts(now);
    fuzz::Check(counts.queued + counts.failed + counts.delivered == kFrames);
    fuzz::Check(counts.queued == outbox.WaitingCount() && counts.failed == outbox.RejectedCount());
    fuzz::Check(sender.InFlight() == poster.in_flight.size() && sender.InFlight() <= 2);
    fuzz::Check(sender.paused() == !counts.paused.empty());
  }
  return 0;
}
