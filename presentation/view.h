#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/telemetry_record.h"
#include "presentation/limits.h"

namespace orvante::presentation {

struct ChartModel;

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kHighlight{255, 255, 192};  // background of the selected field's cell

// Everything the Qt-free code shows on the main window. The window implements it with
// widgets; tests implement it with a recording fake.
class View {
 public:
  virtual ~View() = default;

  // Value grid: the selection button's caption and the unit label of a field.
  virtual void SetFieldLabels(decoding::FieldIndex field, std::string_view caption,
                              std::string_view unit) = 0;
  virtual void SetCellText(decoding::FieldIndex field, const std::string& text) = 0;
  virtual void SetCellBackground(decoding::FieldIndex field, Rgb colour) = 0;
  virtual void SetOptionSelected(decoding::FieldIndex field, bool selected) = 0;
  // The mark of a value cell whose value is in a yellow or red range (Green: none), and the
  // cell's tooltip naming the range and the field's limits (empty: none). The mark leaves
  // the background alone: that is the selection's.
  virtual void SetCellLimit(decoding::FieldIndex field, Severity severity,
                            const std::string& tooltip) {
    static_cast<void>(field);
    static_cast<void>(severity);
    static_cast<void>(tooltip);
  }
  virtual void SetTimestampLines(const std::string& obc_line, const std::string& rx_line) = 0;

  // Browser: counter text and the scroll bar's position and maximum (minimum is 1).
  virtual void SetCounter(const std::string& text) = 0;
  virtual void SetBrowserRange(int position, int maximum) = 0;

  // Chart frame.
  virtual void SetChartTitle(const std::string& title) = 0;
  virtual void ShowChart(ChartModel chart) = 0;

  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetAddressLine(const std::string& text) = 0;

  // Dump tab: text is one or more whole lines, each ending in CR LF.
  virtual void AppendDump(std::string_view text) = 0;
  // Whole lines without their endings, handed over to be kept as they are.
  virtual void AppendDumpLines(std::vector<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
      text.append(line).append("\r\n");
    AppendDump(text);
  }
  virtual void ClearDump() = 0;

  // Connection state line and the colour of its lamp.
  virtual void SetConnectionState(const std::string& text, Rgb lamp) = 0;

  // The busy (hourglass) pointer.
  virtual void SetBusy(bool busy) = 0;
};

// State of Shift and the right mouse button at the moment of a field selection.
class KeyState {
 public:
  virtual ~KeyState() = default;
  // True when Shift or the right mouse button is held now.
  virtual bool GroupChartRequested() = 0;
};

// A message box with an OK button that waits for the user. A titled box shows an
// information icon; an empty title stands for the window's own, without an icon.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // text is UTF-8 (file names in it are bytes, shown as UTF-8 where they are valid).
  virtual void Show(std::string_view title, std::string_view text) = 0;
};

// One turn of the event loop, so that pending events (repaints, live frames) are handled.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void Turn() = 0;
};

}  // namespace orvante::presentation
