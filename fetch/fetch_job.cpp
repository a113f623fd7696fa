/*
 * Drives a paged download of telemetry frames from the SatNOGS DB as a state machine that does no
 * I/O itself. Start, OnAnswer, OnWaited and Cancel each return a FetchStep: a GET of a URL, a wait
 * in seconds, or an empty step when there is nothing to do. The caller feeds back each answer, or
 * the end of each wait. Each page's frames go to a FrameSink, and ArchiveSink adds them to the
 * archive and commits once per call. text_ holds the status line, and End sets a final state that
 * done() reports.
 */
#include "fetch/fetch_job.h"

#include <utility>

#include "decoding/beacon_decoder.h"

namespace orvante::fetch {
namespace {

constexpr int kPageBatch = 1 << 20;

std::string Number(std::int64_t value) {
  return std::to_string(value);
}

// Plural(1, ...) gives "1 frame"; any other count, 0 included, gives "0 frames".
std::string Plural(std::int64_t count, const char* one, const char* many) {
  return Number(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ArchiveSink::ArchiveSink(archive::Archive& store)
    : writer_(std::make_unique<archive::ArchiveWriter>(store, kPageBatch)) {}

void ArchiveSink::Keep(std::span<const FetchedFrame> frames) {
  for (const FetchedFrame& frame : frames) {
    writer_->Add(frame.octets, frame.rx_stamp, archive::Road::SatnogsDb, frame.observer);
  }
  // One commit per Keep call, that is per page.
  writer_->Commit();
}

// Committed counts, which Kept() reads for its new and already-known numbers.
archive::WriteCounts ArchiveSink::counts() const {
  return writer_->committed();
}

FetchJob::FetchJob(FetchRequest request, FrameSink& sink)
    : request_(std::move(request)), sink_(sink) {}

// Finished, Cancelled, TokenRefused and Failed are final; any other state is not.
bool FetchJob::done() const {
  return state_ == FetchState::Finished || state_ == FetchState::Cancelled ||
         state_ == FetchState::TokenRefused || state_ == FetchState::Failed;
}

std::string FetchJob::SoFar() const {
  // pages_ counts finished pages, so the page in flight is pages_ + 1: after two pages this reads
  // "page 3, ...".
  return "page " + Number(pages_ + 1) + ", " + Plural(frames_, "frame", "frames") + " so far";
}

std::string FetchJob::Kept() const {
  const archive::WriteCounts c = sink_.counts();
  std::string text = Plural(frames_, "frame", "frames") + " in " + Plural(pages_, "page", "pages") +
                     ": " + Number(c.new_frames) + " new, " + Number(c.known_frames) +
                     " already known, " + Number(not_decodable_) +
                     " not decodable (not 272 octets)";
  // Unreadable records are mentioned only when there were any.
  if (unreadable_ > 0) text += ", " + Number(unreadable_) + " unreadable records skipped";
  return text;
}

FetchStep FetchJob::Start() {
  // Settings are checked before any request, so a missing value ends the job without a network
  // call.
  if (request_.norad_id.empty()) {
    return End(FetchState::Failed, "SatNOGS DB: NORAD_ID is not set in conf.ini");
  }
  if (request_.token.empty()) {
    return End(FetchState::Failed, "SatNOGS DB: SATNOGS_DB_TOKEN is not set in conf.ini");
  }
  const std::string url = TelemetryUrl(request_.base_url, request_.norad_id, request_.range);
  if (!TokenMayGoTo(url)) {
    return End(FetchState::Failed,
               "SatNOGS DB: SATNOGS_DB_URL must start with https:// (the token goes over HTTPS "
               "only)");
  }
  // The first URL's origin is kept so that later next-page links can be checked against it.
  origin_ = OriginOf(url);
  return Get(url);
}

FetchStep FetchJob::Get(std::string url) {
  // Kept for the retry after a wait and to spot a page that names itself as next.
  current_url_ = std::move(url);
  state_ = FetchState::Requesting;
  text_ = "SatNOGS DB: fetching " + SoFar();
  return {FetchStep::Kind::Get, current_url_, 0};
}

FetchStep FetchJob::End(FetchState state, std::string text) {
  state_ = state;
  text_ = std::move(text);
  return {};
}

FetchStep FetchJob::OnAnswer(const DbAnswer& answer) {
  // An answer that arrives in any other state, such as after Cancel, is ignored.
  if (state_ != FetchState::Requesting) return {};
  const std::string page = "page " + Number(pages_ + 1);
  if (answer.transport_failed) {
    return End(FetchState::Failed,
               "SatNOGS DB: " + page + " failed (" + answer.transport_text + "); kept " + Kept());
  }
  if (answer.status == 429) {
    const std::optional<int> seconds = ThrottleSeconds(answer.detail);
    const std::optional<int> retry =
        ThrottleSeconds("available in " + answer.retry_after + " second");
    // The wait comes from the detail text first, then from Retry-After, then
    // kDefaultThrottleSeconds. Retry-After is wrapped in "available in ... second" so that
    // ThrottleSeconds can parse it too.
    const int wait = seconds ? *seconds : retry ? *retry : kDefaultThrottleSeconds;
    // pages_ is not advanced, so OnWaited asks for the same URL again.
    state_ = FetchState::Waiting;
    text_ = "SatNOGS DB throttled the fetch: waiting " + Number(wait) + " s (" + SoFar() + ")";
    return {FetchStep::Kind::Wait, {}, wait};
  }
  if (answer.status == 401 || answer.status == 403) {
    return End(FetchState::TokenRefused,
               "SatNOGS DB refused the API token (HTTP " + Number(answer.status) +
                   "): check SATNOGS_DB_TOKEN in conf.ini; kept " + Kept());
  }
  // A 200 whose body could not be read as records is a failure too, with its own reason.
  if (answer.status != 200 || !answer.body_readable) {
    const std::string why = answer.status != 200
                                ? "HTTP " + Number(answer.status)
                                : std::string("HTTP 200 with an answer that holds no records");
    return End(FetchState::Failed, "SatNOGS DB: " + page + " failed (" + why + "); kept " + Kept());
  }

  std::vector<FetchedFrame> frames;
  frames.reserve(answer.records.size());
  for (const DbRecord& record : answer.records) {
    std::optional<std::vector<std::uint8_t>> octets = HexOctets(record.frame_hex);
    // Records whose hex gives no octets, or zero octets, are counted and skipped.
    if (!octets || octets->empty()) {
      ++unreadable_;
      continue;
    }
    // A frame of the wrong length is still kept and is only counted as not decodable.
    if (octets->size() != static_cast<std::size_t>(decoding::BeaconLength)) ++not_decodable_;
    frames.push_back({std::move(*octets), KeptStamp(record.timestamp), record.observer});
  }
  // On an archive error the job ends before frames_ and pages_ count this page.
  try {
    sink_.Keep(frames);
  } catch (const archive::ArchiveError& error) {
    return End(FetchState::Failed,
               "SatNOGS DB: archive " + std::string(error.what()) + "; kept " + Kept());
  }
  frames_ += static_cast<std::int64_t>(frames.size());
  ++pages_;

  // The Link header's next URL wins; the body's next field is used only when the header gives
  // none.
  std::optional<std::string> next = NextFromLinkHeader(answer.link_header);
  if (!next) next = answer.body_next;
  if (!next || next->empty()) return End(FetchState::Finished, "SatNOGS DB: fetched " + Kept());
  // A page that names itself would be fetched forever, so the job stops.
  if (*next == current_url_) {
    return End(FetchState::Failed, "SatNOGS DB: page " + Number(pages_) +
                                       " names itself as the next page; kept " + Kept());
  }
  // The token goes to the database it was meant for, nowhere else.
  if (OriginOf(*next) != origin_) {
    return End(FetchState::Failed, "SatNOGS DB: page " + Number(pages_) +
                                       " names a next page elsewhere, not followed; kept " +
                                       Kept());
  }
  return Get(*next);
}

// Only a Waiting job retries, and it asks for current_url_ again.
FetchStep FetchJob::OnWaited() {
  if (state_ != FetchState::Waiting) return {};
  return Get(current_url_);
}

FetchStep FetchJob::Cancel() {
  // A job already in a final state is left as it is, and the empty step asks nothing of the
  // caller.
  if (done()) return {};
  return End(FetchState::Cancelled, "SatNOGS DB: fetch cancelled; kept " + Kept());
}

}  // namespace orvante::fetch
