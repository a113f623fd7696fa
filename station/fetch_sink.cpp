/*
 * Hands fetched pages to the archive road's import and works out what the fetch wrote from the
 * road's committed counts. The constructor snapshots those counts and each Keep queues frames for
 * a later commit. Finish runs from counts() or the destructor, waits for the import's end, and
 * subtracts the snapshot.
 */
#include "station/fetch_sink.h"

namespace orvante::station {
namespace {

archive::WriteCounts Minus(archive::WriteCounts a, const archive::WriteCounts& b) {
  a.new_frames -= b.new_frames;
  a.known_frames -= b.known_frames;
  a.not_decodable -= b.not_decodable;
  a.new_receptions -= b.new_receptions;
  return a;
}

}  // namespace

FetchSink::FetchSink(ArchiveRoad& road) : road_(road), before_(road.Committed()) {}

FetchSink::~FetchSink() {
  Finish();
}

void FetchSink::Keep(std::span<const fetch::FetchedFrame> frames) {
  for (const fetch::FetchedFrame& frame : frames) {
    road_.AddImported(frame.octets, frame.rx_stamp, archive::Road::SatnogsDb, frame.observer);
  }
  road_.CommitImportedLater();
  pending_ = true;
}

void FetchSink::Finish() const {
  // The wait lets the window answer, which may ask for the counts again.
  if (!pending_ || finishing_) return;
  finishing_ = true;
  const std::string told = road_.FinishImport();
  // A finish with no message keeps the problem told earlier.
  if (!told.empty()) problem_ = told;
  // For example, 50 new frames committed before and 80 now gives 30.
  counts_ = Minus(road_.Committed(), before_);
  // Cleared only once the import has ended, so a later Keep starts another round.
  pending_ = false;
  finishing_ = false;
}

archive::WriteCounts FetchSink::counts() const {
  Finish();
  return counts_;
}

}  // namespace orvante::station
