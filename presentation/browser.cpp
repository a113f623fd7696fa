#include <algorithm>
#include <array>
#include <string>

#include "decoding/conversions.h"
#include "decoding/field_catalogue.h"
#include "presentation/app_state.h"

namespace orvante::presentation {

using decoding::FieldIndex;

namespace {

constexpr FieldIndex kGroupStarts[] = {40, 69, 73, 76, 79};

// Fill colours of the three series of a group chart; the first also for field charts.
constexpr std::array<Rgb, 3> kSeriesColours{{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}};

// Up to 100 rows the chart places labels and ticks itself; above, one every rows / 50.
int LabelSpacing(int rows) {
  if (rows <= 100) return 0;
  return decoding::RoundHalfEven<int>(rows / 50.0).value_or(0);
}

// Characters 12 to 19 of a receive stamp: the time of day.
std::string RowLabel(const std::string& rx_timestamp) {
  return rx_timestamp.size() > 11 ? rx_timestamp.substr(11, 8) : std::string();
}

}  // namespace

void AppState::RefreshBrowser() {
  view_.SetCounter("#" + std::to_string(browser_position_) + " / " +
                   std::to_string(browser_maximum_));
  if (browser_maximum_ > 0) ShowRecord(browser_position_);
}

void AppState::SetBrowserMaximum(int maximum) {
  browser_maximum_ = maximum;
  const int position = std::max(std::min(browser_position_, maximum), 1);
  const bool moved = position != browser_position_;
  browser_position_ = position;
  view_.SetBrowserRange(browser_position_, browser_maximum_);
  if (moved) RefreshBrowser();
}

void AppState::OnBrowserMoved(int position) {
  browser_position_ = std::clamp(position, 1, std::max(browser_maximum_, 1));
  RefreshBrowser();
}

void AppState::SelectField(FieldIndex field) {
  SelectedField = field;

  std::string title(decoding::FieldCaption(field));
  if (const auto unit = decoding::UnitLabel(field); !unit.empty()) {
    title.append(" (").append(unit).append(")");
  }
  view_.SetChartTitle(title);

  for (FieldIndex i = 0; i < decoding::FieldCount; ++i) {
    if (i == field) {
      view_.SetCellBackground(i, kHighlight);
    } else {
      view_.SetCellBackground(i, kWhite);
      view_.SetOptionSelected(i, false);
    }
  }

  if (field >= 1 && field <= 90) SetBrowserMaximum(history.Count());
  RefreshBrowser();

  if (!keys_.GroupChartRequested()) {
    DrawFieldChart(field);
    return;
  }
  for (const FieldIndex start : kGroupStarts) {
    if (field >= start && field <= start + 2) {
      DrawGroupChart(start, start + 1, start + 2);
      return;
    }
  }
}

void AppState::DrawChart(std::initializer_list<FieldIndex> fields) {
  ChartModel chart;
  chart.rows = history.Count();
  chart.columns = static_cast<int>(fields.size());
  chart.label_spacing = LabelSpacing(chart.rows);
  chart.type = bar_chart_ ? ChartModel::Type::Bars : ChartModel::Type::Lines;
  chart.line_width = bar_chart_ ? 1 : ChartModel::kThickLine;
  chart.row_labels.reserve(static_cast<std::size_t>(chart.rows));
  for (int i = 1; i <= chart.rows; ++i) {
    chart.row_labels.push_back(RowLabel(history.RecordAt(i).RxTimestamp));
    chart.row_times.push_back(history.RecordAt(i).RxTimestamp);
  }
  std::size_t k = 0;
  for (const FieldIndex field : fields) {
    std::vector<double> values(static_cast<std::size_t>(chart.rows));
    for (int i = 1; i <= chart.rows; ++i) {
      values[static_cast<std::size_t>(i - 1)] =
          history.RecordAt(i).Values[static_cast<std::size_t>(field)];
    }
    chart.series.push_back(std::move(values));
    chart.legend_texts.emplace_back(decoding::FieldCaption(field));
    chart.colours.push_back(kSeriesColours[k++]);
  }
  view_.ShowChart(chart);
  // An empty history has no first record to show.
  if (history.Count() > 0) ShowRecord(1);
}

void AppState::DrawFieldChart(FieldIndex field) {
  DrawChart({field});
}

void AppState::DrawGroupChart(FieldIndex a, FieldIndex b, FieldIndex c) {
  DrawChart({a, b, c});
}

void AppState::OnBarChartClicked(bool checked) {
  bar_chart_ = checked;
  DrawFieldChart(SelectedField);
}

}  // namespace orvante::presentation
