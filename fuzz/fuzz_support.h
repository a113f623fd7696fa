#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "presentation/view.h"

namespace orvante::fuzz {

// Stops the run when an invariant fails, so that the fuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A view that shows nothing.
class NullView : public presentation::View {
 public:
  void SetFieldLabels(decoding::FieldIndex, std::string_view, std::string_view) override {}
  void SetCellText(decoding::FieldIndex, const std::string&) override {}
  void SetCellBackground(decoding::FieldIndex, presentation::Rgb) override {}
  void SetOptionSelected(decoding::FieldIndex, bool) override {}
  void SetTimestampLines(const std::string&, const std::string&) override {}
  void SetCounter(const std::string&) override {}
  void SetBrowserRange(int, int) override {}
  void SetChartTitle(const std::string&) override {}
  void ShowChart(const presentation::ChartModel&) override {}
  void SetStatus(const std::string&) override {}
  void SetAddressLine(const std::string&) override {}
  void AppendDump(std::string_view) override {}
  void ClearDump() override {}
  void SetConnectionState(const std::string&, presentation::Rgb) override {}
  void SetBusy(bool) override {}
};

class NoKeys : public presentation::KeyState {
 public:
  bool GroupChartRequested() override { return false; }
};

}  // namespace orvante::fuzz
