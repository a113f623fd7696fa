#pragma once

#include <span>
#include <string>

#include "fetch/fetch_job.h"
#include "station/archive_road.h"

namespace orvante::station {

// Where "Fetch from SatNOGS DB..." keeps its frames: the archive road's import thread, each
// frame with its observer as its source, each page committed there once it is written. The
// window's thread hands a page over and goes on; only the counts at the end wait for the
// thread, as an import's end does.
class FetchSink : public fetch::FrameSink {
 public:
  explicit FetchSink(ArchiveRoad& road);
  ~FetchSink() override;

  void Keep(std::span<const fetch::FetchedFrame> frames) override;
  // What the fetch did to the archive so far: waits until its frames are written. Frames of
  // the live road written meanwhile count too.
  archive::WriteCounts counts() const override;
  // Why the frames were not all archived; empty while they were.
  const std::string& problem() const { return problem_; }

 private:
  // Ends the road's import of the fetched frames: the last page is committed.
  void Finish() const;

  ArchiveRoad& road_;
  archive::WriteCounts before_;
  mutable archive::WriteCounts counts_;
  mutable std::string problem_;
  mutable bool pending_ = false;
  mutable bool finishing_ = false;
};

}  // namespace orvante::station
