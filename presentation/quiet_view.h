#pragma once

#include <string>
#include <string_view>

#include "presentation/chart_model.h"
#include "presentation/view.h"

namespace orvante::presentation {

// A view that shows nothing (and the key state and event loop to go with it), for running the
// program's logic without a window (the batch decoder, benchmarks, fuzz targets). Override what you
// want to keep.
class QuietView : public View {
 public:
  void SetFieldLabels(decoding::FieldIndex, std::string_view, std::string_view) override {}
  void SetCellText(decoding::FieldIndex, const std::string&) override {}
  void SetCellBackground(decoding::FieldIndex, Rgb) override {}
  void SetOptionSelected(decoding::FieldIndex, bool) override {}
  void SetTimestampLines(const std::string&, const std::string&) override {}
  void SetCounter(const std::string&) override {}
  void SetBrowserRange(int, int) override {}
  void SetChartTitle(const std::string&) override {}
  void ShowChart(ChartModel) override {}
  void SetStatus(const std::string&) override {}
  void SetAddressLine(const std::string&) override {}
  void AppendDump(std::string_view) override {}
  void ClearDump() override {}
  void SetConnectionState(const std::string&, Rgb) override {}
  void SetBusy(bool) override {}
};

// Neither Shift nor the right mouse button is ever held.
class NoKeys : public KeyState {
 public:
  bool GroupChartRequested() override { return false; }
};

// An event loop with nothing to handle.
class NoTurns : public EventPump {
 public:
  void Turn() override {}
};

}  // namespace orvante::presentation
