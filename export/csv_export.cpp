/*
 * Builds CSV text from decoded telemetry. The header holds the field captions, and each record of
 * the frame history gets one line. Every field is followed by ";" and every line ends in CR LF.
 */
#include "export/csv_export.h"

#include "decoding/field_catalogue.h"
#include "presentation/number_text.h"

namespace orvante::exports {

using decoding::FieldCount;

const std::string& CsvHeaderLine() {
  // The lambda runs only on the first call; later calls return the same string.
  static const std::string line = [] {
    std::string text = "time;";
    for (decoding::FieldIndex field = 0; field < FieldCount; ++field) {
      text += decoding::FieldCaption(field);
      text += ';';
    }
    text += "\r\n";
    return text;
  }();
  return line;
}

void AppendCsvRecordLine(std::string& out, const decoding::TelemetryRecord& record) {
  out += record.RxTimestamp;
  out += ';';
  for (const double value : record.Values) {
    presentation::AppendGeneralNumberText(out, value);
    out += ';';
  }
  out += "\r\n";
}

std::string CsvContent(const decoding::FrameHistory& history) {
  std::string content = CsvHeaderLine();
  // A record line is 20 to about 1200 characters; reserving avoids most regrowth.
  content.reserve(content.size() + static_cast<std::size_t>(history.Count()) * 1024);
  // History positions run from 1 to Count(), not from 0.
  for (int position = 1; position <= history.Count(); ++position) {
    AppendCsvRecordLine(content, history.RecordAt(position));
  }
  return content;
}

}  // namespace orvante::exports
