#include "presentation/chart_model.h"

#include <array>

#include "decoding/conversions.h"
#include "decoding/field_catalogue.h"

namespace orvante::presentation {

using decoding::FieldIndex;

namespace {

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

ChartModel BuildChartModel(const decoding::FrameHistory& history,
                           std::initializer_list<FieldIndex> fields, bool bar_chart) {
  ChartModel chart;
  chart.rows = history.Count();
  chart.columns = static_cast<int>(fields.size());
  chart.label_spacing = LabelSpacing(chart.rows);
  chart.type = bar_chart ? ChartModel::Type::Bars : ChartModel::Type::Lines;
  chart.line_width = bar_chart ? 1 : ChartModel::kThickLine;
  chart.row_labels.reserve(static_cast<std::size_t>(chart.rows));
  for (int i = 1; i <= chart.rows; ++i) {
    chart.row_labels.push_back(RowLabel(history.RecordAt(i).RxTimestamp));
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
  return chart;
}

}  // namespace orvante::presentation
