#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvante::archive {

// Receive times are kept as "yyyy-MM-dd HH:mm:ss.fff" in UTC, 23 characters, so that their
// text order is their time order.
inline constexpr std::size_t kStampLength = 23;

// The kept form of a receive time as a road gives it: a live stamp (23 characters) as it
// is, a capture file's "... UTC" (27 characters) without " UTC", a SatNOGS time to the
// second (19 characters) with ".000". Anything else is an unknown time: the empty text.
std::string NormaliseStamp(std::string_view stamp);
// The same into kept, which keeps its storage from one stamp to the next.
void NormaliseStampInto(std::string_view stamp, std::string& kept);

// A bound of a time range typed by a person: "yyyy-MM-dd", optionally followed (after a
// space or a "T") by "HH:mm", "HH:mm:ss" or "HH:mm:ss.fff". The missing parts are zero.
// nullopt when the text has another form or an impossible date or time.
std::optional<std::string> ParseTimeBound(std::string_view text);

// Receive times from `from` (included) to `to` (excluded), both in the kept form. The
// default range holds every reception, those of unknown time too.
struct TimeRange {
  std::string from;
  std::string to = "~";  // after every digit
};

}  // namespace orvante::archive
