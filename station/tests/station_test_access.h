/*
 * Lets tests reach Station's history, frame buffer and four of its fields directly, so a test can
 * set up state without running the commands that would fill it. The static members of
 * StationTestAccess do the reaching. The inline free functions only forward to them, so tests can
 * call them without naming the class.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "station/station.h"

namespace orvante::station {

// Lets a test arrange what a station holds without running the commands that would fill it.
class StationTestAccess {
 public:
  // Both return references into the station, so a test writes straight into its state, for example
  // to clear the history or store octets in the buffer.
  static decoding::FrameHistory& History(Station& station) { return station.history_; }
  static decoding::FrameBuffer& FrameBuffer(Station& station) { return station.frame_buffer_; }
  static void SetSelectedField(Station& station, decoding::FieldIndex field) {
    station.SelectedField = field;
  }
  // Each setter takes its argument by value and moves it into the station field.
  static void SetCurrentRxTimestamp(Station& station, std::string stamp) {
    station.CurrentRxTimestamp = std::move(stamp);
  }
  static void SetCurrentInputPath(Station& station, std::string path) {
    station.CurrentInputPath = std::move(path);
  }
  static void SetChosenFiles(Station& station, std::vector<std::string> files) {
    station.ChosenFiles = std::move(files);
  }
};

// These forward to the static members one for one. Buffer is the short name that tests use for
// FrameBuffer.
inline decoding::FrameHistory& History(Station& station) {
  return StationTestAccess::History(station);
}
inline decoding::FrameBuffer& Buffer(Station& station) {
  return StationTestAccess::FrameBuffer(station);
}
inline void SetSelectedField(Station& station, decoding::FieldIndex field) {
  StationTestAccess::SetSelectedField(station, field);
}
inline void SetCurrentRxTimestamp(Station& station, std::string stamp) {
  StationTestAccess::SetCurrentRxTimestamp(station, std::move(stamp));
}
inline void SetCurrentInputPath(Station& station, std::string path) {
  StationTestAccess::SetCurrentInputPath(station, std::move(path));
}
inline void SetChosenFiles(Station& station, std::vector<std::string> files) {
  StationTestAccess::SetChosenFiles(station, std::move(files));
}

}  // namespace orvante::station
